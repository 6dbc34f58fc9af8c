/*
 * Checks the way from a conversion request to the argument list that ffmpeg receives. The first
 * tests take the steps one at a time, with expected values written beside the inputs: clip
 * options, clip lengths, output paths and small composed lists. The recorded test then goes
 * through whole plans: recorded_lists splits a text table into cases, planned_list builds the
 * matching request for each case, and the result must equal the recording argument by argument.
 * Formats and profiles come from the catalogue's own FORMATS, so a changed profile shows up here
 * as a changed list.
 */
#include "conversion/conversion_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/path_text.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/recorded_argument_lists.hpp"
#include "platform/host_system.hpp"

namespace ostrimo {
namespace {

using Args = std::vector<std::string>;

// Each case gives a clip range and the options expected on either side of "-i". Two plain numbers
// turn the end into a duration, so 3 to 10.3 gives "-t" with the unrounded difference of the
// doubles, and the integers 5 and 10 give "5.0". If either value is not a plain number, the end
// stays as text and goes before the input. A given duration wins over the end. A reversed range
// such as 10 to 5 is passed on as "-5.0", not rejected at this stage.
TEST(ConversionPlan, ClipRangesPlaceTheirOptions) {
  const struct {
    ClipRange clip;
    Args before_input;
    Args after_input;
  } cases[] = {
      {{}, {}, {}},
      {{"0", {}, {}}, {"-ss", "0"}, {}},
      {{"00:00:02", "00:00:05", {}}, {"-ss", "00:00:02", "-to", "00:00:05"}, {}},
      {{"5", "00:00:10", {}}, {"-ss", "5", "-to", "00:00:10"}, {}},
      {{"abc", "10", {}}, {"-ss", "abc", "-to", "10"}, {}},
      {{{}, "10", {}}, {}, {"-to", "10"}},
      {{{}, "00:00:10", {}}, {}, {"-to", "00:00:10"}},
      {{"2", "10", "5"}, {"-ss", "2"}, {"-t", "5"}},
      {{"00:00:02", "00:00:10", "5"}, {"-ss", "00:00:02"}, {"-t", "5"}},
      {{"3", "10.3", {}}, {"-ss", "3"}, {"-t", "7.300000000000001"}},
      {{"10", "5", {}}, {"-ss", "10"}, {"-t", "-5.0"}},
      {{ClipValue::integer(5), ClipValue::integer(10), {}}, {"-ss", "5"}, {"-t", "5.0"}},
  };
  // The two functions are checked on the same range because together they must place the end
  // exactly once, either before the input or after it.
  for (const auto& c : cases) {
    EXPECT_EQ(clip_input_args(c.clip), c.before_input) << c.clip.start.text() << " " << c.clip.end.text();
    EXPECT_EQ(clip_end_args(c.clip), c.after_input) << c.clip.start.text() << " " << c.clip.end.text();
  }
}

// Lengths are capped by the input where its duration is known: 5 to 20 of a 7.6 second input
// leaves 7.6 - 5 = 2.6. A start of 10 lies past that end and a reversed range covers nothing, so
// both give no value, as does a start that is not a time.
TEST(ConversionPlan, ClipLengths) {
  const struct {
    ClipRange clip;
    std::optional<double> input;
    std::optional<double> length;
  } cases[] = {
      {{}, 7.6, 7.6},
      {{}, std::nullopt, std::nullopt},
      {{"2", "5", {}}, 7.6, 3.0},
      {{"00:00:02", "00:00:05", {}}, 7.6, 3.0},
      {{"00:01:00", "00:01:30.5", {}}, std::nullopt, 30.5},
      {{"1:00", "2:00", {}}, std::nullopt, 60.0},
      {{{}, "3", {}}, 7.6, 3.0},
      {{"2", {}, {}}, 7.6, 5.6},
      {{"2", {}, "1.5"}, 7.6, 1.5},
      {{"5", "20", {}}, 7.6, 2.6},  // the input ends first
      {{"10", {}, {}}, 7.6, std::nullopt},
      {{"5", "2", {}}, 7.6, std::nullopt},
      {{"abc", "10", {}}, 7.6, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto length = clip_length(c.clip, c.input);
    // An assertion rather than an expectation: a missing or surplus value ends the test at the
    // first such case.
    ASSERT_EQ(length.has_value(), c.length.has_value()) << c.clip.start.text() << " " << c.clip.end.text();
    if (length) {
      // The lengths come from subtracting doubles, which need not give the very double that the
      // literal stands for, hence the tolerance.
      EXPECT_NEAR(*length, *c.length, 1e-9) << c.clip.start.text() << " " << c.clip.end.text();
    }
  }
}

// Paths come out in the system's own text form: backslashes on Windows.
TEST(ConversionPlan, OutputPathsAndArgumentLists) {
  const FormatEntry& webm = *FORMATS.find("WebM");
  const FormatEntry& images = *FORMATS.find("Image Sequence");
  const FormatEntry& mp4 = *FORMATS.find("MP4");
  EXPECT_EQ(derive_output_path("/v/trip.mov", std::nullopt, mp4, *mp4.find_profile("Balanced H.264"), {}),
            join_path("/v", "trip_converted.mp4"));
  // A start alone is enough to change the suffix from "_converted" to "_clip".
  EXPECT_EQ(derive_output_path("/v/trip.mov", std::nullopt, mp4, *mp4.find_profile("Balanced H.264"), {"1", {}, {}}),
            join_path("/v", "trip_clip.mp4"));
  // This stem is used with two formats: the numbered PNG output must double its "%", while the
  // WebM path below is no pattern and must keep it single.
  EXPECT_EQ(derive_output_path("/v/100% done.mp4", std::nullopt, images, *images.find_profile("PNG Sequence"), {}),
            join_path("/v", "100%% done_converted_%04d.png"));
  EXPECT_EQ(derive_output_path("/v/100% done.mp4", std::nullopt, webm, *webm.find_profile("Fast VP9"), {}),
            join_path("/v", "100% done_converted.webm"));
  // A path the user gave is only normalised; its own "%d" must survive as the pattern.
  EXPECT_EQ(derive_output_path("/v/a.mp4", std::string("x/%d.png"), images, *images.find_profile("PNG Sequence"), {}),
            normal_path("x/%d.png"));

  EXPECT_EQ(compose_ffmpeg_args("in.mov", "out.webm", *webm.find_profile("Balanced VP9"), {}),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "libvpx-vp9", "-crf", "32", "-speed", "2", "-c:a", "libopus",
                  "-b:a", "96k", "-b:v", "0", "-row-mt", "1", "out.webm"}));
  // Both times are in HH:MM:SS form, so start and end go before "-i".
  EXPECT_EQ(compose_ffmpeg_args("in.mov", "out.mp4", *mp4.find_profile("Fast H.264"), {"00:00:02", "00:00:05", {}}),
            (Args{"ffmpeg", "-ss", "00:00:02", "-to", "00:00:05", "-i", "in.mov", "-c:v", "libx264", "-crf", "28",
                  "-preset", "fast", "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", "out.mp4"}));
}

// One recorded case: the face and its case, the format, the profile, the arguments.
struct RecordedList {
  // Selects the request that planned_list builds: "command line clip" and "window odd paths" have
  // their own additions, another text starting with "window" gets the plain window request, and
  // the rest get the plain command-line one.
  std::string face;
  std::string format;
  std::string profile;
  Args args;
};

// Reads one case per line with tab-separated fields: face, format, profile, then as many arguments
// as follow. Blank lines are skipped, and two tabs in a row inside the arguments give an empty
// argument.
std::vector<RecordedList> recorded_lists() {
  std::vector<RecordedList> lists;
  std::istringstream lines(RECORDED_ARGUMENT_LISTS);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    RecordedList list;
    std::getline(fields, list.face, '\t');
    std::getline(fields, list.format, '\t');
    std::getline(fields, list.profile, '\t');
    for (std::string arg; std::getline(fields, arg, '\t');) list.args.push_back(arg);
    lists.push_back(std::move(list));
  }
  return lists;
}

