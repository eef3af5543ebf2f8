// Editing movies: each case edits copies of two movies made by ffmpeg (A: 20 frames, B: 10 frames,
// 60 units each) and is checked by the durations and by the frames the edited movie shows at given
// times, compared with ffmpeg's decode of the frame of the source that the edit list maps to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/media/movie_controller.h"
#include "platform/media/movie_engine.h"
#include "platform/media/movie_model.h"
#include "platform/media/tests/movie_test_files.h"

namespace {

using namespace qt;

// One expected picture. Frames last 60 units, so an unedited movie shows frame time / 60: time 299
// is still frame 4 and 300 is frame 5.
struct Shown {
  TimeValue time;
  char movie;  // 'A' or 'B'; '-' for no picture
  int frame;
};

// The two movies under edit, each with its own controller. The controllers work on these movies,
// so they must be disposed of first.
struct Movies {
  Movie a;
  Movie b;
  MovieController ca;  // editing on
  MovieController cb;
};

// An edit and what it must leave behind. Both durations are checked, but pictures only in movie A,
// so an edit to B shows only in its length.
struct EditCase {
  const char* name;
  std::function<void(Movies&)> edit;
  TimeValue duration_a;
  TimeValue duration_b;
  std::vector<Shown> shown_a;
};

// 600 units a second is the scale of all times in this test, so 300 is half a second.
TimeRecord At(TimeValue t) { return TimeRecord{t, 600, nullptr}; }

// Selects from start up to, but not including, start + duration. A duration of 0 leaves nothing
// selected.
void Select(MovieController mc, TimeValue start, TimeValue duration) {
  TimeRecord s = At(start);
  TimeRecord d = At(duration);
  MCDoAction(mc, mcActionSetSelectionBegin, &s);
  MCDoAction(mc, mcActionSetSelectionDuration, &d);
}

// The cut movie belongs to the caller. It can be disposed of at once because the scrap keeps its
// content. A failed assertion leaves only this helper; the calling edit goes on.
void CutToScrap(MovieController mc) {
  Movie cut = MCCut(mc);
  ASSERT_NE(cut, nullptr);
  PutMovieOnScrap(cut, 0);
  DisposeMovie(cut);
}

// Each case runs on freshly opened movies. For the middle cut, units 300 to 599 (frames 5 to 9)
// go, so time 300 maps to source time 600, which is frame 10. At a time equal to the duration no
// picture is shown.
const std::vector<EditCase>& Cases() {
  static const std::vector<EditCase> cases = {
      {"nothing", [](Movies&) {}, 1200, 600, {{0, 'A', 0}, {1199, 'A', 19}, {1200, '-', 0}}},
      {"cut the middle",
       [](Movies& m) {
         Select(m.ca, 300, 300);
         CutToScrap(m.ca);
       },
       900, 600, {{0, 'A', 0}, {299, 'A', 4}, {300, 'A', 10}, {899, 'A', 19}}},
      {"cut, then paste at the start of the other",
       [](Movies& m) {
         Select(m.ca, 300, 300);
         CutToScrap(m.ca);
         // The paste goes in at B's current time, so B is moved to 0 first. With a null source
         // MCPaste takes the scrap, and B grows from 600 to 900.
         TimeRecord zero = At(0);
         MCDoAction(m.cb, mcActionGoToTime, &zero);
         ASSERT_EQ(MCPaste(m.cb, nullptr), noErr);
       },
       900, 900, {{300, 'A', 10}}},
      {"cut and undo",
       [](Movies& m) {
         Select(m.ca, 300, 300);
         CutToScrap(m.ca);
         MCUndo(m.ca);
       },
       1200, 600, {{300, 'A', 5}, {660, 'A', 11}}},
      {"undo twice redoes",
       [](Movies& m) {
         Select(m.ca, 300, 300);
         CutToScrap(m.ca);
         MCUndo(m.ca);
         // Undo is a single step that toggles: the second call brings the cut back.
         MCUndo(m.ca);
       },
       900, 600, {{300, 'A', 10}}},
      {"copy leaves the movie",
       [](Movies& m) {
         Select(m.ca, 120, 240);
         Movie copy = MCCopy(m.ca);
         ASSERT_NE(copy, nullptr);
         EXPECT_EQ(GetMovieDuration(copy), 240);
         DisposeMovie(copy);
       },
       1200, 600, {{120, 'A', 2}}},
      {"paste replaces the selection",
       [](Movies& m) {
         Select(m.cb, 0, 120);
         PutMovieOnScrap(m.b, 0);  // all of B
         // The 600 units selected are replaced by B's 600, so the length stays 1200. Time 659 is
         // 599 units into B, frame 9, and 660 is A's frame 11 again.
         Select(m.ca, 60, 600);
         ASSERT_EQ(MCPaste(m.ca, nullptr), noErr);
       },
       1200, 600, {{0, 'A', 0}, {60, 'B', 0}, {659, 'B', 9}, {660, 'A', 11}}},
      {"clear the selection",
       [](Movies& m) {
         Select(m.ca, 0, 600);
         MCClear(m.ca);
       },
       600, 600, {{0, 'A', 10}}},
      {"insert the whole other movie at the end",
       [](Movies& m) { InsertMovieSegment(m.b, m.a, 0, GetMovieDuration(m.b), GetMovieDuration(m.a)); },
       1800, 600, {{1199, 'A', 19}, {1200, 'B', 0}, {1799, 'B', 9}}},
      {"insert a piece in the middle",
       [](Movies& m) { InsertMovieSegment(m.b, m.a, 120, 120, 600); },
       1320, 600, {{599, 'A', 9}, {600, 'B', 2}, {719, 'B', 3}, {720, 'A', 10}}},
      {"insert a movie into itself",
       [](Movies& m) { InsertMovieSegment(m.a, m.a, 0, 600, 0); },
       1800, 600, {{0, 'A', 0}, {600, 'A', 0}, {1200, 'A', 10}}},
      {"delete without a duration does nothing",
       [](Movies& m) { EXPECT_EQ(DeleteMovieSegment(m.a, 300, 0), noErr); },
       1200, 600, {{300, 'A', 5}}},
      {"delete past the end keeps the start",
       [](Movies& m) { DeleteMovieSegment(m.a, 1080, 5000); },
       1080, 600, {{1079, 'A', 17}, {1080, '-', 0}}},
      {"delete twice from the front",
       [](Movies& m) {
         DeleteMovieSegment(m.a, 0, 60);
         // Works on the already shortened movie, so it removes the original units 60 to 119 and
         // frame 2 comes first.
         DeleteMovieSegment(m.a, 0, 60);
       },
       1080, 600, {{0, 'A', 2}}},
      {"cut without a selection gives nothing",
       [](Movies& m) {
         // A start without a duration selects nothing, so there is nothing to cut and the movie
         // keeps its length.
         Select(m.ca, 300, 0);
         EXPECT_EQ(MCCut(m.ca), nullptr);
       },
       1200, 600, {{300, 'A', 5}}},
      {"paste into an empty movie",
       [](Movies& m) {
         Movie empty = NewMovie(newMovieActive);
         const Rect bounds{0, 0, 48, 64};
         MovieController mc = NewMovieController(empty, &bounds, mcNotVisible);
         MCEnableEditing(mc, 1);
         // A source given here is pasted in place of the scrap.
         ASSERT_EQ(MCPaste(mc, m.b), noErr);
         EXPECT_EQ(GetMovieDuration(empty), 600);
         // Track numbers start at 1. The movie began without tracks, so the paste must have made
         // this one.
         Track video = GetMovieIndTrackType(empty, 1, VideoMediaType, movieTrackMediaType);
         Fixed w = 0, h = 0;
         GetTrackDimensions(video, &w, &h);
         // Track dimensions are 16.16 fixed-point numbers, so 64 pixels is 64 * fixed1.
         EXPECT_EQ(w, 64 * fixed1);
         // Puts the pasted content at the front of A, where the table's picture checks can see it:
         // 600 + 1200 = 1800 units.
         InsertMovieSegment(empty, m.a, 0, 600, 0);
         DisposeMovieController(mc);
         DisposeMovie(empty);
       },
       1800, 600, {{0, 'B', 0}, {600, 'A', 0}}},
  };
  return cases;
}

class MovieEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_path_ = movie_test::AnimationMovie(false);
    b_path_ = movie_test::OtherMovie();
    a_frames_ = movie_test::ReferenceFrames(a_path_, movie_test::kWidth, movie_test::kHeight);
    b_frames_ = movie_test::ReferenceFrames(b_path_, movie_test::kWidth, movie_test::kHeight);
    // The frame numbers in the cases index these lists, and the durations rest on the counts: 20 *
    // 60 = 1200 and 10 * 60 = 600.
    ASSERT_EQ(a_frames_.size(), 20u);
    ASSERT_EQ(b_frames_.size(), 10u);
  }

  // Opens both files anew, so edits made in one case don't carry over into the next. The caller
  // must hand the result to Close.
  Movies Open() {
    Movies m{movie_test::OpenMovie(a_path_), movie_test::OpenMovie(b_path_), nullptr, nullptr};
    EXPECT_NE(m.a, nullptr);
    EXPECT_NE(m.b, nullptr);
    const Rect bounds{0, 0, 48, 64};
    m.ca = NewMovieController(m.a, &bounds, mcNotVisible);
    m.cb = NewMovieController(m.b, &bounds, mcNotVisible);
    // A controller refuses to cut or paste unless editing is enabled.
    MCEnableEditing(m.ca, 1);
    MCEnableEditing(m.cb, 1);
    return m;
  }
  static void Close(Movies& m) {
    DisposeMovieController(m.ca);
    DisposeMovieController(m.cb);
    DisposeMovie(m.a);
    DisposeMovie(m.b);
  }

  platform::ScopedManualClock clock_;
  std::string a_path_;
  std::string b_path_;
  std::vector<std::vector<std::uint8_t>> a_frames_;
  std::vector<std::vector<std::uint8_t>> b_frames_;
};

