// GWorlds in each pixel format, and movies drawn into them: after every MoviesTask while the movie
// plays on a manual clock the GWorld holds the current frame, ffmpeg's decode of it converted to
// the GWorld's format (at 8 bits the nearest colours of its table); the memory DC reads the same
// pixels. Handles and FixRatio too.
#include "platform/media/gworld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/media/movie_controller.h"
#include "platform/media/tests/movie_test_files.h"

namespace {

using namespace qt;
using movie_test::kHeight;
using movie_test::kWidth;

// One pixel format under test. The format code also picks the call that creates the GWorld, and
// bytes is the size of one pixel.
struct Format {
  const char* name;
  OSType format;  // 0: NewGWorld at 8 bits
  int bytes;
};

// Other tests take BGRA as kFormats[4], so a new entry belongs after it, or those indices have to
// change.
const Format kFormats[] = {
    {"8 bits", 0, 1},
    {"L555", k16LE555PixelFormat, 2},
    {"L565", k16LE565PixelFormat, 2},
    {"24BG", k24BGRPixelFormat, 3},
    {"BGRA", k32BGRAPixelFormat, 4},
};

// A 6 x 6 x 6 colour cube.
CTabHandle CubeTable() {
  CTabHandle table = NewColorTable(216);
  for (int i = 0; i < 216; ++i) {
    // Spreads levels 0 to 5 over 16 bits: 1 gives 13107 and 5 gives 65535. Entry 100 has levels 2,
    // 4 and 4, since 2 * 36 + 4 * 6 + 4 = 100.
    const auto level = [](int v) { return static_cast<std::uint16_t>(v * 51 * 257); };
    (*table)->ctTable[i].rgb = RGBColor{level(i / 36), level((i / 6) % 6), level(i % 6)};
  }
  return table;
}

// The expected bytes of one pixel of ffmpeg's BGRA frame in the format.
std::vector<std::uint8_t> Expected(const Format& f, const std::uint8_t* bgra) {
  const int b = bgra[0], g = bgra[1], r = bgra[2];
  switch (f.format) {
    // Alpha is expected to be 0xFF whatever the decoded frame holds there.
    case k32BGRAPixelFormat: return {bgra[0], bgra[1], bgra[2], 0xFF};
    case k24BGRPixelFormat: return {bgra[0], bgra[1], bgra[2]};
    case k16LE555PixelFormat: {
      // Five bits each, low byte first in memory: red 200, green 100 and blue 50 become 25, 12 and
      // 6, which pack to 0x6586 and are stored as 86 65.
      const int v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    }
    case k16LE565PixelFormat: {
      // Green keeps six bits here, so the same colour becomes 25, 25 and 6 and packs to 0xCB26.
      const int v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    }
    default: {
      // Nearest of the cube: each component to its nearest level.
      const auto near = [](int v) { return (v + 25) / 51; };
      return {static_cast<std::uint8_t>(near(r) * 36 + near(g) * 6 + near(b))};
    }
  }
}

// Opens one movie per test and decodes the same file with ffmpeg for comparison. GWorlds belong to
// the test that makes them, and each test disposes of its own.
class GWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = movie_test::AnimationMovie(false);
    frames_ = movie_test::ReferenceFrames(path_, kWidth, kHeight);
    ASSERT_EQ(frames_.size(), 20u);
    movie_ = movie_test::OpenMovie(path_);
    ASSERT_NE(movie_, nullptr);
  }
  void TearDown() override { DisposeMovie(movie_); }

  GWorldPtr Make(const Format& f, CTabHandle table, int width = kWidth, int height = kHeight) {
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    const Rect bounds{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
    GWorldPtr world = nullptr;
    // The colour table is used only for the 8-bit GWorld; the other formats ignore it.
    const QDErr error = f.format ? QTNewGWorld(&world, f.format, &bounds, nullptr, nullptr, 0)
                                 : NewGWorld(&world, 8, &bounds, table, nullptr, 0);
    EXPECT_EQ(error, noErr);
    return world;
  }

  // Compares the GWorld with frame k, scaled by `zoom`.
  void ExpectFrame(const Format& f, GWorldPtr world, int k, int zoom = 1) {
    // The base address is used only between LockPixels and UnlockPixels.
    PixMapHandle pm = GetGWorldPixMap(world);
    ASSERT_TRUE(LockPixels(pm));
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(pm));
    int wrong = 0;
    for (int y = 0; y < kHeight * zoom; ++y) {
      for (int x = 0; x < kWidth * zoom; ++x) {
        // Dividing by zoom maps a block of GWorld pixels to one source pixel: at zoom 2, columns 4
        // and 5 both compare with column 2.
        const auto want = Expected(f, &frames_[static_cast<std::size_t>(k)][((y / zoom) * kWidth + x / zoom) * 4]);
        // Rows are stepped by rowBytes because padding can make them longer than the pixels they
        // hold.
        const std::uint8_t* got = base + y * (*pm)->rowBytes + x * f.bytes;
        // Mismatches are counted and reported once per frame, which avoids a failure message for
        // every pixel.
        if (std::memcmp(got, want.data(), want.size()) != 0) ++wrong;
      }
    }
    UnlockPixels(pm);
    EXPECT_EQ(wrong, 0) << "frame " << k;
  }

  // As a member it is in place before SetUp opens the movie, and it outlasts TearDown.
  platform::ScopedManualClock clock_;
  std::string path_;
  std::vector<std::vector<std::uint8_t>> frames_;
  Movie movie_ = nullptr;
};

