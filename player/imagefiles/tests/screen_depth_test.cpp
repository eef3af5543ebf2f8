/*
 * Runs ProbeScreenDepth on headless desktops of chosen colour depths. Each test ends by putting
 * the default desktop back, because the desktop outlives the test that changed it.
 */
#include "player/imagefiles/screen_depth.h"

#include <gtest/gtest.h>

#include "platform/gdi/drawing.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/device_context.h"
#include "platform/window/headless_desktop.h"

namespace {

TEST(ScreenDepth, TheProbeTellsTheDesktopsDepthsApart) {
  for (int bits : {32, 24, 16, 15, 8}) {
    platform::headless::ResetDesktop(320, 240, bits);
    EXPECT_EQ(ProbeScreenDepth(), bits) << bits;
  }
  platform::headless::ResetDesktop();
}

TEST(ScreenDepth, TheProbeLeavesNoMarkOnTheScreen) {
  platform::headless::ResetDesktop(320, 240, 16);
  EXPECT_EQ(ProbeScreenDepth(), 16);
  win::HDC screen = win::GetDC(nullptr);
  // Pixel (0, 0) must still show the background colour once the probe has returned.
  EXPECT_EQ(win::GetPixel(screen, 0, 0), win::GetSysColor(win::COLOR_BACKGROUND));
  win::ReleaseDC(nullptr, screen);
  platform::headless::ResetDesktop();
}

}  // namespace