TEST_F(MovieEditTest, EditsGiveTheirDurationsAndFrames) {
  for (const EditCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Movies m = Open();
    c.edit(m);
    EXPECT_EQ(GetMovieDuration(m.a), c.duration_a);
    EXPECT_EQ(GetMovieDuration(m.b), c.duration_b);
    for (const Shown& s : c.shown_a) {
      SCOPED_TRACE(s.time);
      std::vector<std::uint8_t> pixels;
      int w = 0, h = 0;
      const bool shown = MovieFrameAt(m.a, s.time, pixels, &w, &h);
      if (s.movie == '-') {
        EXPECT_FALSE(shown);
        // No picture is expected, so there is no reference frame to compare.
        continue;
      }
      ASSERT_TRUE(shown);
      const auto& reference = s.movie == 'A' ? a_frames_ : b_frames_;
      // Comparing inside EXPECT_TRUE makes a failure print the movie and frame number instead of
      // two whole pixel buffers.
      EXPECT_TRUE(pixels == reference[static_cast<std::size_t>(s.frame)]) << s.movie << s.frame;
    }
    Close(m);
  }
}

TEST_F(MovieEditTest, TheFramesOfTheTwoMoviesDiffer) {
  // The cases above tell frames apart only if no two frames are alike.
  for (std::size_t i = 0; i < a_frames_.size(); ++i) {
    for (std::size_t j = 0; j < b_frames_.size(); ++j) EXPECT_NE(a_frames_[i], b_frames_[j]);
    for (std::size_t j = i + 1; j < a_frames_.size(); ++j) EXPECT_NE(a_frames_[i], a_frames_[j]);
  }
}

