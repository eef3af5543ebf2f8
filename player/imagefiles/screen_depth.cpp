#include "player/imagefiles/screen_depth.h"

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/window/device_context.h"

std::int32_t ProbeScreenDepth() {
  // Any DC answers the screen's capabilities; a memory DC does without the screen's picture.
  win::HDC probe = win::CreateCompatibleDC(nullptr);
  if (probe == nullptr) return 8;
  std::int32_t depth = win::GetDeviceCaps(probe, win::PLANES) * win::GetDeviceCaps(probe, win::BITSPIXEL);
  win::DeleteDC(probe);
  if (depth != 16) return depth;
  // A 5-5-5 screen keeps five bits of green: green 4 falls away, a 5-6-5 one keeps it.
  win::HDC screen = win::GetDC(nullptr);
  if (screen == nullptr) return 8;
  const win::COLORREF kept = win::GetPixel(screen, 0, 0);
  win::SetPixel(screen, 0, 0, 0x000400);
  if (win::GetPixel(screen, 0, 0) == 0) depth = 15;
  win::SetPixel(screen, 0, 0, kept);
  win::ReleaseDC(nullptr, screen);
  return depth;
}
