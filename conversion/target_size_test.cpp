#include "conversion/target_size.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/sized_plan.hpp"

namespace ostrimo {
namespace {

using Args = std::vector<std::string>;
constexpr std::uint64_t MB = 1048576;

TEST(TargetSize, ReadsSizesInTheProgramsUnits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"25", 25 * MB},        {"25MB", 25 * MB},       {"25 mb", 25 * MB},   {"1.5GB", 1536 * MB},
      {"500KB", 500 * 1024},  {"0.5", MB / 2},          {" 2 Mb ", 2 * MB},   {"1024gb", 1024 * 1024 * MB},
      {"0", std::nullopt},    {"-5", std::nullopt},     {"", std::nullopt},   {"MB", std::nullopt},
      {"5TB", std::nullopt},  {"5 bytes", std::nullopt}, {"1e3", std::nullopt}, {"nan", std::nullopt},
      {"1025GB", std::nullopt}, {"5M", std::nullopt},   {"0.0000001KB", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_target_size(c.text), c.bytes) << c.text;
  EXPECT_EQ(target_size_from_megabytes(24), 24 * MB);
  EXPECT_EQ(target_size_from_megabytes(0), std::nullopt);
  EXPECT_EQ(target_size_from_megabytes(-1), std::nullopt);
  EXPECT_EQ(megabytes_text(24 * MB), "24.00 MB");
  EXPECT_EQ(megabytes_text(1536 * 1024), "1.50 MB");
}

TEST(TargetSize, EveryCatalogueProfileIsSizedOrRefusedForItsReason) {
  const struct {
    const char* format;
    const char* profile;
    SizingMethod method;
    UnsizableReason reason;
  } cases[] = {
      {"MP4", "Balanced H.264", SizingMethod::video_two_pass, UnsizableReason::none},
      {"MP4", "Balanced H.265", SizingMethod::video_two_pass, UnsizableReason::none},
      {"MP4", "Archival H.265 10-bit", SizingMethod::none, UnsizableReason::lossless_audio},
      {"WebM", "Fast VP9", SizingMethod::video_two_pass, UnsizableReason::none},
      {"WebM", "VP8 Legacy", SizingMethod::video_two_pass, UnsizableReason::none},
      {"MKV", "Copy Streams", SizingMethod::none, UnsizableReason::copies_streams},
      {"AVI", "XVID Compatible", SizingMethod::video_two_pass, UnsizableReason::none},
      {"MOV", "ProRes 422", SizingMethod::none, UnsizableReason::pcm_audio},
      {"FLV", "Balanced", SizingMethod::video_two_pass, UnsizableReason::none},
      {"GIF", "Balanced", SizingMethod::none, UnsizableReason::image_output},
      {"Audio Only", "MP3 Standard", SizingMethod::audio_bitrate, UnsizableReason::none},
      {"Audio Only", "AAC High Quality", SizingMethod::audio_bitrate, UnsizableReason::none},
      {"Audio Only", "FLAC Lossless", SizingMethod::none, UnsizableReason::lossless_audio},
      {"Audio Only", "WAV Uncompressed", SizingMethod::none, UnsizableReason::pcm_audio},
      {"Image Sequence", "PNG Sequence", SizingMethod::none, UnsizableReason::image_output},
  };
  for (const auto& c : cases) {
    const Sizability sizability = sizability_of(*FORMATS.find_profile(c.format, c.profile));
    EXPECT_EQ(sizability.method, c.method) << c.format << " / " << c.profile;
    EXPECT_EQ(sizability.reason, c.reason) << c.format << " / " << c.profile;
  }
  // A ProRes profile with compressed audio is still refused: its encoder takes no bitrate.
  ProfileRecord prores = *FORMATS.find_profile("MOV", "ProRes 422");
  prores.audio_codec = "aac";
  prores.audio_bitrate = "128k";
  EXPECT_EQ(sizability_of(prores).reason, UnsizableReason::fixed_quality);
  EXPECT_EQ(sizable_profile_names(*FORMATS.find("Audio Only")),
            (std::vector<std::string>{"MP3 High Quality", "MP3 Standard", "AAC High Quality"}));
  EXPECT_TRUE(sizable_profile_names(*FORMATS.find("GIF")).empty());
}

TEST(TargetSize, BitratesFillTheBudgetAndStayInside) {
  const ProfileRecord& h264 = *FORMATS.find_profile("MP4", "Balanced H.264");  // aac 128k
  const auto sized = bitrates_for_size(h264, ".mp4", 25 * MB, 60.0, true);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->audio_kbps, 128);
  const double planned = (sized->video_kbps + sized->audio_kbps) * 1000.0 / 8.0 * 60.0;
  EXPECT_LT(planned, 25.0 * MB * 0.97);
  EXPECT_GT(planned, 25.0 * MB * 0.94);
  // Without audio in the input the video takes the audio's share.
  const auto silent = bitrates_for_size(h264, ".mp4", 25 * MB, 60.0, false);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->audio_kbps, 0);
  EXPECT_NEAR(silent->video_kbps, sized->video_kbps + 128, 1);

  // A small budget lowers the audio to a quarter of it, down to 32 kbit/s, before
  // refusing: 1 MB for a minute does not hold 128 kbit/s of sound beside a picture.
  const auto small = bitrates_for_size(h264, ".mp4", MB, 60.0, true);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->audio_kbps, 32);
  EXPECT_GE(small->video_kbps, VIDEO_FLOOR_KBPS);
  const auto middle = bitrates_for_size(h264, ".mp4", 3 * MB, 60.0, true);
  EXPECT_GT(middle->audio_kbps, 32);
  EXPECT_LT(middle->audio_kbps, 128);

  // AVI spends more on its index than MP4, so less is left for the streams.
  EXPECT_LT(bitrates_for_size(h264, ".avi", 5 * MB, 60.0, true)->video_kbps,
            bitrates_for_size(h264, ".mp4", 5 * MB, 60.0, true)->video_kbps);
}

