/*
 * Pins down the catalogue's contents and lookup rules, so an edit to the tables shows up as a
 * failing test. Some tests check chosen records value by value, while others walk all of FORMATS
 * or compare whole extension sets. Adding or removing a profile or extension means updating the
 * counts here.
 */
#include "catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ostrimo {
namespace {

// Comparing whole vectors checks order as well as names and counts, so swapping two rows of the
// table fails too.
TEST(Catalogue, FormatsInDisplayOrderWithTheirProfileCounts) {
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"WebM", 4}, {"MP4", 7}, {"MKV", 4}, {"AVI", 3}, {"MOV", 4}, {"FLV", 2},
      {"GIF", 3},  {"Audio Only", 5}, {"Professional Audio", 3}, {"Image Sequence", 3}};
  std::vector<std::pair<std::string, std::size_t>> actual;
  std::size_t total = 0;
  for (const auto& format : FORMATS) {
    actual.emplace_back(format.name, format.profiles.size());
    total += format.profiles.size();
  }
  EXPECT_EQ(actual, expected);
  // 4 + 7 + 4 + 3 + 4 + 2 + 3 + 5 + 3 + 3 = 38.
  EXPECT_EQ(total, 38u);
}

TEST(Catalogue, NamesMatchExactly) {
  EXPECT_NE(FORMATS.find("MP4"), nullptr);
  EXPECT_EQ(FORMATS.find("mp4"), nullptr);
  EXPECT_EQ(FORMATS.find("audio only"), nullptr);
  EXPECT_EQ(FORMATS.find(".mp4"), nullptr);
  EXPECT_EQ(FORMATS.find_profile("MP4", "balanced h.264"), nullptr);
  // The same profile name under two formats must lead to two different records.
  const auto* gif = FORMATS.find_profile("GIF", "Balanced");
  const auto* avi = FORMATS.find_profile("AVI", "Balanced");
  ASSERT_TRUE(gif && avi);
  EXPECT_EQ(gif->video_codec, "gif");
  EXPECT_EQ(avi->video_codec, "libx264");
}

TEST(Catalogue, OutputExtensionRule) {
  const struct {
    const char* format;
    const char* profile;
    const char* extension;
  } cases[] = {
      {"Audio Only", "AAC High Quality", ".m4a"},
      {"Image Sequence", "TIFF LZW Compressed", "_%04d.tiff"},
      {"MKV", "Copy Streams", ".mkv"},
      {"Professional Audio", "AIFF Uncompressed", ".aiff"},
      {"WebM", "VP8 Legacy", ".webm"},
  };
  for (const auto& c : cases) {
    const FormatEntry* format = FORMATS.find(c.format);
    ASSERT_NE(format, nullptr);
    // The profile is dereferenced without a check, so a case must name one that exists in its
    // format.
    EXPECT_EQ(output_extension(*format, *format->find_profile(c.profile)), c.extension) << c.profile;
  }
  // Only the three formats without an extension of their own carry output_ext, and
  // every built-in profile ends up with a non-empty extension.
  for (const auto& format : FORMATS) {
    for (const auto& profile : format.profiles) {
      // Checks both directions: a format without an extension needs the override on each profile,
      // and a format with one must not have it overridden.
      EXPECT_EQ(profile.record.output_ext.has_value(), format.extension.empty()) << profile.name;
      EXPECT_FALSE(output_extension(format, profile.record).empty()) << profile.name;
    }
  }
}

TEST(Catalogue, RecordsHoldTheirExactValues) {
  const auto* archival = FORMATS.find_profile("MP4", "Archival H.265 10-bit");
  ASSERT_NE(archival, nullptr);
  EXPECT_EQ(archival->audio_codec, "flac");
  EXPECT_EQ(archival->audio_bitrate, "");
  EXPECT_EQ(std::vector<std::string>(archival->extra_params.begin(), archival->extra_params.end()),
            (std::vector<std::string>{"-movflags", "+faststart", "-tag:v", "hvc1", "-pix_fmt", "yuv420p10le",
                                      "-x265-params", "profile=main10", "-strict", "experimental"}));
  // A stream copy encodes nothing, so quality and preset have to stay empty.
  const auto* copy = FORMATS.find_profile("MKV", "Copy Streams");
  EXPECT_EQ(copy->crf, "");
  EXPECT_EQ(copy->preset, "");
  const auto* vp9 = FORMATS.find_profile("WebM", "Balanced VP9");
  EXPECT_EQ(std::vector<std::string>(vp9->extra_params.begin(), vp9->extra_params.end()),
            (std::vector<std::string>{"-b:v", "0", "-row-mt", "1"}));
  EXPECT_EQ(vp9->description, "Good quality/speed balance");
}

TEST(Catalogue, ExtensionSets) {
  EXPECT_EQ(VIDEO_EXTENSIONS.size(), 15u);
  EXPECT_EQ(AUDIO_EXTENSIONS.size(), 12u);
  EXPECT_EQ(MEDIA_EXTENSIONS.size(), 27u);
  std::set<std::string_view> joined(VIDEO_EXTENSIONS.members().begin(), VIDEO_EXTENSIONS.members().end());
  joined.insert(AUDIO_EXTENSIONS.members().begin(), AUDIO_EXTENSIONS.members().end());
  // Comparing as sets ignores order, while the size check of 27 above would reveal an entry lost
  // or listed twice in the joined array.
  EXPECT_EQ(std::set<std::string_view>(MEDIA_EXTENSIONS.members().begin(), MEDIA_EXTENSIONS.members().end()), joined);
  EXPECT_TRUE(MEDIA_EXTENSIONS.contains(".tif"));
  EXPECT_TRUE(AUDIO_EXTENSIONS.contains(".tiff"));
  // The set itself does not fold case; that is the job of is_media_name.
  EXPECT_FALSE(MEDIA_EXTENSIONS.contains(".MKV"));
  EXPECT_FALSE(MEDIA_EXTENSIONS.contains(".gif"));
}

}  // namespace
}  // namespace ostrimo
