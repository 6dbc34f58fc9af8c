// What the window's Convert button starts: one background worker per conversion that
// runs the plan composed on the window's thread on the conversion core and posts
// everything it wants shown back to the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/source_streams.hpp"
#include "gui/settings.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo::gui {

// Text with white space removed at both ends.
std::string trimmed(std::string_view text);

// A span of seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string clock_text(double seconds);

// The media time of a "Duration: HH:MM:SS.ss" line, as ffmpeg writes one for each
// input before it converts; nothing for other lines and "Duration: N/A".
std::optional<double> duration_line_seconds(std::string_view line);

// The box shown when ffmpeg is not on the search path: what is missing and how to
// install it.
inline constexpr std::string_view FFMPEG_NOT_FOUND_TEXT =
    "FFmpeg not found.\n\n"
    "Ostrimo converts with FFmpeg, which must be installed and on the search path (PATH):\n"
    "  * Windows: https://www.gyan.dev/ffmpeg/builds/\n"
    "  * macOS: brew install ffmpeg\n"
    "  * Linux: apt install ffmpeg";

// How far a conversion has come, as the window shows it.
struct ProgressShown {
  double value = 0.0;              // 0 to 100: the share of the duration written
  double seconds = 0.0;            // media time written
  double total = 0.0;              // the input's duration
  std::optional<double> speed;     // media seconds per second, when ffmpeg says
};

// A modal box the worker asks the window to show.
struct ResultDialog {
  bool error = false;  // an error box, else an information box
  std::string title;
  std::string text;
  bool operator==(const ResultDialog&) const = default;
};

// What the worker's posted calls do on the window's thread.
class ConversionView {
 public:
  virtual ~ConversionView() = default;
  virtual void update_progress(const ProgressShown& progress) = 0;
  virtual void show_result(const ResultDialog& dialog) = 0;
  virtual void reset_ui() = 0;
};

// One conversion handed to the worker: everything composed before it starts.
struct WindowConversion {
  std::string input;
  std::string output;
  std::vector<std::string> cmd;  // as planned for the window; the runner adds "-y"
  // replace: the output existed and the user said to replace it; else found_free.
  ReplaceDecision replace = ReplaceDecision::found_free;
  std::string format_name;      // the chosen format, whose profiles a failure may name
  SourceFitNotes notes = {};    // what the plan left out of a copy, said on success
  std::optional<SizedEncode> sized = std::nullopt;  // a sized encode, run in its passes
};

// Runs at most one conversion at a time on a worker thread. The worker touches no
// widget, variable or settings: it posts update_progress, the result dialog and, last
// on every path, reset_ui through `poster`, in that order (progress values that arrive
// while an update still waits to be shown are merged into it: the newest is shown).
// Window thread only.
class WindowRunner {
 public:
  WindowRunner(tk::Poster poster, ConversionView& view);
  // Stops a running conversion as the window closing does (see stop_and_discard).
  ~WindowRunner();
  WindowRunner(const WindowRunner&) = delete;
  WindowRunner& operator=(const WindowRunner&) = delete;

  // Starts the worker (convert_file_thread) for the conversion.
  void start(WindowConversion conversion);
  // Whether a worker has been started and has not been waited for: true from start
  // until stop_and_discard, or until the next start finds it done.
  bool busy() const { return worker_.joinable(); }
  // Interrupts ffmpeg through the run's cancel token, waits for the worker, removes
  // the incomplete output and drops whatever the worker posted and has not run yet.
  void stop_and_discard();

 private:
  tk::Poster poster_;
  ConversionView& view_;
  // Read and cleared on the window's thread only: posted calls run only while it holds.
  std::shared_ptr<bool> view_alive_ = std::make_shared<bool>(true);
  std::unique_ptr<platform::CancelToken> cancel_;
  std::string output_;
  std::optional<RunOutcome> outcome_;  // written by the worker, read after joining it
  std::thread worker_;
};

// Runs a window's conversion on the conversion core: ffmpeg's output merged and read for
// its "time=" lines against `duration`, a file at the output treated as `replace`
// says, a sized encode in its passes. Runs ffmpeg through `tools`; runs on a worker
// thread.
RunOutcome run_window_conversion(MediaTools& tools, const WindowConversion& conversion,
                                 std::optional<double> duration, ProgressSink& sink,
                                 const platform::CancelToken& cancel);

// The worker's body: probes the duration, runs `cmd` on the conversion core with
// ffmpeg's output merged and read line by line, posts each progress value, then the
// result dialog (after a failure for want of an encoder, ffmpeg's encoder list is read
// for it), then reset_ui (also when anything throws). Gives the core's outcome, or
// nothing when the run threw. Runs on the worker thread.
std::optional<RunOutcome> convert_file_thread(const WindowConversion& conversion, const platform::CancelToken& cancel,
                                              const std::function<void(std::function<void(ConversionView&)>)>& post);

}  // namespace ostrimo::gui
