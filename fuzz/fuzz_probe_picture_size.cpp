// The picture-size and audio-layout probes' output (ffprobe -of json). Checks: nothing
// escapes; a size is two positive numbers below 2^30 that the probe's own form of them
// reads back to; a layout has a positive channel count and reads back the same.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "conversion/media_tools.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ostrimo::fuzz::check;
  const std::string output = ostrimo::fuzz::as_text(data, size);
  if (const auto picture = ostrimo::parse_picture_size(output)) {
    check(picture->width > 0 && picture->width < (1 << 30) && picture->height > 0 && picture->height < (1 << 30),
          "a picture size out of range", output);
    const nlohmann::json again = {{"programs", nlohmann::json::array()},
                                  {"streams", nlohmann::json::array({{{"width", picture->width}, {"height", picture->height}}})}};
    const auto reread = ostrimo::parse_picture_size(again.dump(4));
    check(reread && reread->width == picture->width && reread->height == picture->height,
          "a picture size written out reads back differently", output);
  }
  if (const auto audio = ostrimo::parse_audio_layout(output)) {
    check(audio->channels > 0 && audio->channels < (1 << 30), "a channel count out of range", output);
    nlohmann::json stream = {{"channels", audio->channels}};
    if (!audio->layout.empty()) stream["channel_layout"] = audio->layout;
    const nlohmann::json again = {{"programs", nlohmann::json::array()}, {"streams", nlohmann::json::array({stream})}};
    const auto reread = ostrimo::parse_audio_layout(again.dump(4, ' ', false, nlohmann::json::error_handler_t::replace));
    check(reread && reread->channels == audio->channels && (reread->layout == audio->layout),
          "an audio layout written out reads back differently", output);
  }
  return 0;
}
