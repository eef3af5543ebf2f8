// The movie library's start and end, the files it opens (each container it takes, made by the
// ffmpeg program) and refuses, the queries on a movie, and its time base on a manual clock.
#include "platform/media/movie_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/base/clock.h"
#include "platform/media/movie_controller.h"
#include "platform/media/movie_model.h"
#include "platform/media/tests/movie_test_files.h"

namespace {

using namespace qt;
using movie_test::OpenMovie;

// Drives the movie library through its C-style calls and compares the answers with values known
// beforehand. The files come from movie_test::Made, which runs ffmpeg once per name and afterwards
// returns the same path. OpenMovie goes from path to FSSpec, to file number, to movie, and a
// MoviePtr then owns the movie until its test ends. Times are in movie units of 600 a second, so
// one frame at 10 fps lasts 60 units, and the time base tests move time by hand on a manual clock.
struct MovieCloser {
  // unique_ptr calls its deleter only for a non-null pointer, so an open that failed does not
  // reach DisposeMovie, where null sets invalidMovie.
  void operator()(MovieRecord* m) const { DisposeMovie(m); }
};
using MoviePtr = std::unique_ptr<MovieRecord, MovieCloser>;

// InitializeQTML has to come before EnterMovies, and ending the library undoes both steps, so the
// last two calls start it afresh. They also leave it started for tests that run later in the same
// process, which make no start calls of their own.
TEST(MovieEngineStart, StartsAndEndsWithoutAVREngine) {
  EXPECT_EQ(InitializeQTML(0), noErr);
  EXPECT_EQ(EnterMovies(), noErr);
  EXPECT_NE(InitializeQTVR(), noErr);
  ExitMovies();
  TerminateQTML();
  EXPECT_NE(EnterMovies(), noErr);  // not without the first step
  EXPECT_EQ(InitializeQTML(0), noErr);
  EXPECT_EQ(EnterMovies(), noErr);
}

struct Container {
  const char* name;
  const char* arguments;
  int width;
  int height;
  bool sound;
  TimeValue duration;  // 0: only checked to be close to `seconds`; -1: the demuxer's guess, only positive
  double seconds;
};

// Exact durations follow from frames and rate: 20 frames at 10 fps last 2 s, or 1200 units, and 10
// frames last 600.
const Container kContainers[] = {
    {"qtrle.mov", "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 20 -c:v qtrle", 64, 48, false, 1200, 2.0},
    {"sound.mov",
     "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=sample_rate=44100:duration=2 -frames:v 20 -c:v qtrle "
     "-c:a pcm_s16le",
     64, 48, true, 1200, 2.0},
    {"mpeg4.mp4", "-f lavfi -i testsrc=size=32x24:rate=10 -frames:v 10 -c:v mpeg4", 32, 24, false, 600, 1.0},
    {"mjpeg.avi", "-f lavfi -i testsrc=size=32x24:rate=25 -frames:v 25 -c:v mjpeg", 32, 24, false, 0, 1.0},
    {"ntsc.dv",
     "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 -t 0.5 -target ntsc-dv", 720,
     480, true, 0, 0.47},
    {"mpeg1.mpg", "-f lavfi -i testsrc=size=32x24:rate=25 -frames:v 25 -c:v mpeg1video -f mpeg", 32, 24, false, -1, 1.0},
};

TEST(MovieEngineFiles, OpensEveryContainerItTakes) {
  // A failed ASSERT leaves the whole test, so containers after that one are not tried; the trace
  // names the one being opened.
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    OSErr error = noErr;
    MoviePtr movie(OpenMovie(movie_test::Made(c.name, c.arguments), &error));
    ASSERT_EQ(error, noErr);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(GetMoviesError(), noErr);
    EXPECT_EQ(GetMovieTimeScale(movie.get()), 600);
    EXPECT_EQ(GetMoviePreferredRate(movie.get()), fixed1);
    if (c.duration < 0) {
      EXPECT_GT(GetMovieDuration(movie.get()), 0);
    } else if (c.duration) {
      EXPECT_EQ(GetMovieDuration(movie.get()), c.duration);
    } else {
      // The margin of 30 units is 50 ms. For ntsc.dv, 0.47 s gives 282, so 252 to 312 passes,
      // which leaves room for a length cut to whole frames.
      EXPECT_NEAR(GetMovieDuration(movie.get()), c.seconds * 600, 30);
    }
    // Indexes count from 1 among the matching tracks, and the flags say whether the third argument
    // is a media type or a characteristic.
    Track video = GetMovieIndTrackType(movie.get(), 1, VideoMediaType, movieTrackMediaType | movieTrackEnabledOnly);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(GetMovieIndTrackType(movie.get(), 1, kCharacteristicCanSendVideo,
                                   movieTrackCharacteristic | movieTrackEnabledOnly),
              video);
    // Leaving out the enabled-only flag means that a disabled extra video track would be found
    // too.
    EXPECT_EQ(GetMovieIndTrackType(movie.get(), 2, VideoMediaType, movieTrackMediaType), nullptr);
    Track sound = GetMovieIndTrackType(movie.get(), 1, SoundMediaType, movieTrackMediaType | movieTrackEnabledOnly);
    EXPECT_EQ(sound != nullptr, c.sound);
    EXPECT_EQ(GetMovieIndTrackType(movie.get(), 2, kCharacteristicCanSendVideo, movieTrackCharacteristic), nullptr)
        << "a sound track sends no video";
    Fixed w = 0, h = 0;
    GetTrackDimensions(video, &w, &h);
    // Dimensions are 16.16 fixed point: 64 pixels come back as 64 * 65536 = 4194304.
    EXPECT_EQ(w, c.width * fixed1);
    EXPECT_EQ(h, c.height * fixed1);
    EXPECT_EQ(GetMovieTrackCount(movie.get()), c.sound ? 2 : 1);
  }
}