// The list that reaches ffmpeg for one recorded case, planned as that face plans it.
Args planned_list(const std::string& face, const FormatEntry& format, const Profile& profile) {
  // The choice is built straight from the catalogue instead of through check_request, which would
  // demand that the input exists on disk.
  const CatalogueChoice choice{&format, profile.record};
  ConversionRequest request{"/media/holiday clip.mov", std::nullopt, std::string(format.name), std::string(profile.name), {}};
  if (face == "command line clip") {
    // The leading dash would make ffmpeg take the path for an option, so this case covers the
    // "file:" prefix.
    request.output = "-out/part";
    request.clip = {"00:00:02", "00:00:05", {}};
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Command-line lists return here without "-y", while window lists get it from ffmpeg_arguments
  // below.
  if (face.rfind("window", 0) != 0) return plan_conversion(request, choice).args;
  const ProfileRecord& r = profile.record;
  request.face = FacePolicy::window;
  // The fields repeat the profile's own values, as if nobody had edited them, so only the face's
  // policy can make the list differ.
  request.codecs = CodecValues{r.video_codec, r.crf, r.preset, r.audio_codec, r.audio_bitrate};
  request.output = "holiday clip_converted";
  if (face == "window odd paths") {
    // The window passes its input on as given, so the doubled slash and the "./" must not be
    // tidied away.
    request.input = "./media//-holiday.MOV";
    // Cuts the extension to three characters: with ".mp4" the name is "Holiday.mp", which does not
    // end with the extension and so must become "Holiday.mp.mp4".
    request.output = "Holiday" + output_extension(format, r).substr(0, 3);
  }
  return ffmpeg_arguments(plan_conversion(request, choice).args, ReplaceDecision::found_free);
}

// Both faces' lists for every built-in profile stay as they were recorded before the
// window's list moved into the planner.
TEST(ConversionPlan, BothFacesKeepTheirRecordedListsForEveryProfile) {
  const auto lists = recorded_lists();
  std::size_t profiles = 0;
  for (const auto& format : FORMATS) profiles += format.profiles.size();
  // Adding or removing a built-in profile fails here first. The number and the recordings, four
  // for each profile (4 * 38 = 152), have to change together with the catalogue.
  ASSERT_EQ(profiles, 38u);
  ASSERT_EQ(lists.size(), 4 * profiles);
  for (const auto& recorded : lists) {
    SCOPED_TRACE(recorded.face + ": " + recorded.format + " / " + recorded.profile);
    const FormatEntry* format = FORMATS.find(recorded.format);
    ASSERT_NE(format, nullptr);
    // planned_list needs the Profile with both its name and its record, so the search goes over
    // the profiles themselves instead of through find_profile.
    const auto profile = std::find_if(format->profiles.begin(), format->profiles.end(),
                                      [&](const Profile& p) { return p.name == recorded.profile; });
    ASSERT_NE(profile, format->profiles.end());
    Args planned = planned_list(recorded.face, *format, *profile);
    // The recording was made on POSIX; Windows joins paths with backslashes.
    if (platform::HOST_IS_WINDOWS) {
      for (auto& arg : planned) std::replace(arg.begin(), arg.end(), '\\', '/');
    }
    EXPECT_EQ(planned, recorded.args);
  }
}

// The window's editable fields replace the profile's values; its documented
// differences follow the fields, not the profile.
TEST(ConversionPlan, WindowFieldsOverrideTheProfile) {
  const FormatEntry& mp4 = *FORMATS.find("MP4");
  const FormatEntry& mkv = *FORMATS.find("MKV");
  const auto window_list = [](const FormatEntry& format, const std::string& profile, const CodecValues& codecs,
                              const std::string& output_name) {
    ConversionRequest request{"in.mov", output_name, std::string(format.name), profile, {}, codecs, FacePolicy::window};
    return plan_conversion(request, {&format, *format.find_profile(profile)}).args;
  };
  // The edited codec decides the option's name: libvpx turns the preset into "-speed" although the
  // profile is an H.264 one. "-movflags" is not an editable field and stays from the profile.
  EXPECT_EQ(window_list(mp4, "Balanced H.264", {"libvpx", "23", "medium", "aac", "128k"}, "web"),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "libvpx", "-crf", "23", "-speed", "medium", "-c:a", "aac", "-b:a",
                  "128k", "-movflags", "+faststart", "-progress", "pipe:1", "web.mp4"}));
  // "copy" drops the quality and preset values even though the fields hold some, and the
  // upper-case extension already counts as the profile's.
  EXPECT_EQ(window_list(mkv, "Copy Streams", {"copy", "30", "slow", "copy", ""}, "CLIP.MKV"),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "copy", "-c:a", "copy", "-progress", "pipe:1", "CLIP.MKV"}));
  // Emptied codec fields leave out "-c:v" and "-c:a". The codec is then no longer "copy", so
  // "-crf" and "-preset" come back despite the profile.
  EXPECT_EQ(window_list(mkv, "Copy Streams", {"", "30", "slow", "", ""}, "clip.mp4"),
            (Args{"ffmpeg", "-i", "in.mov", "-crf", "30", "-preset", "slow", "-progress", "pipe:1", "clip.mp4.mkv"}));
}

