// The baseline of the window start-up benchmark: the smallest Tk program with a
// themed widget, linked against Tcl/Tk the ordinary way. It maps a window holding one
// ttk button and serves events until it is closed.
#include <tcl.h>
#include <tk.h>

int main(int, char** argv) {
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) return 1;
  if (Tcl_Eval(interp, "ttk::button .b -text Convert; pack .b") != TCL_OK) return 1;
  Tk_MainLoop();
  return 0;
}