TEST(MovieEngineFiles, AnswersTheDocumentedErrors) {
  const std::string missing = movie_test::Scratch().PathOf("missing.mov");
  FSSpec spec{};
  OSErr error = noErr;
  // The spec is used further even after fnfErr, so that OpenMovieFile has to report the missing
  // file by itself.
  movie_test::MakeSpec(missing, &spec, &error);
  EXPECT_EQ(error, fnfErr);
  std::int16_t file = 0;
  EXPECT_EQ(OpenMovieFile(&spec, &file, fsRdPerm), fnfErr);
  EXPECT_EQ(GetMoviesError(), fnfErr);

  // Not movies: text, a sound file of a container the library does not take, a folder.
  const std::string text = movie_test::Scratch().PathOf("notes.mov");
  // The name ends in .mov but the content is text, so the name alone must not be enough. The
  // temporary stream closes at the end of the statement, which writes the text out before the
  // open.
  std::ofstream(movie_test::HostOf(text)) << "these are not the frames you are looking for\n";
  const std::string wave = movie_test::Made("tone.wav", "-f lavfi -i sine=duration=0.2 -c:a pcm_s16le");
  for (const std::string& path : {text, wave, movie_test::Scratch().Path()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenMovie(path, &error), nullptr);
    EXPECT_EQ(error, noMovieFound);
    EXPECT_EQ(GetMoviesError(), noMovieFound);
  }

  // A codec that no decoder reads: an MPEG-4 AVI with its codec tags renamed.
  const std::string made = movie_test::Made("tagged.avi", "-f lavfi -i testsrc=size=32x24:rate=10 -frames:v 4 -c:v mpeg4");
  std::vector<std::uint8_t> bytes = movie_test::ReadAll(movie_test::HostOf(made));
  int renamed = 0;
  // Comparing i + 4 with the size avoids the unsigned wrap that size() - 4 would give for a file
  // under four bytes. The new tag is as long as the old one, so the sizes and offsets in the AVI
  // still hold.
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::equal(bytes.begin() + i, bytes.begin() + i + 4, "FMP4")) {
      std::copy_n("QZQZ", 4, bytes.begin() + i);
      ++renamed;
    }
  }
  // With nothing renamed the file would still be an ordinary MPEG-4 AVI, and the codecErr check
  // would prove nothing.
  ASSERT_GT(renamed, 0);
  const std::string unknown = movie_test::Scratch().PathOf("unknown.avi");
  std::ofstream(movie_test::HostOf(unknown), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(OpenMovie(unknown, &error), nullptr);
  // The container is recognised but its video has no decoder, hence codecErr and not the
  // noMovieFound of the files above.
  EXPECT_EQ(error, codecErr);
  EXPECT_EQ(GetMoviesError(), codecErr);

  // Bad arguments and handles.
  EXPECT_EQ(OpenMovieFile(nullptr, &file, fsRdPerm), paramErr);
  EXPECT_EQ(NewMovieFromFile(nullptr, 1, nullptr, nullptr, 0, nullptr), paramErr);
  Movie m = nullptr;
  EXPECT_EQ(NewMovieFromFile(&m, 9999, nullptr, nullptr, 0, nullptr), paramErr);
  EXPECT_EQ(CloseMovieFile(9999), paramErr);
  // The handle points at a mere int, so the library has to reject it without reading movie fields
  // through it. The duration of 0 is also what an empty movie gives; GetMoviesError tells the two
  // apart.
  int not_a_movie = 0;
  EXPECT_EQ(GetMovieDuration(reinterpret_cast<Movie>(&not_a_movie)), 0);
  EXPECT_EQ(GetMoviesError(), invalidMovie);
  DisposeMovie(nullptr);
  EXPECT_EQ(GetMoviesError(), invalidMovie);
}