TEST(TargetSize, SizesTooSmallGiveTheSmallestThatWorks) {
  const struct {
    const char* format;
    const char* profile;
    const char* ext;
    double seconds;
    std::uint64_t target;
    double pixels_per_second;  // 0: the picture's size unknown
  } cases[] = {
      {"MP4", "Balanced H.264", ".mp4", 60.0, 64 * 1024, 0.0},
      {"AVI", "XVID Compatible", ".avi", 600.0, 64 * 1024, 0.0},
      {"Audio Only", "MP3 Standard", ".mp3", 60.0, 64 * 1024, 0.0},
      {"Audio Only", "AAC High Quality", ".m4a", 600.0, 64 * 1024, 0.0},
      // A minute of 720x406 at 25 frames a second: MPEG-4 part 2 cannot go below about
      // 4.1 MB there, VP9 below about 1.3 MB, so 1 MB is refused before anything runs.
      {"AVI", "XVID Compatible", ".avi", 60.0, MB, 720.0 * 406 * 25},
      {"WebM", "Fast VP9", ".webm", 60.0, MB, 720.0 * 406 * 25},
      {"FLV", "Balanced", ".flv", 60.0, MB, 720.0 * 406 * 25},
  };
  for (const auto& c : cases) {
    const ProfileRecord& profile = *FORMATS.find_profile(c.format, c.profile);
    const auto refused = bitrates_for_size(profile, c.ext, c.target, c.seconds, true, c.pixels_per_second);
    ASSERT_FALSE(refused) << c.profile;
    const std::uint64_t smallest = refused.error().smallest_bytes;
    EXPECT_TRUE(bitrates_for_size(profile, c.ext, smallest, c.seconds, true, c.pixels_per_second))
        << c.profile << " at " << smallest;
    EXPECT_FALSE(bitrates_for_size(profile, c.ext, smallest - MB / 50, c.seconds, true, c.pixels_per_second))
        << c.profile;
  }
  // H.264 fills the same minute at that picture size with 1 MB.
  EXPECT_TRUE(bitrates_for_size(*FORMATS.find_profile("MP4", "Balanced H.264"), ".mp4", MB, 60.0, true,
                                720.0 * 406 * 25));
}

TEST(TargetSize, TheVideoFloorFollowsTheEncoderAndThePictureSize) {
  const double sd = 720.0 * 406 * 25;
  const double full_hd_60 = 1920.0 * 1080 * 60;
  const struct {
    const char* encoder;
    double pixels_per_second;
    int floor_kbps;
  } cases[] = {
      {"libxvid", 0.0, VIDEO_FLOOR_KBPS},  // size unknown: the general floor
      {"libxvid", 64.0 * 48 * 25, VIDEO_FLOOR_KBPS},
      {"libxvid", sd, 512},
      {"mpeg4", sd, 512},
      {"libvpx-vp9", sd, 147},
      {"libvpx", sd, 198},
      {"libx264", sd, VIDEO_FLOOR_KBPS},
      {"libx264", full_hd_60, 187},
      {"libx265", full_hd_60, 374},
      {"copy", full_hd_60, VIDEO_FLOOR_KBPS},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(video_floor_kbps(c.encoder, c.pixels_per_second), c.floor_kbps) << c.encoder << " " << c.pixels_per_second;
  }
}