TEST(ConversionPlan, TheRunnerAddsOverwriteOnlyWhenTheDecisionAllowsIt) {
  const Args planned = {"ffmpeg", "-i", "in.mov", "out.mkv"};
  EXPECT_EQ(ffmpeg_arguments(planned, ReplaceDecision::refuse), planned);
  for (const auto decision : {ReplaceDecision::found_free, ReplaceDecision::replace}) {
    EXPECT_EQ(ffmpeg_arguments(planned, decision), (Args{"ffmpeg", "-y", "-i", "in.mov", "out.mkv"}));
    // Applying the decision twice must not add a second "-y", because the retry lists are built
    // from lists that already carry one.
    EXPECT_EQ(ffmpeg_arguments(ffmpeg_arguments(planned, decision), decision), ffmpeg_arguments(planned, decision));
  }
}

TEST(ConversionPlan, RetryArgumentLists) {
  const Args args = {"ffmpeg", "-i", "in", "-c:v", "libx264", "out.mp4"};
  // ffmpeg applies output options to the file named after them, so extra ones must come before the
  // last element.
  EXPECT_EQ(insert_before_output(args, {"-x", "1"}), (Args{"ffmpeg", "-i", "in", "-c:v", "libx264", "-x", "1", "out.mp4"}));
  EXPECT_EQ(command_line_text(args), "ffmpeg -i in -c:v libx264 out.mp4");
}

}  // namespace
}  // namespace ostrimo