TEST(MovieEngineFiles, AnEmptyMovieHasNoTracks) {
  MoviePtr movie(NewMovie(newMovieActive));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(GetMovieDuration(movie.get()), 0);
  EXPECT_EQ(GetMovieTrackCount(movie.get()), 0);
  EXPECT_EQ(GetMovieIndTrackType(movie.get(), 1, VideoMediaType, movieTrackMediaType), nullptr);
  EXPECT_EQ(GetMovieTime(movie.get(), nullptr), 0);
}

// Opens the silent animation movie, 20 frames of 60 units or 1200 in all, for each test. The fatal
// check in SetUp keeps a test body from running on a null movie.
class MovieTimeBase : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_.reset(OpenMovie(movie_test::AnimationMovie(false)));
    ASSERT_NE(movie_, nullptr);
  }
  TimeValue Now() { return GetMovieTime(movie_.get(), nullptr); }

  // Declared before movie_, so the manual clock is in place before the movie opens and outlives
  // its disposal.
  platform::ScopedManualClock clock_;
  MoviePtr movie_;
};

TEST_F(MovieTimeBase, RunsAtItsRateAndStopsAtTheEnds) {
  EXPECT_EQ(Now(), 0);
  SetMovieRate(movie_.get(), fixed1);
  // 500 ms at normal speed is 500 * 600 / 1000 = 300 units; 250 ms at double rate then add another
  // 300.
  clock_.Advance(500);
  EXPECT_EQ(Now(), 300);
  SetMovieRate(movie_.get(), 2 * fixed1);
  clock_.Advance(250);
  EXPECT_EQ(Now(), 600);
  SetMovieRate(movie_.get(), 0);
  clock_.Advance(1000);
  EXPECT_EQ(Now(), 600);
  SetMovieRate(movie_.get(), fixed1);
  // 5000 ms would add 3000 units, but the time is held at the end, 1200.
  clock_.Advance(5000);
  EXPECT_EQ(Now(), 1200);
  EXPECT_EQ(GetMovieRate(movie_.get()), 0) << "a play that reaches the end stops";
  SetMovieRate(movie_.get(), -fixed1);
  clock_.Advance(1000);
  EXPECT_EQ(Now(), 600);
  // Going back 1800 units from 600 would give -1200; the time is held at 0 and the rate drops to
  // 0, as at the other end.
  clock_.Advance(3000);
  EXPECT_EQ(Now(), 0);
  EXPECT_EQ(GetMovieRate(movie_.get()), 0);
  SetMovieTimeValue(movie_.get(), 5000);
  EXPECT_EQ(Now(), 1200) << "times are kept within the movie";
  TimeRecord record{};
  GetMovieTime(movie_.get(), &record);
  EXPECT_EQ(record.value, 1200);
  EXPECT_EQ(record.scale, 600);
}

TEST_F(MovieTimeBase, LoopsAndPlaysTheSelection) {
  SetMovieLooping(movie_.get(), true);
  SetMovieRate(movie_.get(), fixed1);
  // 2500 ms are 1500 units: one whole loop of 1200 and 300 more.
  clock_.Advance(2500);
  EXPECT_EQ(Now(), 300);
  // Many hours of looping on: the 64-bit arithmetic keeps the time exact.
  clock_.Advance(10ull * 3600 * 1000);
  // Ten hours are 21,600,000 units, exactly 18,000 loops, so the time lands on the same 300.
  EXPECT_EQ(Now(), 300);
  SetMovieRate(movie_.get(), 0);
  // The selection is given as start and length, so it covers 600 to 900. The movie stands at 300,
  // outside it, and is therefore moved to its start before playing.
  SetMovieSelection(movie_.get(), 600, 300);
  SetMoviePlaySelection(movie_.get(), true);
  SetMovieTimeValue(movie_.get(), 600);
  SetMovieRate(movie_.get(), fixed1);
  clock_.Advance(750);  // 450 units: past the selection's end once
  // 600 + 450 = 1050, and one selection length of 300 taken off gives 750.
  EXPECT_EQ(Now(), 750);
  SetMovieLooping(movie_.get(), false);
  clock_.Advance(1000);
  EXPECT_EQ(Now(), 900) << "without looping a selection play stops at its end";
  EXPECT_EQ(GetMovieRate(movie_.get()), 0);
}