TEST_F(MovieEditTest, PastesTheCutIntoTheOtherAndUndoesIt) {
  Movies m = Open();
  Select(m.ca, 300, 300);
  CutToScrap(m.ca);
  EXPECT_EQ(GetMovieDuration(m.a), 900);
  ASSERT_EQ(MCPaste(m.cb, nullptr), noErr);
  EXPECT_EQ(GetMovieDuration(m.b), 900);
  // Each controller undoes its own last edit: taking back B's paste leaves A's cut in place until
  // A is undone too.
  MCUndo(m.cb);
  EXPECT_EQ(GetMovieDuration(m.b), 600);
  MCUndo(m.ca);
  EXPECT_EQ(GetMovieDuration(m.a), 1200);
  // The scrap outlives the movies it came from.
  Close(m);
  Movie from_scrap = NewMovieFromScrap(0);
  ASSERT_NE(from_scrap, nullptr);
  EXPECT_EQ(GetMovieDuration(from_scrap), 300);
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(MovieFrameAt(from_scrap, 0, pixels, &w, &h));
  // The scrap holds A's units 300 to 599, so its time 0 is A's frame 5.
  EXPECT_EQ(pixels, a_frames_[5]);
  DisposeMovie(from_scrap);
}

TEST_F(MovieEditTest, RefusesBadArgumentsAndEditsOnlyWhenEnabled) {
  Movies m = Open();
  // In turn: a negative source start, an insertion point past A's end at 1200, and a source start
  // past B's end at 600.
  EXPECT_EQ(InsertMovieSegment(m.b, m.a, -1, 60, 0), paramErr);
  EXPECT_EQ(InsertMovieSegment(m.b, m.a, 0, 60, 5000), paramErr);
  EXPECT_EQ(InsertMovieSegment(m.b, m.a, 700, 60, 0), paramErr);
  EXPECT_EQ(InsertMovieSegment(nullptr, m.a, 0, 60, 0), invalidMovie);
  EXPECT_EQ(DeleteMovieSegment(m.a, 0, -5), paramErr);
  // The refused calls must have changed nothing.
  EXPECT_EQ(GetMovieDuration(m.a), 1200);
  // A source range past the source's end is cut at it.
  EXPECT_EQ(InsertMovieSegment(m.b, m.a, 540, 600, 0), noErr);
  // B has only 60 units left after 540, so A grows by 60 and not by 600.
  EXPECT_EQ(GetMovieDuration(m.a), 1260);
  // With editing off, a valid selection still can't be cut, and a paste reports an error.
  MCEnableEditing(m.ca, 0);
  Select(m.ca, 0, 60);
  EXPECT_EQ(MCCut(m.ca), nullptr);
  EXPECT_NE(MCPaste(m.ca, m.b), noErr);
  EXPECT_EQ(GetMovieDuration(m.a), 1260);
  Close(m);
}

TEST_F(MovieEditTest, LongMoviesKeepExactTimes) {
  // 2,000 copies of A: 40,000 frames, over 66 minutes, an edit list of one segment per copy.
  Movies m = Open();
  Movie big = NewMovie(newMovieActive);
  // Appends each copy at the current end, which gives 2000 * 1200 = 2,400,000 units.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(InsertMovieSegment(m.a, big, 0, 1200, GetMovieDuration(big)), noErr);
  EXPECT_EQ(GetMovieDuration(big), 2'400'000);
  // Exactly 1000 copies lie before 1,200,000, so this removes frame 1 of the next copy, and the
  // same time then shows frame 2. An error of one unit in that direction at the cut would show
  // another frame.
  ASSERT_EQ(DeleteMovieSegment(big, 1'200'000 + 60, 60), noErr);
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(MovieFrameAt(big, 1'200'000 + 60, pixels, &w, &h));
  EXPECT_EQ(pixels, a_frames_[2]);
  DisposeMovie(big);
  Close(m);
}

}  // namespace