TEST_F(GWorldTest, EachFormatHoldsThePlayingFrameAfterEveryTask) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    CTabHandle table = CubeTable();
    GWorldPtr world = Make(f, table);
    ASSERT_NE(world, nullptr);
    PixMapHandle pm = GetGWorldPixMap(world);
    EXPECT_EQ((*pm)->pixelSize, f.bytes * 8);
    EXPECT_EQ((*pm)->pixelFormat, f.format ? f.format : k8IndexedPixelFormat);
    // Rows are rounded up to a multiple of 4 bytes: 21 bytes of pixels would take 24.
    EXPECT_EQ((*pm)->rowBytes, (kWidth * f.bytes + 3) & ~3);
    EXPECT_NE(GetGWorldDevice(world), nullptr);
    SetMovieGWorld(movie_, world, GetGWorldDevice(world));
    // The formats share one movie, so it is rewound from where the previous format left it.
    SetMovieTimeValue(movie_, 0);
    SetMovieRate(movie_, fixed1);
    for (int step = 0; step < 8; ++step) {
      MoviesTask(movie_, 0);
      // A frame lasts 60 time units. The end of the movie, 1200, would give 20, so the index is
      // held at 19, the last frame.
      const int k = std::min(GetMovieTime(movie_, nullptr) / 60, 19);
      ExpectFrame(f, world, k);
      clock_.Advance(130);
    }
    SetMovieRate(movie_, 0);
    // The memory DC sees the same pixels.
    if (f.format == k32BGRAPixelFormat) {
      const std::uint8_t* p = &frames_[static_cast<std::size_t>(GetMovieTime(movie_, nullptr) / 60)][(5 * kWidth + 7) * 4];
      // A COLORREF has red in its low byte while the frame is stored blue first, so bytes 0 and 2
      // change places.
      EXPECT_EQ(win::GetPixel(GetPortHDC(world), 7, 5), static_cast<win::COLORREF>(p[2] | (p[1] << 8) | (p[0] << 16)));
    }
    // The movie lets go of the GWorld before it is disposed, as the next round uses the movie
    // again.
    SetMovieGWorld(movie_, nullptr, nullptr);
    DisposeGWorld(world);
    DisposeColorTable(table);
  }
}

TEST_F(GWorldTest, AControllerScalesTheMovieToItsBounds) {
  const Format& f = kFormats[4];
  GWorldPtr world = Make(f, nullptr, 2 * kWidth, 2 * kHeight);
  ASSERT_NE(world, nullptr);
  // Has to come before the null SetMovieGWorld below, which picks up whichever port is current.
  SetGWorld(world, GetGWorldDevice(world));
  CGrafPtr current = nullptr;
  GetGWorld(&current, nullptr);
  EXPECT_EQ(current, world);
  SetMovieGWorld(movie_, nullptr, nullptr);  // the current port
  Rect bounds{};
  GetPortBounds(world, &bounds);
  EXPECT_EQ(bounds.right, 2 * kWidth);
  MovieController mc = NewMovieController(movie_, &bounds, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible);
  // 600 units at 600 per second is one second in, and 600 / 60 makes that frame 10.
  TimeRecord to{600, 600, nullptr};
  MCDoAction(mc, mcActionGoToTime, &to);
  MoviesTask(movie_, 0);
  ExpectFrame(f, world, 10, 2);
  DisposeMovieController(mc);
  SetMovieGWorld(movie_, nullptr, nullptr);
  DisposeGWorld(world);
  GetGWorld(&current, nullptr);
  EXPECT_EQ(current, nullptr) << "a disposed GWorld is no longer current";
}