// Actions take one untyped pointer. GoToTime and the getters work on the variable it points to,
// while Step, Play and the setters carry their number in the pointer value itself.
TEST_F(MovieTimeBase, TheControllerPlaysStepsAndKeepsItsSettings) {
  const Rect bounds{0, 0, 48, 64};
  MovieController mc = NewMovieController(movie_.get(), &bounds, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible);
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(MCGetVisible(mc), 0);
  std::int16_t volume = 0;
  MCDoAction(mc, mcActionGetVolume, &volume);
  EXPECT_EQ(volume, 0x100);
  TimeRecord to{900, 600, nullptr};
  MCDoAction(mc, mcActionGoToTime, &to);
  EXPECT_EQ(Now(), 900);
  MCDoAction(mc, mcActionStep, reinterpret_cast<void*>(static_cast<std::intptr_t>(3)));
  EXPECT_EQ(Now(), 1080) << "three frames of 60 units";
  MCDoAction(mc, mcActionStep, reinterpret_cast<void*>(static_cast<std::intptr_t>(-2)));
  EXPECT_EQ(Now(), 960);
  // 1500 at a scale of 1000 is 1.5 s, or 900 of the movie's units.
  TimeRecord ms{1500, 1000, nullptr};
  MCDoAction(mc, mcActionGoToTime, &ms);
  EXPECT_EQ(Now(), 900) << "other time scales convert";
  MCDoAction(mc, mcActionPlay, reinterpret_cast<void*>(static_cast<std::intptr_t>(fixed1)));
  clock_.Advance(500);
  EXPECT_EQ(Now(), 1200);
  // Playing on from the end starts again at the beginning.
  MCDoAction(mc, mcActionPlay, reinterpret_cast<void*>(static_cast<std::intptr_t>(fixed1)));
  clock_.Advance(100);
  EXPECT_EQ(Now(), 60);
  // A null parameter reads as rate 0 and so stops the play.
  MCDoAction(mc, mcActionPlay, nullptr);
  Boolean looping = 1;
  MCDoAction(mc, mcActionSetLooping, reinterpret_cast<void*>(static_cast<std::intptr_t>(1)));
  MCDoAction(mc, mcActionGetLooping, &looping);
  EXPECT_EQ(looping, 1);
  long flags = 0;
  MCDoAction(mc, mcActionSetFlags, reinterpret_cast<void*>(static_cast<std::intptr_t>(mcFlagsUseWindowPalette)));
  MCDoAction(mc, mcActionGetFlags, &flags);
  EXPECT_EQ(flags, mcFlagsUseWindowPalette);
  // The controller goes while its movie still exists; movie_ disposes of the movie afterwards.
  DisposeMovieController(mc);
}

TEST(MovieEngineFrames, ShowsTheFramesFfmpegDecodes) {
  const std::string path = movie_test::AnimationMovie(true);
  MoviePtr movie(OpenMovie(path));
  ASSERT_NE(movie, nullptr);
  const auto reference = movie_test::ReferenceFrames(path, movie_test::kWidth, movie_test::kHeight);
  ASSERT_EQ(reference.size(), 20u);
  // Forward, backward and skipping about: each time shows the frame that covers it.
  for (TimeValue t : {0, 59, 60, 600, 1199, 300, 0, 1140, 61}) {
    SCOPED_TRACE(t);
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(MovieFrameAt(movie.get(), t, pixels, &w, &h));
    EXPECT_EQ(w, movie_test::kWidth);
    EXPECT_EQ(h, movie_test::kHeight);
    EXPECT_EQ(pixels, reference[static_cast<std::size_t>(t / 60)]);
  }
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0;
  // The end is exclusive: 1200 / 60 would be frame 20, and the last one is 19.
  EXPECT_FALSE(MovieFrameAt(movie.get(), 1200, pixels, &w, &h)) << "nothing past the end";
}

}  // namespace
