// Conversions that used to pass for success or fail on real footage, run as a user
// runs the program, with the real ffmpeg: a full disk, a start past the end, 7.1 audio
// for VP8. No failed or empty run is recorded as a success.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue/catalogue.hpp"
#include "common/number_text.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/real_media.hpp"
#include "testing/small_disk.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class FootageFaults : public ::testing::Test {
 protected:
  FootageFaults() { sandbox.search_path = testing::real_tools_search_path(); }
  testing::ProgramResult ostrimo(const Args& args) const { return sandbox.run("ostrimo", args); }
  // The records of the statistics file, an empty list without one.
  nlohmann::json records() const {
    const std::string text = testing::read_file(sandbox.path() / "conversion_stats.json");
    if (text.empty()) return nlohmann::json::array();
    return nlohmann::json::parse(text)["conversions"];
  }
  bool any_success_recorded() const {
    for (const auto& record : records()) {
      if (record["success"] == true) return true;
    }
    return false;
  }
  testing::ProgramSandbox sandbox;
};

// ffmpeg 5.1 ends with status 0 after "Error writing trailer" for Matroska and 1 for
// FLAC: both are failures, with that line as the reason, and leave no file behind.
TEST_F(FootageFaults, AFullDiskIsAFailureWhateverFfmpegsStatus) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows has no private mounts for a small disk";
  const auto clip = testing::sample_clip("faults_8s_160x90.mp4", 8, 160, 90);
  const fs::path disk = sandbox.path() / "disk";
  fs::create_directories(disk);
  const struct {
    std::string format, profile, name;
  } cases[] = {{"MKV", "Balanced H.264", "full.mkv"}, {"Audio Only", "FLAC Lossless", "full.flac"}};
  for (const auto& c : cases) {
    const std::string output = (disk / c.name).string();
    std::string why;
    const auto report = testing::on_small_disk(disk, 64 * 1024, [&] {
      const auto result = ostrimo({clip.string(), "-f", c.format, "-p", c.profile, "-o", output});
      return nlohmann::json{{"status", result.status}, {"out", result.out}, {"left", fs::exists(output)}}.dump();
    }, why);
    if (!report) GTEST_SKIP() << "no small file system can be mounted here: " << why;
    const auto seen = nlohmann::json::parse(*report);
    const std::string out = seen["out"];
    EXPECT_EQ(seen["status"], 1) << out;
    EXPECT_NE(out.find(fmt::format("\n[X] Conversion failed!\n[!] ffmpeg: Error writing trailer of {}: No space left "
                                   "on device\n", output)),
              std::string::npos) << out;
    EXPECT_EQ(out.find("[OK]"), std::string::npos) << out;
    EXPECT_EQ(seen["left"], false) << c.name;
  }
  EXPECT_FALSE(any_success_recorded()) << records().dump();
}

// Every profile: a start at or past the input's end is refused before ffmpeg runs.
TEST_F(FootageFaults, AStartPastTheEndIsRefusedForEveryProfile) {
  const auto clip = testing::sample_clip("faults_2s_64x48.mp4", 2, 64, 48);
  const double duration = std::stod(testing::probe_media(clip, "format=duration")["format"]["duration"].get<std::string>());
  const std::string refusal =
      fmt::format("[X] Error: Start time is past the end of the input ({} s)\n", number_text(duration));
  int n = 0;
  for (const auto& format : FORMATS) {
    for (const auto& profile : format.profiles) {
      const std::string start = n++ % 2 == 0 ? "20" : number_text(duration);
      const auto result = ostrimo({clip.string(), "-f", std::string(format.name), "-p", std::string(profile.name), "-s", start});
      EXPECT_EQ(result.status, 1) << format.name << " / " << profile.name << result.out;
      EXPECT_NE(result.out.find(refusal), std::string::npos) << format.name << " / " << profile.name << result.out;
      EXPECT_EQ(result.out.find("[...] Processing"), std::string::npos) << result.out;
    }
  }
  for (const auto& entry : fs::directory_iterator(clip.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find("faults_2s_64x48_clip"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(records().empty()) << records().dump();
  // A start inside the input still converts.
  EXPECT_EQ(ostrimo({clip.string(), "-f", "Audio Only", "-p", "WAV Uncompressed", "-s", "1", "-o",
                     (sandbox.path() / "tail.wav").string()}).status, 0);
}

// libvorbis has no setup for 7.1, 6.1 or 5.0 at VP8 Legacy's 128 kbit/s: the second try
// downmixes to stereo and says so.
TEST_F(FootageFaults, VP8LegacyDownmixesWhatVorbisCannotEncode) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg has no VP8 or Vorbis encoder";
  for (const std::string layout : {"7.1", "6.1", "5.0"}) {
    const fs::path input = sandbox.path() / fmt::format("surround-{}.mkv", layout);
    testing::make_footage(input, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
                                  "sine=duration=1,aformat=channel_layouts=" + layout, "-c:v", "ffv1", "-c:a", "flac",
                                  "-shortest"});
    const fs::path output = sandbox.path() / fmt::format("surround-{}.webm", layout);
    const auto result = ostrimo({input.string(), "-f", "WebM", "-p", "VP8 Legacy", "-o", output.string()});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(fmt::format(
                  "[!] libvorbis cannot encode {} at this bitrate; converting again downmixed to stereo\n", layout)),
              std::string::npos) << result.out;
    const auto streams = testing::probe_media(output, "stream=codec_name,channels")["streams"];
    ASSERT_EQ(streams.size(), 2u) << streams.dump();
    EXPECT_EQ(streams[1]["codec_name"], "vorbis");
    EXPECT_EQ(streams[1]["channels"], 2);
  }
}

