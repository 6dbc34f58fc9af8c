/*
 * Small batches built in memory go through the naming functions, and the chosen paths are compared
 * as text. Expected paths pass through normal_path so that they match the form the functions
 * return.
 */
#include "queue/output_names.hpp"

#include <gtest/gtest.h>

#include "common/path_text.hpp"

namespace ostrimo {
namespace {

BatchInput mp3_of(const std::string& input, std::optional<std::string> output = std::nullopt,
                  std::string found_below = "") {
  return {{input, std::move(output), "Audio Only", "MP3 Standard", {}}, std::move(found_below)};
}

std::vector<std::string> outputs_of(const std::vector<OutputName>& names) {
  std::vector<std::string> all;
  // A missing output becomes a visible marker, so a whole batch can be compared in one
  // expectation.
  for (const auto& name : names) all.push_back(name.output.value_or("<none>"));
  return all;
}

TEST(OutputNames, ALaterInputWithTheSameStemGetsItsExtensionInTheName) {
  const auto names = choose_output_names(
      {mp3_of("clips/clip.mp4"), mp3_of("clips/clip.mov"), mp3_of("clips/clip.mp4"), mp3_of("clips/clip.mp4"),
       mp3_of("other/clip.mov")},
      std::nullopt);
  // Item 1 loses the plain name and takes "_mov". Item 2 takes "_mp4", so item 3 finds both the
  // plain and tagged names gone and takes "_mp4_2". Item 4 lies in another folder and has no
  // clash.
  EXPECT_EQ(outputs_of(names), (std::vector<std::string>{
                                   normal_path("clips/clip_converted.mp3"), normal_path("clips/clip_mov_converted.mp3"),
                                   normal_path("clips/clip_mp4_converted.mp3"),
                                   normal_path("clips/clip_mp4_2_converted.mp3"), normal_path("other/clip_converted.mp3")}));
  EXPECT_FALSE(names[0].taken_by);
  EXPECT_EQ(names[1].taken_by, 0u);
  EXPECT_EQ(names[1].wanted, normal_path("clips/clip_converted.mp3"));
  // Item 3 also lost the tagged name to item 2, but the owner reported is that of the name it
  // first wanted.
  EXPECT_EQ(names[3].taken_by, 0u);
  EXPECT_FALSE(names[4].taken_by);
}

TEST(OutputNames, GivenOutputsAreKeptAndDerivedOnesGiveWayToThem) {
  // Job 2 names, in another spelling, the file job 1 would derive: job 1 gives way.
  const auto names = choose_output_names(
      {mp3_of("a/song.wav"), mp3_of("b/other.wav", "./a//song_converted.mp3"), {{"x.wav", {}, "Nope", "Nope", {}}, ""}},
      std::nullopt);
  // The third item names an unknown format, so it gets no output.
  EXPECT_EQ(outputs_of(names), (std::vector<std::string>{normal_path("a/song_wav_converted.mp3"),
                                                         normal_path("a/song_converted.mp3"), "<none>"}));
  EXPECT_EQ(names[0].taken_by, 1u);
}

TEST(OutputNames, AnOutputFolderMirrorsTheFoldersBelowTheNamedOne) {
  const auto names =
      choose_output_names({mp3_of("music/rock/a.flac", std::nullopt, "rock"), mp3_of("music/a.flac"),
                           mp3_of("music/jazz/live/a.flac", std::nullopt, normal_path("jazz/live")),
                           mp3_of("keep.flac", "given/keep.mp3")},
                          "out");
  // An item with no folder below the named one lands directly in "out", and a given output is not
  // moved there.
  EXPECT_EQ(outputs_of(names),
            (std::vector<std::string>{normal_path("out/rock/a_converted.mp3"), normal_path("out/a_converted.mp3"),
                                      normal_path("out/jazz/live/a_converted.mp3"), normal_path("given/keep.mp3")}));
}

TEST(OutputNames, RepeatedGivenOutputsAreFoundWhateverTheirSpelling) {
  // The item without a given output is ignored, and the other two differ.
  EXPECT_FALSE(repeated_given_output({mp3_of("a.wav", "x.mp3"), mp3_of("b.wav"), mp3_of("c.wav", "y.mp3")}));
  const auto repeated =
      repeated_given_output({mp3_of("a.wav", "x.mp3"), mp3_of("b.wav", "out/z.mp3"), mp3_of("c.wav", "./out//z.mp3")});
  ASSERT_TRUE(repeated);
  // The result holds positions in the batch: "out/z.mp3" at 1 and its other spelling at 2.
  EXPECT_EQ(*repeated, (std::pair<std::size_t, std::size_t>{1, 2}));
}

}  // namespace
}  // namespace ostrimo
