// A private X server (Xvfb) for one test, so window tests need no desktop and never
// share a display with a parallel test.
#pragma once

#include <filesystem>
#include <string>

namespace ostrimo::testing {

// Starts Xvfb on a free display number with a fresh authorisation cookie (so that
// Tk's `send` works between programs on it) and points DISPLAY and XAUTHORITY of this
// process at it. Stops the server when destroyed.
class XvfbDisplay {
 public:
  // A screen of width x height pixels at `dpi` dots per inch (what Tk's scaling
  // follows: 96 gives 1.33 pixels per point, 192 twice that); 0 keeps Xvfb's own.
  explicit XvfbDisplay(int width = 1024, int height = 1024, int dpi = 0);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N"
  const std::string& name() const { return name_; }
  const std::filesystem::path& auth_file() const { return auth_file_; }

 private:
  long pid_ = 0;
  std::string name_;
  std::filesystem::path auth_file_;
};

}  // namespace ostrimo::testing
