#include "platform/window_attention.hpp"

#include "platform/shared_library.hpp"

namespace ostrimo::platform {
namespace {

// The few Xlib calls needed, from the library Tk itself has loaded: the command line
// never loads it. Declared here as plain C signatures, without Xlib's headers.
using XWindowId = unsigned long;
struct WmHintsHead {
  long flags;  // the first field of Xlib's XWMHints
};
constexpr long URGENCY_HINT = 1L << 8;  // XUrgencyHint

struct XlibCalls {
  int (*query_tree)(void*, XWindowId, XWindowId*, XWindowId*, XWindowId**, unsigned*) = nullptr;
  WmHintsHead* (*read_wm_hints)(void*, XWindowId) = nullptr;
  WmHintsHead* (*alloc_wm_hints)() = nullptr;
  int (*set_wm_hints)(void*, XWindowId, WmHintsHead*) = nullptr;
  int (*free)(void*) = nullptr;
  int (*flush)(void*) = nullptr;
  bool complete() const { return query_tree && read_wm_hints && alloc_wm_hints && set_wm_hints && free && flush; }
};

const XlibCalls* xlib_calls() {
  static const XlibCalls calls = [] {
    XlibCalls found;
    auto opened = SharedLibrary::open("libX11.so.6");
    if (!opened) return found;
    const SharedLibrary& xlib = opened.value();
    found.query_tree = reinterpret_cast<decltype(found.query_tree)>(xlib.symbol("XQueryTree"));
    found.read_wm_hints = reinterpret_cast<decltype(found.read_wm_hints)>(xlib.symbol("XGetWMHints"));
    found.alloc_wm_hints = reinterpret_cast<decltype(found.alloc_wm_hints)>(xlib.symbol("XAllocWMHints"));
    found.set_wm_hints = reinterpret_cast<decltype(found.set_wm_hints)>(xlib.symbol("XSetWMHints"));
    found.free = reinterpret_cast<decltype(found.free)>(xlib.symbol("XFree"));
    found.flush = reinterpret_cast<decltype(found.flush)>(xlib.symbol("XFlush"));
    return found;
  }();
  return calls.complete() ? &calls : nullptr;
}

}  // namespace

bool mark_window_wanting_attention(void* display, std::uintptr_t window, bool wanted) {
#ifdef __APPLE__
  (void)display, (void)window, (void)wanted;
  return false;  // Tk draws through the system's own window server there
#else
  const XlibCalls* x = display && window ? xlib_calls() : nullptr;
  if (!x) return false;
  // The hints live on the window that holds the toolkit's window (Tk's wrapper), which
  // the window manager sees as the application's top-level window.
  XWindowId root = 0, parent = 0;
  XWindowId* children = nullptr;
  unsigned count = 0;
  if (!x->query_tree(display, window, &root, &parent, &children, &count)) return false;
  if (children) x->free(children);
  if (parent == 0 || parent == root) return false;
  WmHintsHead* hints = x->read_wm_hints(display, parent);
  if (!hints) hints = x->alloc_wm_hints();  // zeroed: no other hint is given
  if (!hints) return false;
  hints->flags = wanted ? hints->flags | URGENCY_HINT : hints->flags & ~URGENCY_HINT;
  x->set_wm_hints(display, parent, hints);
  x->free(hints);
  x->flush(display);
  return true;
#endif
}

}  // namespace ostrimo::platform