// Phone footage (10-bit HEVC, portrait) and a PNG still (4:4:4) give 8-bit 4:2:0 H.264
// that every player takes, from every H.264 profile; the 10-bit H.265 profile keeps its bits.
TEST_F(FootageFaults, H264FromTenBitOr444SourcesIsPlain420) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg has no HEVC encoder or decoder for the 10-bit source";
  const fs::path phone = testing::make_footage(
      sandbox.path() / "phone.mov", {"-f", "lavfi", "-i", "testsrc2=size=64x112:rate=10:duration=0.5", "-c:v", "libx265",
                                     "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=none"});
  const fs::path still = testing::make_footage(sandbox.path() / "still.png",
                                               {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1"});
  for (const fs::path& input : {phone, still}) {
    int n = 0;
    for (const auto& format : FORMATS) {
      for (const auto& profile : format.profiles) {
        if (profile.record.video_codec != "libx264") continue;
        const fs::path output =
            sandbox.path() / fmt::format("{}-{}{}", input.stem().string(), n++, output_extension(format, profile.record));
        const auto result = ostrimo({input.string(), "-f", std::string(format.name), "-p", std::string(profile.name), "-o", output.string()});
        ASSERT_EQ(result.status, 0) << result.out;
        const auto video = testing::probe_media(output, "stream=pix_fmt,profile")["streams"][0];
        EXPECT_EQ(video["pix_fmt"], "yuv420p") << format.name << " / " << profile.name << " from " << input;
        EXPECT_TRUE(video["profile"] == "High" || video["profile"] == "Main") << video.dump() << profile.name;
      }
    }
  }
  const fs::path archival = sandbox.path() / "archival.mp4";
  ASSERT_EQ(ostrimo({phone.string(), "-f", "MP4", "-p", "Archival H.265 10-bit", "-o", archival.string()}).status, 0);
  EXPECT_EQ(testing::probe_media(archival, "stream=pix_fmt")["streams"][0]["pix_fmt"], "yuv420p10le");
  // A source that is already 8-bit 4:2:0 keeps today's list.
  const auto plain = testing::sample_clip("faults_2s_64x48.mp4", 2, 64, 48);
  const auto verbose = ostrimo({plain.string(), "-f", "MP4", "-p", "Fast H.264", "-o",
                                (sandbox.path() / "plain.mp4").string(), "-v"});
  EXPECT_EQ(verbose.out.find("-pix_fmt"), std::string::npos) << verbose.out;
}

// Two audio tracks, two SRT subtitles and chapters: Copy Streams keeps every one as it is.
TEST_F(FootageFaults, CopyStreamsKeepsEveryTrackAndTheChapters) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg reads no SRT subtitles";
  const fs::path first = sandbox.write("first.srt", "1\n00:00:00,000 --> 00:00:00,500\nHello\n\n");
  const fs::path second = sandbox.write("second.srt", "1\n00:00:00,200 --> 00:00:00,800\nHallo\n\n");
  const fs::path chapters = sandbox.write(
      "chapters.txt", ";FFMETADATA1\ntitle=Film\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
  const fs::path film = testing::make_footage(
      sandbox.path() / "film.mkv",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", "sine=f=440:duration=1",
       "-f", "lavfi", "-i", "sine=f=880:duration=1", "-i", first.string(), "-i", second.string(), "-i",
       chapters.string(), "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4", "-map_metadata", "5",
       "-map_chapters", "5", "-c:v", "libx264", "-c:a:0", "aac", "-c:a:1", "ac3", "-c:s", "copy",
       "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu", "-metadata:s:s:0", "language=eng",
       "-metadata:s:s:1", "language=deu"});
  const auto result = ostrimo({film.string(), "-f", "MKV", "-p", "Copy Streams"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out.find("[!]"), std::string::npos) << result.out;
  const fs::path copy = sandbox.path() / "film_converted.mkv";
  const std::string entries = "stream=index,codec_type,codec_name:stream_tags=language:format_tags=title";
  EXPECT_EQ(testing::probe_media(copy, entries), testing::probe_media(film, entries));
  const auto chapter_list = [](const fs::path& file) {
    return testing::probe_media(file, "chapter=start_time,end_time:chapter_tags=title");
  };
  EXPECT_EQ(chapter_list(copy)["chapters"].size(), 2u);
  EXPECT_EQ(chapter_list(copy), chapter_list(film));
}

// A QuickTime clip with a timecode track and MP4 subtitles: Matroska holds neither, so
// each is left out with a line of its own and the rest is copied.
TEST_F(FootageFaults, CopyStreamsLeavesOutWhatMatroskaCannotHoldAndSaysSo) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg writes no subtitle or timecode tracks";
  const fs::path subtitles = sandbox.write("words.srt", "1\n00:00:00,000 --> 00:00:00,500\nHello\n\n");
  const fs::path clip = testing::make_footage(
      sandbox.path() / "camera.mov",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", "sine=duration=1", "-i",
       subtitles.string(), "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-c:a", "aac", "-c:s",
       "mov_text", "-timecode", "01:00:00:00"});
  const auto result = ostrimo({clip.string(), "-f", "MKV", "-p", "Copy Streams"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("[!] Stream 2 (subtitle mov_text) cannot be copied into MKV; it is left out\n"),
            std::string::npos) << result.out;
  EXPECT_NE(result.out.find("[!] Stream 3 (data) cannot be copied into MKV; it is left out\n"), std::string::npos)
      << result.out;
  const auto streams = testing::probe_media(sandbox.path() / "camera_converted.mkv", "stream=codec_name")["streams"];
  ASSERT_EQ(streams.size(), 2u) << streams.dump();
  EXPECT_EQ(streams[0]["codec_name"], "h264");
  EXPECT_EQ(streams[1]["codec_name"], "aac");
}

