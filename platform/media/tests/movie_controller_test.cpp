// The controller's events: window messages as events, clicks on the bar's button and slider and on
// the movie (seen by the action filter), and the bar drawn below the movie in its port.
#include "platform/media/movie_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/media/gworld.h"
#include "platform/media/tests/movie_test_files.h"
#include "platform/window/window_messages.h"

namespace {

using namespace qt;

// Filled by Filter in the order the actions arrive. A test must clear it before the clicks it
// checks, as setting up a controller may report actions too.
std::vector<short> g_seen;

// Records each action it is given, then claims only movie clicks, and only if refCon arrived as
// the 1 given at installation.
Boolean Filter(MovieController, short action, void*, long refCon) {
  g_seen.push_back(action);
  return refCon == 1 && action == mcActionMovieClick;
}

ComponentResult ClickAt(MovieController mc, int x, int y);

// Builds the click as a window message and converts it, so the tests cover that path too. The low
// word holds x and the high word y: 4,56 becomes 0x00380004.
EventRecord Click(int x, int y) {
  win::MSG msg{};
  msg.message = win::WM_LBUTTONDOWN;
  msg.lParam = static_cast<win::LPARAM>((y << 16) | x);
  EventRecord e{};
  EXPECT_TRUE(WinEventToMacEvent(&msg, &e));
  return e;
}

ComponentResult ClickAt(MovieController mc, int x, int y) {
  const EventRecord e = Click(x, y);
  return MCIsPlayerEvent(mc, &e);
}

TEST(MovieControllerEvents, WindowMessagesBecomeEvents) {
  struct Case {
    win::UINT message;
    std::uint16_t what;
  };
  // The timer message has no counterpart among the events; it still converts successfully, to a
  // null event.
  const Case cases[] = {{win::WM_LBUTTONDOWN, mouseDown}, {win::WM_LBUTTONUP, mouseUp}, {win::WM_KEYDOWN, keyDown},
                        {win::WM_PAINT, updateEvt},       {0x0113 /* WM_TIMER */, nullEvent}};
  for (const Case& c : cases) {
    win::MSG msg{};
    msg.message = c.message;
    msg.wParam = 0x20;
    msg.lParam = (7 << 16) | 5;
    msg.time = 1234;
    EventRecord e{};
    ASSERT_TRUE(WinEventToMacEvent(&msg, &e));
    EXPECT_EQ(e.what, c.what);
    EXPECT_EQ(e.when, 1234u);
    if (c.what == mouseDown || c.what == mouseUp) {
      EXPECT_EQ(e.where.h, 5);
      EXPECT_EQ(e.where.v, 7);
    }
    if (c.what == keyDown) {
      EXPECT_EQ(e.message, 0x20u);
    }
  }
}

TEST(MovieControllerEvents, TheBarPlaysPausesAndSeeks) {
  // Movie time follows this clock, so playback moves only when the test advances it.
  platform::ScopedManualClock clock;
  Movie movie = movie_test::OpenMovie(movie_test::AnimationMovie(false));
  ASSERT_NE(movie, nullptr);
  const Rect bounds{0, 0, 64, 64};
  GWorldPtr world = nullptr;
  ASSERT_EQ(QTNewGWorld(&world, k32BGRAPixelFormat, &bounds, nullptr, nullptr, 0), noErr);
  SetMovieGWorld(movie, world, GetGWorldDevice(world));
  MovieController mc = NewMovieController(movie, &bounds, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible);
  MCSetActionFilterWithRefCon(mc, Filter, 1);
  Rect box{};
  GetMovieBox(movie, &box);
  EXPECT_EQ(box.bottom, 64) << "a hidden bar leaves the movie all the bounds";
  MCSetVisible(mc, 1);
  EXPECT_EQ(MCGetVisible(mc), 1);
  GetMovieBox(movie, &box);
  // The visible bar takes 16 of the 64 rows, leaving the movie 48.
  EXPECT_EQ(box.bottom, 48);
  g_seen.clear();
  // The bar covers rows 48 to 63, so y 56 is in its middle, and x 4 is on the button left of the
  // slider.
  EXPECT_EQ(ClickAt(mc, 4, 56), 1);
  EXPECT_NE(GetMovieRate(movie), 0) << "the button plays";
  clock.Advance(500);
  EXPECT_EQ(ClickAt(mc, 4, 56), 1);
  EXPECT_EQ(GetMovieRate(movie), 0) << "and pauses";
  // 500 ms at 600 units a second is 300 units.
  EXPECT_EQ(GetMovieTime(movie, nullptr), 300);
  // The slider runs from x 18 to 60: its middle is the movie's middle.
  ClickAt(mc, 39, 56);
  // (39 - 18) / (60 - 18) is one half, and half of the movie's 1200 units is 600.
  EXPECT_EQ(GetMovieTime(movie, nullptr), 600);
  ClickAt(mc, 10, 10);
  // Play and pause both arrive as mcActionPlay, and the slider click adds no entry.
  EXPECT_EQ(g_seen, (std::vector<short>{mcActionPlay, mcActionPlay, mcActionMovieClick}));
  EXPECT_EQ(ClickAt(mc, 100, 10), 0) << "outside the bounds";
  // The bar is drawn in the port below the movie.
  EXPECT_EQ(win::GetPixel(GetPortHDC(world), 30, 62), static_cast<win::COLORREF>(0x00C0C0C0));
  EXPECT_NE(win::GetPixel(GetPortHDC(world), 30, 40), static_cast<win::COLORREF>(0x00C0C0C0));
  // The controller goes before its movie, and the movie is detached from the world before the
  // world is disposed of.
  DisposeMovieController(mc);
  SetMovieGWorld(movie, nullptr, nullptr);
  DisposeGWorld(world);
  DisposeMovie(movie);
}

}  // namespace