TEST(TargetSize, AnEncodeWellBelowTheTargetIsRaisedByTheShortfall) {
  const SizedBitrates video{500, 32, false};
  // 80 %: 532 * (0.98 / 0.8) - 32 = 619.7
  EXPECT_EQ(filled_bitrates(video, 10 * MB, 8 * MB, 0).video_kbps, 619);
  EXPECT_EQ(filled_bitrates(video, 10 * MB, 8 * MB, 0).audio_kbps, 32);
  // Close enough, above the target, or far below (more would not be spent): unchanged.
  EXPECT_EQ(filled_bitrates(video, 10 * MB, static_cast<std::uint64_t>(9.6 * MB), 0), video);
  EXPECT_EQ(filled_bitrates(video, 10 * MB, 11 * MB, 0), video);
  EXPECT_EQ(filled_bitrates(video, 10 * MB, 4 * MB, 0), video);
  // Audio-only: the audio bitrate, never above what the encoder takes.
  EXPECT_EQ(filled_bitrates(SizedBitrates{0, 136, false}, MB, MB * 9 / 10, 320).audio_kbps, 148);
  EXPECT_EQ(filled_bitrates(SizedBitrates{0, 300, false}, MB, MB * 6 / 10, 320).audio_kbps, 320);
  EXPECT_EQ(highest_audio_kbps("libmp3lame"), 320);
  EXPECT_EQ(highest_audio_kbps("libopus"), 0);
}

TEST(TargetSize, AudioOnlyBitrateIsCappedAtTheEncodersHighest) {
  const ProfileRecord& mp3 = *FORMATS.find_profile("Audio Only", "MP3 Standard");
  const auto small = bitrates_for_size(mp3, ".mp3", MB, 60.0, true);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->video_kbps, 0);
  EXPECT_NEAR(small->audio_kbps, 135, 3);
  EXPECT_FALSE(small->audio_capped);
  const auto large = bitrates_for_size(mp3, ".mp3", 5 * MB, 60.0, true);
  EXPECT_EQ(large->audio_kbps, 320);
  EXPECT_TRUE(large->audio_capped);
}

TEST(TargetSize, CorrectionTakesTheExcessOffTheVideo) {
  const SizedBitrates planned{1000, 128, false};
  EXPECT_EQ(corrected_bitrates(planned, 10 * MB, 9 * MB).video_kbps, 1000);  // under target: unchanged
  const SizedBitrates corrected = corrected_bitrates(planned, 10 * MB, 11 * MB);
  EXPECT_EQ(corrected.audio_kbps, 128);
  // 1128 * (10/11 - 0.02) - 128 = 874.8
  EXPECT_EQ(corrected.video_kbps, 874);
  EXPECT_EQ(corrected_bitrates(SizedBitrates{60, 128, false}, 10 * MB, 20 * MB).video_kbps, VIDEO_FLOOR_KBPS);
  EXPECT_EQ(corrected_bitrates(SizedBitrates{0, 200, false}, 10 * MB, 11 * MB).audio_kbps, 177);
}

TEST(TargetSize, CorrectionsStartFromWhatWasSpentAndFollowTheLastTwoEncodes) {
  // An encoder that spent 400 kbit/s of the 1000 it was given: the correction starts there.
  const SizedBitrates given{1000, 128, false};
  EXPECT_EQ(spent_bitrates(given, 60 * 66000, 60.0).video_kbps, 400);  // 528 kbit/s in all
  EXPECT_EQ(spent_bitrates(given, 60 * 66000, 0.0).video_kbps, 1000);  // no duration: as given
  EXPECT_EQ(spent_bitrates(given, 60 * 200000, 60.0).video_kbps, 1000);  // spent more: as given

  // 1000 kbit/s gave 10.5 MB, 900 gave 10.3 MB: 0.2 MB per 100 kbit/s, so 10 MB less the
  // margin (9.8 MB) lies at 650 kbit/s, well below the proportional step.
  const SizedBitrates proportional{874, 128, false};
  const SizedBitrates earlier{1000, 128, false};
  const SizedBitrates latest{900, 128, false};
  const auto mb = [](double value) { return static_cast<std::uint64_t>(value * 1048576); };
  EXPECT_NEAR(interpolated_bitrates(earlier, mb(10.5), latest, mb(10.3), 10 * MB, proportional).video_kbps, 650, 1);
  // Points that do not make a falling line, or a step above the proportional one: that one.
  EXPECT_EQ(interpolated_bitrates(earlier, mb(10.3), latest, mb(10.5), 10 * MB, proportional), proportional);
  EXPECT_EQ(interpolated_bitrates(earlier, mb(12.0), latest, mb(10.1), 10 * MB, proportional), proportional);
  // Never below the floor.
  EXPECT_EQ(interpolated_bitrates(earlier, mb(10.5), latest, mb(10.49), 10 * MB, proportional).video_kbps,
            VIDEO_FLOOR_KBPS);
}

