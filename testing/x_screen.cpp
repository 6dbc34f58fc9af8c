/*
 * Looks at an X display from outside the program under test: finds windows by title, reads their
 * state and place, asks them to close and takes screenshots. Each query opens its own connection
 * and drops it on return, so no window id outlives a call. The window queries share one
 * depth-first search from the root window; a screenshot is a plain copy of the pixels that can be
 * examined after the connection is gone.
 */
#include "testing/x_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <memory>
#include <set>

namespace ostrimo::testing {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// Set by the first open_display(), and called for the errors that are not about vanished windows.
XErrorHandler default_error_handler = nullptr;

// Windows come and go while a search walks the tree (Wine makes and drops windows of its
// own all the time): a request about one that is gone then fails like any other call
// instead of ending the process, as Xlib's default handler would. Other errors still do.
int ignore_vanished_windows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) return 0;
  return default_error_handler ? default_error_handler(display, error) : 0;
}

DisplayPtr open_display(const std::string& name) {
  // Installed once per process: a second XSetErrorHandler would return ignore_vanished_windows
  // itself, and saving that as the default would make it call itself without end.
  static const bool handler_set = [] {
    default_error_handler = XSetErrorHandler(ignore_vanished_windows);
    return true;
  }();
  (void)handler_set;
  // When the display can't be opened the pointer is null, and unique_ptr then doesn't call
  // XCloseDisplay.
  return DisplayPtr(XOpenDisplay(name.c_str()), XCloseDisplay);
}

// The first viewable top-level window of that title below `window`.
std::optional<Window> search(Display* display, Window window, const std::string& title) {
  // The title's bytes whatever their encoding (Wine sets UTF8_STRING titles, which
  // XFetchName refuses); an ASCII title reads the same in each.
  XTextProperty property{};
  if (XGetWMName(display, window, &property) && property.value) {
    // The length comes from nitems, and the whole title must match, not a part of it.
    const bool same = title == std::string(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    XWindowAttributes attributes;
    // IsViewable means that the window and its ancestors are all mapped. A hidden window of the
    // same title is passed over, but its children are still searched.
    if (same && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      return window;
    }
  }
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = search(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Scales one colour field of a pixel to 0..255. With mask 0xF800 the shift is 11 and max is 31, so
// a field of 16 gives 16 * 255 / 31 = 131; an 8-bit field keeps its value.
int channel(unsigned long pixel, unsigned long mask) {
  // Without a set bit the loop below would never find its end.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

// Drops the first character, the "#", and cuts the number into bytes: "#ff8000" gives 255, 128 and
// 0, as each cast keeps the lowest 8 bits.
Rgb rgb(const std::string& hex) {
  const auto value = std::stoul(hex.substr(1), nullptr, 16);
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

// Nothing means that the display or window was not found; false means a window without the urgency
// hint, or without hints at all.
std::optional<bool> window_wants_attention(const std::string& display_name, const std::string& title) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  const auto window = search(display.get(), DefaultRootWindow(display.get()), title);
  if (!window) return std::nullopt;
  XWMHints* hints = XGetWMHints(display.get(), *window);
  const bool urgent = hints && (hints->flags & XUrgencyHint);
  if (hints) XFree(hints);
  return urgent;
}

std::optional<WindowArea> find_mapped_window(const std::string& display_name, const std::string& title) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  const auto window = search(display.get(), DefaultRootWindow(display.get()), title);
  XWindowAttributes attributes;
  if (!window || !XGetWindowAttributes(display.get(), *window, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own corner 0,0 gives its place on the screen.
  XTranslateCoordinates(display.get(), *window, DefaultRootWindow(display.get()), 0, 0, &x, &y, &child);
  return WindowArea{x, y, attributes.width, attributes.height};
}

bool ask_window_to_close(const std::string& display_name, const std::string& title) {
  DisplayPtr display = open_display(display_name);
  if (!display) return false;
  const auto window = search(display.get(), DefaultRootWindow(display.get()), title);
  if (!window) return false;
  // What a window manager sends when the user clicks the close button.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = *window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  // Format 32 selects data.l, whose first entry names the protocol and whose second is the time.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. Success says
  // only that it was sent; the program may close later or not at all.
  const bool sent = XSendEvent(display.get(), *window, False, NoEventMask, &event) != 0;
  XFlush(display.get());
  return sent;
}

std::optional<Screenshot> capture_screen(const std::string& display_name) {
  DisplayPtr display = open_display(display_name);
  if (!display) return std::nullopt;
  Display* d = display.get();
  const int screen = DefaultScreen(d);
  Screenshot shot;
  shot.width = DisplayWidth(d, screen);
  shot.height = DisplayHeight(d, screen);
  // An image of the root window includes the visible parts of the windows on it.
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(shot.width),
                            static_cast<unsigned>(shot.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  shot.pixels.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  // Rows from the top, each from the left: the counting methods rely on this order for their index
  // y * width + x. At width 100, the pixel x 5, y 2 is number 205.
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back(Rgb{static_cast<std::uint8_t>(channel(pixel, image->red_mask)),
                                static_cast<std::uint8_t>(channel(pixel, image->green_mask)),
                                static_cast<std::uint8_t>(channel(pixel, image->blue_mask))});
    }
  }
  XDestroyImage(image);
  return shot;
}

// The area is cut off at the right and lower edges of the screenshot, so a window reaching past
// them counts with its visible part.
std::size_t Screenshot::count(Rgb colour, const WindowArea& area) const {
  std::size_t n = 0;
  for (int y = area.y; y < area.y + area.height && y < height; ++y) {
    for (int x = area.x; x < area.x + area.width && x < width; ++x) {
      n += pixels[static_cast<std::size_t>(y * width + x)] == colour;
    }
  }
  return n;
}

std::size_t Screenshot::distinct_colours(const WindowArea& area) const {
  std::set<std::uint32_t> colours;
  for (int y = area.y; y < area.y + area.height && y < height; ++y) {
    for (int x = area.x; x < area.x + area.width && x < width; ++x) {
      const Rgb& p = pixels[static_cast<std::size_t>(y * width + x)];
      // Packs the colour into one number the set can order: 1, 2, 3 becomes 0x010203.
      colours.insert(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
    }
  }
  return colours.size();
}

void Screenshot::write_ppm(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary);
  // The binary PPM header: size, then the highest value of a channel. The pixels follow as three
  // raw bytes each, which binary mode keeps free of line-end conversion.
  out << "P6\n" << width << ' ' << height << "\n255\n";
  for (const Rgb& p : pixels) out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
}

}  // namespace ostrimo::testing
