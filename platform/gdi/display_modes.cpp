/*
 * Holds the process-wide screen mode and answers the two Win32 display-mode calls from it or from
 * an installed back-end. One mutex guards the current and registry modes, while the back-end
 * pointer is atomic and read without that mutex. Back-end methods are called with the mutex free,
 * so a back-end can call SetCurrentScreenMode from inside ChangeMode.
 */
#include "platform/gdi/display_modes.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace platform::gdi {
namespace {

struct Screen {
  std::mutex lock;
  DisplayMode format{1024, 768, 32, 60};
  DisplayMode registry{1024, 768, 32, 60};
  std::atomic<DisplayModeBackend*> backend{nullptr};
};

// Allocated once and not destroyed, so calls made during static destruction still find it.
Screen& TheScreen() {
  static Screen* screen = new Screen;
  return *screen;
}

void Fill(const DisplayMode& m, win::DEVMODE* out) {
  std::memset(out, 0, sizeof *out);
  out->dmSize = sizeof *out;
  out->dmFields = win::DM_BITSPERPEL | win::DM_PELSWIDTH | win::DM_PELSHEIGHT | win::DM_DISPLAYFREQUENCY;
  out->dmBitsPerPel = static_cast<win::DWORD>(m.bits_per_pixel);
  out->dmPelsWidth = static_cast<win::DWORD>(m.width);
  out->dmPelsHeight = static_cast<win::DWORD>(m.height);
  out->dmDisplayFrequency = static_cast<win::DWORD>(m.frequency);
}

// Frequency is left out of the comparison: without a back-end, asking for the current size and
// depth at 75 Hz succeeds on a 60 Hz screen.
bool SameMode(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.bits_per_pixel == b.bits_per_pixel;
}

}  // namespace

DisplayMode ScreenFormat() {
  Screen& s = TheScreen();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.format;
}

void SetScreenFormat(int width, int height, int bits_per_pixel) {
  Screen& s = TheScreen();
  std::lock_guard<std::mutex> guard(s.lock);
  s.format = {width, height, bits_per_pixel, 60};
  s.registry = s.format;
}

// The registry mode stays as it was, so a temporary switch does not change what
// ENUM_REGISTRY_SETTINGS reports.
void SetCurrentScreenMode(const DisplayMode& mode) {
  Screen& s = TheScreen();
  std::lock_guard<std::mutex> guard(s.lock);
  s.format = mode;
}

void SetDisplayModeBackend(DisplayModeBackend* backend) { TheScreen().backend.store(backend); }

}  // namespace platform::gdi

namespace win {

BOOL EnumDisplaySettingsA(const CHAR*, DWORD number, DEVMODE* mode) {
  using namespace platform::gdi;
  if (!mode) return FALSE;
  Screen& s = TheScreen();
  DisplayMode m;
  if (number == ENUM_CURRENT_SETTINGS || number == ENUM_REGISTRY_SETTINGS) {
    std::lock_guard<std::mutex> guard(s.lock);
    m = number == ENUM_CURRENT_SETTINGS ? s.format : s.registry;
  } else if (DisplayModeBackend* backend = s.backend.load()) {
    if (!backend->GetMode(number, &m)) return FALSE;
  } else {
    // The single mode is number 0; failing for 1 ends a caller's counting loop.
    if (number != 0) return FALSE;
    // ScreenFormat takes the mutex itself, which is why the guard above is confined to its own
    // branch; the mutex is not recursive.
    m = ScreenFormat();
  }
  Fill(m, mode);
  return TRUE;
}

LONG ChangeDisplaySettingsA(const DEVMODE* mode, DWORD flags) {
  using namespace platform::gdi;
  Screen& s = TheScreen();
  DisplayModeBackend* backend = s.backend.load();
  if (!mode) {
    if (backend) return backend->ChangeMode(nullptr, flags);
    return DISP_CHANGE_SUCCESSFUL;
  }
  // Starts from the current mode so that fields not named in dmFields keep their present values:
  // with only DM_BITSPERPEL set to 16, a 1024 x 768 screen asks for 1024 x 768 at 16 bits.
  DisplayMode wanted = ScreenFormat();
  if (mode->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(mode->dmPelsWidth);
  if (mode->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(mode->dmPelsHeight);
  if (mode->dmFields & DM_BITSPERPEL) wanted.bits_per_pixel = static_cast<int>(mode->dmBitsPerPel);
  if (mode->dmFields & DM_DISPLAYFREQUENCY) wanted.frequency = static_cast<int>(mode->dmDisplayFrequency);
  if (backend) return backend->ChangeMode(&wanted, flags);
  return SameMode(wanted, ScreenFormat()) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}

}  // namespace win