TEST(TargetSize, SizedProfilesGiveUpTheirQualitySetting) {
  const SizedBitrates bitrates{700, 96, false};
  const struct {
    const char* format;
    const char* profile;
    Args extra;
  } cases[] = {
      {"WebM", "Fast VP9", {"-row-mt", "1", "-b:v", "700k"}},  // "-b:v 0" and the crf go
      {"WebM", "VP8 Legacy", {"-b:v", "700k"}},             // the fixed 1M goes
      {"AVI", "XVID Compatible", {"-b:v", "700k"}},         // "-qscale:v 4" goes
      {"MP4", "Balanced H.264", {"-movflags", "+faststart", "-b:v", "700k"}},
  };
  for (const auto& c : cases) {
    const ProfileRecord sized = sized_profile(*FORMATS.find_profile(c.format, c.profile), bitrates);
    EXPECT_EQ(sized.crf, "") << c.profile;
    EXPECT_EQ(sized.extra_params, c.extra) << c.profile;
    EXPECT_EQ(sized.audio_bitrate, "96k") << c.profile;
  }
  const ProfileRecord mp3 = sized_profile(*FORMATS.find_profile("Audio Only", "MP3 Standard"), {0, 135, false});
  EXPECT_EQ(mp3.audio_bitrate, "135k");
  EXPECT_EQ(mp3.extra_params, (Args{"-vn", "-abr", "1"}));
}

TEST(TargetSize, PassArguments) {
  const Args args = {"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-b:v", "700k", "-c:a", "aac", "out.mp4"};
  EXPECT_EQ(pass_args(args, "libx264", 1, "/tmp/p/pass", "/tmp/p/null", frame_rate_mode_of(".mp4")),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-b:v", "700k", "-c:a", "aac", "-pass", "1",
                  "-passlogfile", "/tmp/p/pass", "-fps_mode", "cfr", "-an", "-f", "null", "/tmp/p/null"}));
  EXPECT_EQ(frame_rate_mode_of(".webm"), "vfr");
  EXPECT_EQ(pass_args(args, "libx264", 2, "/tmp/p/pass", ""),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-b:v", "700k", "-c:a", "aac", "-pass", "2",
                  "-passlogfile", "/tmp/p/pass", "out.mp4"}));
  // x265 takes the pass in its own parameters, the path quoted against ":" and "'".
  const Args x265 = pass_args({"ffmpeg", "-c:v", "libx265", "-x265-params", "profile=main10", "o.mp4"}, "libx265", 2,
                              "C:\\it's\\pass", "");
  EXPECT_EQ(x265, (Args{"ffmpeg", "-c:v", "libx265", "-x265-params",
                        "profile=main10:pass=2:stats='C:\\it'\\''s\\pass.log'", "o.mp4"}));
}

TEST(SizedPlan, RefusalsComeInTheirOrder) {
  ConversionRequest request{"in.mov", std::nullopt, "MKV", "Copy Streams", {}};
  request.target_bytes = 25 * MB;
  const FormatEntry& mkv = *FORMATS.find("MKV");
  ConversionPlan plan{"in.mov", "in_converted.mkv", &mkv, "Copy Streams", *mkv.find_profile("Copy Streams"), {"ffmpeg"}, {}, {}};
  // An unsizable profile is refused even without a duration.
  auto refused = fit_plan_to_size(plan, request, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, SizeRefusal::Kind::unsizable_profile);
  EXPECT_EQ(refused.error().sizable_profiles, (std::vector<std::string>{"High Quality H.264", "Balanced H.264",
                                                                        "High Quality H.265"}));
  plan.profile = *mkv.find_profile("Balanced H.264");
  EXPECT_EQ(fit_plan_to_size(plan, request, {}).error().kind, SizeRefusal::Kind::no_duration);
  // The clip range gives the length when ffprobe gives none.
  request.clip.duration = ClipValue("10");
  const auto fitted = fit_plan_to_size(plan, request, {std::nullopt, true});
  ASSERT_TRUE(fitted);
  ASSERT_TRUE(fitted->sized);
  EXPECT_TRUE(fitted->sized->two_pass);
  EXPECT_NE(std::find(fitted->args.begin(), fitted->args.end(), "-b:v"), fitted->args.end());
  EXPECT_EQ(std::find(fitted->args.begin(), fitted->args.end(), "-crf"), fitted->args.end());
  request.target_bytes = 10 * 1024;
  EXPECT_EQ(fit_plan_to_size(plan, request, {60.0, true}).error().kind, SizeRefusal::Kind::too_small);
  // Without a target the plan stays as it was.
  request.target_bytes.reset();
  EXPECT_EQ(fit_plan_to_size(plan, request, {60.0, true})->args, Args{"ffmpeg"});
}

}  // namespace
}  // namespace ostrimo
