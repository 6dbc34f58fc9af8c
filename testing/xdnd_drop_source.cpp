// A drag source for tests: drops files on the window under a point of the X display, as
// a file manager does through the XDND protocol, sending the client messages straight to
// the target (no pointer, no grab).
//   xdnd_drop_source X Y PATH...
// Exit status 0 when the target took the drop and said it finished with success; 1 with
// a line on standard error when it refused, never answered or there is no target there.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr long XDND_VERSION = 5;
constexpr auto ANSWER_TIME = std::chrono::seconds(10);

struct DropAtoms {
  Atom aware, selection, enter, position, status, drop, finished, action_copy, uri_list, targets;
  explicit DropAtoms(Display* display)
      : aware(XInternAtom(display, "XdndAware", False)),
        selection(XInternAtom(display, "XdndSelection", False)),
        enter(XInternAtom(display, "XdndEnter", False)),
        position(XInternAtom(display, "XdndPosition", False)),
        status(XInternAtom(display, "XdndStatus", False)),
        drop(XInternAtom(display, "XdndDrop", False)),
        finished(XInternAtom(display, "XdndFinished", False)),
        action_copy(XInternAtom(display, "XdndActionCopy", False)),
        uri_list(XInternAtom(display, "text/uri-list", False)),
        targets(XInternAtom(display, "TARGETS", False)) {}
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "xdnd_drop_source: %s\n", why.c_str());
  std::exit(1);
}

// "file://" and the path with every byte outside the unreserved set percent-encoded.
std::string file_uri(const std::string& path) {
  static const char* HEX = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += HEX[c >> 4];
      uri += HEX[c & 15];
    }
  }
  return uri;
}

// The protocol version a window takes drops with, or -1 when it takes none.
long aware_version(Display* display, Window window, const DropAtoms& atoms) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                                        &after, &data) == Success && type == XA_ATOM && count == 1;
  const long version = found ? static_cast<long>(*reinterpret_cast<Atom*>(data)) : -1;
  if (data) XFree(data);
  return version;
}

// The outermost window under the point that says it takes drops, as the protocol asks a
// source to look for it: down from the root window through the windows under the point.
Window target_under(Display* display, int x, int y, const DropAtoms& atoms) {
  Window current = DefaultRootWindow(display);
  for (;;) {
    if (current != DefaultRootWindow(display) && aware_version(display, current, atoms) >= 0) return current;
    Window child = None;
    int child_x = 0, child_y = 0;
    if (!XTranslateCoordinates(display, DefaultRootWindow(display), current, x, y, &child_x, &child_y, &child) ||
        child == None) {
      return None;
    }
    current = child;
  }
}

void send_message(Display* display, Window to, Atom type, const std::vector<long>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

// Serves events until `done` says so; false when the answer time passes first.
bool serve_until(Display* display, const std::function<bool(XEvent&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + ANSWER_TIME;
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (done(event)) return true;
  }
  return false;
}

// A server time stamp, from a property change on our own window.
Time server_time(Display* display, Window window) {
  const Atom stamp = XInternAtom(display, "OSTRIMO_TIME_STAMP", False);
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  Time time = CurrentTime;
  serve_until(display, [&](XEvent& event) {
    if (event.type != PropertyNotify || event.xproperty.atom != stamp) return false;
    time = event.xproperty.time;
    return true;
  });
  return time;
}

// Gives the requestor the dropped files (or the one type we offer) and tells it so.
void answer_request(Display* display, const XSelectionRequestEvent& request, const DropAtoms& atoms,
                    const std::string& uri_list) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = request.property == None ? request.target : request.property;
  if (request.target == atoms.uri_list) {
    XChangeProperty(display, request.requestor, reply.xselection.property, atoms.uri_list, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
  } else if (request.target == atoms.targets) {
    const Atom offered[] = {atoms.targets, atoms.uri_list};
    XChangeProperty(display, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 2);
  } else {
    reply.xselection.property = None;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) fail("usage: xdnd_drop_source X Y PATH...");
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  std::string uri_list;
  for (int i = 3; i < argc; ++i) uri_list += file_uri(argv[i]) + "\r\n";

  Display* display = XOpenDisplay(nullptr);
  if (!display) fail("cannot open the display");
  const DropAtoms atoms(display);
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, source, PropertyChangeMask);
  const Time time = server_time(display, source);
  XSetSelectionOwner(display, atoms.selection, source, time);
  if (XGetSelectionOwner(display, atoms.selection) != source) fail("cannot own XdndSelection");

  // The pointer stands where the drop happens, as in a drag by hand: a target may ask
  // the server where it is.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  const Window target = target_under(display, x, y, atoms);
  if (target == None) fail("no window that takes drops at that point");

  const auto is_message = [&](const XEvent& event, Atom type) {
    return event.type == ClientMessage && event.xclient.message_type == type &&
           static_cast<Window>(event.xclient.data.l[0]) == target;
  };
  const long version = std::min(XDND_VERSION, aware_version(display, target, atoms));
  send_message(display, target, atoms.enter, {static_cast<long>(source), version << 24,
                                              static_cast<long>(atoms.uri_list), 0, 0});
  send_message(display, target, atoms.position, {static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y,
                                                 static_cast<long>(time), static_cast<long>(atoms.action_copy)});
  // A target may ask for the data as soon as it knows the types (Wine does, at
  // XdndEnter), so requests are answered in every phase of the drop.
  const auto answered = [&](XEvent& event) {
    if (event.type != SelectionRequest) return false;
    answer_request(display, event.xselectionrequest, atoms, uri_list);
    return true;
  };
  bool accepted = false;
  if (!serve_until(display, [&](XEvent& event) {
        if (answered(event) || !is_message(event, atoms.status)) return false;
        accepted = (event.xclient.data.l[1] & 1) != 0;
        return true;
      })) {
    fail("the target never answered XdndPosition");
  }
  if (!accepted) {
    send_message(display, target, XInternAtom(display, "XdndLeave", False), {static_cast<long>(source), 0, 0, 0, 0});
    fail("the target refused the drop");
  }

  send_message(display, target, atoms.drop, {static_cast<long>(source), 0, static_cast<long>(time), 0, 0});
  bool succeeded = false;
  if (!serve_until(display, [&](XEvent& event) {
        if (answered(event) || !is_message(event, atoms.finished)) return false;
        // Before version 5 XdndFinished carries no success flag; some targets leave it
        // clear but name the action they performed, which says as much.
        succeeded = version < 5 || (event.xclient.data.l[1] & 1) != 0 || event.xclient.data.l[2] != None;
        return true;
      })) {
    fail("the target never sent XdndFinished");
  }
  XCloseDisplay(display);
  if (!succeeded) fail("the target says the drop failed");
  return 0;
}