// MoviesTask without a movie services every movie: two movies in two GWorlds both show their
// frames, each at its own time.
TEST_F(GWorldTest, TaskWithoutAMovieServicesEveryMovie) {
  const Format& f = kFormats[4];
  GWorldPtr first = Make(f, nullptr);
  GWorldPtr second = Make(f, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Movie other = movie_test::OpenMovie(path_);
  ASSERT_NE(other, nullptr);
  SetMovieGWorld(movie_, first, GetGWorldDevice(first));
  SetMovieGWorld(other, second, GetGWorldDevice(second));
  // Both movies are stopped, at frames 3 and 12. Different times show that each GWorld gets its
  // own movie's picture.
  SetMovieTimeValue(movie_, 3 * 60);
  SetMovieTimeValue(other, 12 * 60);
  MoviesTask(nullptr, 0);
  EXPECT_EQ(GetMoviesError(), noErr);
  ExpectFrame(f, first, 3);
  ExpectFrame(f, second, 12);
  DisposeMovie(other);
  SetMovieGWorld(movie_, nullptr, nullptr);
  DisposeGWorld(first);
  DisposeGWorld(second);
}

TEST(GWorldErrors, RefusesBadFormatsAndSizes) {
  // A value that is not null, so the check after the first failure shows that the call cleared it.
  GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
  const Rect bounds{0, 0, 10, 10};
  // Bottom equals top, so the height is 0 although the width is 10.
  const Rect empty{0, 0, 0, 10};
  EXPECT_EQ(QTNewGWorld(&world, FourCharCode('Y', 'U', 'V', '2'), &bounds, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(QTNewGWorld(&world, k32BGRAPixelFormat, &empty, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), paramErr) << "8 bits need a colour table";
  EXPECT_EQ(NewGWorld(&world, 12, &bounds, nullptr, nullptr, 0), paramErr);
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_EQ((*GetGWorldPixMap(world))->pixelFormat, k32BGRAPixelFormat);
  DisposeGWorld(world);
  // Looking up a disposed GWorld has to give null, not its old pixel map.
  EXPECT_EQ(GetGWorldPixMap(world), nullptr);
}

TEST(MovieHandles, AllocateResizeLockAndFree) {
  Handle h = NewHandle(86);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 86);
  for (int i = 0; i < 86; ++i) ASSERT_EQ((*h)[i], 0);
  (*h)[85] = 7;
  // Growing keeps the old bytes and zeroes the new ones. The block may move, so the data is
  // reached through *h again afterwards.
  SetHandleSize(h, 200);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ((*h)[85], 7);
  EXPECT_EQ((*h)[199], 0);
  HLock(h);
  EXPECT_TRUE(IsHandleLocked(h));
  // A locked handle refuses even to shrink, and its size stays at 200.
  SetHandleSize(h, 10);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(GetHandleSize(h), 200);
  HUnlock(h);
  DisposeHandle(h);
  EXPECT_EQ(GetHandleSize(h), -1);
  EXPECT_EQ(MemError(), nilHandleErr);
  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  // A size of zero still gives a real handle, which has to be disposed like the others.
  Handle zero = NewHandle(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(GetHandleSize(zero), 0);
  DisposeHandle(zero);
}

TEST(MovieHandles, FixRatioRoundsAndSaturates) {
  struct Case {
    std::int16_t n, d;
    Fixed want;
  };
  // Results are 16.16 fixed point, rounded to nearest: 2/3 is 43690.67 and becomes 0xAAAB, 1/3 is
  // 21845.33 and becomes 0x5555. A zero denominator gives the largest value with the sign of the
  // numerator. -32768 / 1 is exactly the smallest Fixed, so it needs no clamping.
  const Case cases[] = {{320, 1, 320 * fixed1}, {1, 2, 0x8000},     {1, 3, 0x5555},      {2, 3, 0xAAAB},
                        {-1, 2, -0x8000},       {-2, 3, -0xAAAB},   {1, 0, 0x7FFFFFFF},  {-1, 0, -0x7FFFFFFF - 1},
                        {-32768, 1, -0x7FFFFFFF - 1}, {32767, 1, 32767 * fixed1}};
  for (const Case& c : cases) EXPECT_EQ(FixRatio(c.n, c.d), c.want) << c.n << "/" << c.d;
}

}  // namespace