// A phone clip turned by its container's display matrix: Matroska cannot store that, so
// the copy says it plays turned and points to a profile that turns it upright.
TEST_F(FootageFaults, CopyStreamsSaysWhenMatroskaLosesTheRotation) {
  const fs::path clip = testing::make_footage(
      sandbox.path() / "upright.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v", "libx264"});
  // Turned as a phone turns portrait video: the track header's matrix, big-endian.
  std::string bytes = testing::read_file(clip);
  const auto header = bytes.find("tkhd");
  ASSERT_NE(header, std::string::npos);
  const std::int32_t turn[9] = {0, 65536, 0, -65536, 0, 0, 0, 0, 0x40000000};
  std::size_t at = header - 4 + 48;  // the matrix of a version 0 track header
  for (const std::int32_t value : turn) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes[at++] = static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xff);
  }
  const fs::path turned = sandbox.write("turned.mp4", bytes);
  const auto result = ostrimo({turned.string(), "-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("[!] The video is rotated by 90 degrees, which MKV cannot store, so the copy plays turned; "
                            "a re-encoding profile such as MP4 \"Balanced H.264\" turns it upright\n"),
            std::string::npos) << result.out;
  const auto plain = ostrimo({clip.string(), "-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(plain.out.find("[!]"), std::string::npos) << plain.out;
}

// The frame-rate filter of the GIF profiles used to drop the only frame of a still.
TEST_F(FootageFaults, AStillBecomesAOneFrameGifInEveryProfile) {
  const fs::path still = testing::make_footage(sandbox.path() / "still.png",
                                               {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1"});
  const fs::path one = testing::make_footage(
      sandbox.path() / "one.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "1", "-c:v",
                                   "libx264"});
  int n = 0;
  for (const fs::path& input : {still, one}) {
    for (const auto& profile : FORMATS.find("GIF")->profiles) {
      const fs::path output = sandbox.path() / fmt::format("frame-{}.gif", n++);
      const auto result = ostrimo({input.string(), "-f", "GIF", "-p", std::string(profile.name), "-o", output.string()});
      EXPECT_EQ(result.status, 0) << profile.name << " from " << input << result.out;
      ASSERT_TRUE(fs::exists(output)) << profile.name << " from " << input;
      EXPECT_GT(fs::file_size(output), 0u) << profile.name << " from " << input;
      EXPECT_EQ(testing::probe_media(output, "stream=codec_name")["streams"][0]["codec_name"], "gif");
    }
  }
}

}  // namespace
}  // namespace ostrimo
