/*
 * Checks the path from a failed ffmpeg run to the sentences shown to the user: an error line
 * becomes a fault, the text of an encoder listing becomes entries, and the two together with the
 * run's arguments become the explanation. All but the last test work on the fixed listing below,
 * which lacks libx265, libvpx and others, so their results don't depend on the installed ffmpeg.
 * The last test starts the real ffmpeg and holds the whole catalogue against it. Expected profile
 * names repeat the catalogue's, so renaming or reordering profiles there changes results here.
 */
#include "conversion/missing_encoder.hpp"

#include <gtest/gtest.h>

#include "platform/host_system.hpp"
#include "conversion/system_media_tools.hpp"

namespace ostrimo {
namespace {

using Names = std::vector<std::string>;

// An excerpt of Debian 12's `ffmpeg -hide_banner -encoders` (ffmpeg 5.1), without
// libx265 and with the header as ffmpeg prints it.
constexpr const char* LISTING =
    "Encoders:\n"
    " V..... = Video\n"
    " A..... = Audio\n"
    " S..... = Subtitle\n"
    " .F.... = Frame-level multithreading\n"
    " ..S... = Slice-level multithreading\n"
    " ...X.. = Codec is experimental\n"
    " ....B. = Supports draw_horiz_band\n"
    " .....D = Supports direct rendering method 1\n"
    " ------\n"
    " V..... flv                  FLV / Sorenson Spark / Sorenson H.263 (Flash Video) (codec flv1)\n"
    " V..... gif                  GIF (Graphics Interchange Format)\n"
    " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)\n"
    " VFS... prores_ks            Apple ProRes (iCodec Pro) (codec prores)\n"
    " V....D libvpx-vp9           libvpx VP9 (codec vp9)\n"
    " A..... aac                  AAC (Advanced Audio Coding)\n"
    " A....D ac3                  ATSC A/52A (AC-3)\n"
    " A....D flac                 FLAC (Free Lossless Audio Codec)\n"
    " A....D libmp3lame           libmp3lame MP3 (MPEG audio layer 3) (codec mp3)\n"
    " A..... libopus              libopus Opus (codec opus)\n"
    " A....D pcm_s16le            PCM signed 16-bit little-endian\n"
    " S..... ass                  ASS (Advanced SubStation Alpha) subtitle\n";

// Parses the excerpt afresh on each call, so a fault in parse_encoder_list also shows up in the
// tests of lookup, profiles and wording.
std::vector<EncoderEntry> listed() { return parse_encoder_list(LISTING); }

TEST(MissingEncoderTest, ErrorLinesThatReportAMissingEncoder) {
  const struct {
    std::string line;
    // An EncoderFault with both strings empty means "an encoder is missing, but the line doesn't
    // say which"; nullopt means the line is about something else. The two must stay apart, because
    // only the second ends the explanation before ffmpeg is asked for its encoders.
    std::optional<EncoderFault> fault;
  } cases[] = {
      // ffmpeg 5.1, and later versions once the "[vost#0:0 @ 0x...] " prefix is dropped
      {"Unknown encoder 'libx265'", EncoderFault{"libx265", ""}},
      {"Unknown encoder 'mp3'", EncoderFault{"mp3", ""}},
      {"Encoder (codec hevc) not found for output stream #0:0", EncoderFault{"", "hevc"}},
      {"Automatic encoder selection failed for output stream #0:0. Default encoder for format mp4 (codec h264) is "
       "probably disabled. Please choose an encoder manually.",
       EncoderFault{"", "h264"}},
      {"Error opening output files: Encoder not found", EncoderFault{}},
      {"Error initializing output stream 0:0 -- Encoder not found", EncoderFault{}},
      // not a missing encoder
      {"Invalid encoder type 'aac'", std::nullopt},
      {"Unknown decoder 'vp6'", std::nullopt},
      {"Invalid data found when processing input", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_encoder_fault(c.line), c.fault) << c.line;
}

TEST(MissingEncoderTest, TheListingGivesEachEncoderWithTheCodecItWrites) {
  const auto encoders = listed();
  // Stops the test on a wrong count, since front(), back() and the indexes below would be
  // undefined on a list that is too short.
  ASSERT_EQ(encoders.size(), 12u);
  EXPECT_EQ(encoders.front(), (EncoderEntry{"flv", "flv1"}));
  EXPECT_EQ(encoders[1], (EncoderEntry{"gif", "gif"}));
  // The description holds two bracketed parts, "(MPEG audio layer 3)" and "(codec mp3)"; only the
  // one that starts with "codec" may set the codec. For gif above, the brackets hold just a
  // description, so the codec falls back to the encoder's own name.
  EXPECT_EQ(encoders[8], (EncoderEntry{"libmp3lame", "mp3"}));
  EXPECT_EQ(encoders.back(), (EncoderEntry{"ass", "ass"}));
  // The legend above the rule lists no encoders; a listing without the rule has none.
  EXPECT_TRUE(parse_encoder_list("Encoders:\n V..... = Video\n").empty());
  // With "\r\n" line ends the rule must still be recognised, and no '\r' may stay attached to what
  // is parsed.
  EXPECT_EQ(parse_encoder_list(" ------\r\n A..... aac  AAC (Advanced Audio Coding)\r\n"),
            (std::vector<EncoderEntry>{{"aac", "aac"}}));
}

TEST(MissingEncoderTest, NamesResolveAsFfmpegResolvesThem) {
  const auto encoders = listed();
  // "mp3" and "h264" are no encoder names in the listing, but libmp3lame and libx264 write those
  // codecs. "libvpx" must not match by prefix: libvpx-vp9 is another name and its codec is vp9.
  // The empty name matches nothing.
  const struct {
    std::string name;
    bool found;
  } cases[] = {{"libx264", true}, {"mp3", true},      {"h264", true},  {"libx265", false},
               {"hevc", false},   {"libvpx", false},  {"copy", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(can_encode(encoders, c.name), c.found) << c.name;
}

TEST(MissingEncoderTest, TheArgumentListNamesItsEncoders) {
  EXPECT_EQ(encoders_asked({"ffmpeg", "-i", "in.mov", "-c:v", "libx265", "-crf", "20", "-c:a", "aac", "out.mp4"}),
            (Names{"libx265", "aac"}));
  // "copy" asks for no encoder, "-acodec" counts like "-c:a", and the final "-c:a" has no value
  // after it, so it must add nothing and must not read past the end of the list.
  EXPECT_EQ(encoders_asked({"ffmpeg", "-i", "in.mov", "-c:v", "copy", "-acodec", "flac", "-c:a"}), (Names{"flac"}));
}

TEST(MissingEncoderTest, ProfilesOfTheFormatThatTheListedEncodersCanRun) {
  const auto encoders = listed();
  // A profile counts only when both its video and its audio encoder resolve. The H.265 profiles
  // drop out for want of libx265, while the AVI ones stay because "mp3" resolves through
  // libmp3lame. "Copy Streams" asks for no encoder and so can run with any listing. Image Sequence
  // needs tiff or png, neither of which is listed, and gives an empty list.
  const struct {
    std::string format;
    Names runnable;
  } cases[] = {
      {"MP4", {"High Quality H.264", "Balanced H.264", "Fast H.264"}},
      {"MKV", {"High Quality H.264", "Balanced H.264", "Copy Streams"}},
      {"AVI", {"High Quality", "Balanced"}},
      {"WebM", {"High Quality VP9", "Balanced VP9", "Fast VP9"}},
      {"Image Sequence", {}},
  };
  // The result of find is dereferenced unchecked, so each format name in the table must exist in
  // the catalogue.
  for (const auto& c : cases) EXPECT_EQ(runnable_profiles(*FORMATS.find(c.format), encoders), c.runnable) << c.format;
}

TEST(MissingEncoderTest, WhatTheUserIsTold) {
  // Of the two encoders asked for here, aac is in the listing and libx265 is not, which is how the
  // unnamed case arrives at libx265.
  const std::vector<std::string> args = {"ffmpeg", "-i", "in.mov", "-c:v", "libx265", "-c:a", "aac", "out.mp4"};
  const struct {
    std::string name;
    EncoderFault fault;
    std::string format;
    // nullopt stands for a listing that could not be had, which leaves out the sentence about
    // profiles. That differs from a listing under which no profile can run, which has a sentence
    // of its own. Without a listing an unnamed fault can't be pinned on libx265 or aac either, so
    // "nothing known" gets the general wording.
    std::optional<std::vector<EncoderEntry>> encoders;
    Names lines;
  } cases[] = {
      {"named", {"libx265", ""}, "MP4", listed(),
       {"This ffmpeg lacks the encoder libx265", "Profiles of MP4 it can run: High Quality H.264, Balanced H.264, "
                                                 "Fast H.264"}},
      {"unnamed, found among the asked", {}, "MP4", listed(),
       {"This ffmpeg lacks the encoder libx265", "Profiles of MP4 it can run: High Quality H.264, Balanced H.264, "
                                                 "Fast H.264"}},
      {"none runnable", {"libx265", ""}, "Image Sequence", listed(),
       {"This ffmpeg lacks the encoder libx265", "It can run no profile of Image Sequence"}},
      {"no listing", {"", "hevc"}, "MP4", std::nullopt, {"This ffmpeg lacks an encoder for hevc"}},
      {"nothing known", {}, "Betamax", std::nullopt, {"This ffmpeg lacks an encoder this conversion needs"}},
  };
  for (const auto& c : cases) {
    // Goes through both steps, description and wording, so a failure here can come from either
    // one.
    EXPECT_EQ(missing_encoder_lines(describe_missing_encoder(c.fault, args, c.format, c.encoders)), c.lines)
        << c.name;
  }
}

TEST(MissingEncoderTest, DebiansFfmpegCanRunEveryProfile) {
  SystemMediaTools tools;
  // GTEST_SKIP returns from the test body, so no ffmpeg process is started on Windows.
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg is a small build without external encoders";
  // The null token means this listing is run without a way to cancel it.
  const auto encoders = list_encoders(tools, nullptr);
  // Must be an ASSERT: the loop dereferences the optional, which is undefined when it is empty.
  ASSERT_TRUE(encoders.has_value());
  for (const auto& format : FORMATS) {
    Names all;
    for (const auto& profile : format.profiles) all.emplace_back(profile.name);
    // runnable_profiles keeps catalogue order, so plain equality with the full list is enough; a
    // profile whose encoder is absent makes the left side shorter, and the message names the
    // format.
    EXPECT_EQ(runnable_profiles(format, *encoders), all) << format.name;
  }
}

}  // namespace
}  // namespace ostrimo
