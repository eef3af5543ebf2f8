// What the button and static tests share: a parent window that records what its controls tell
// it, the pump, clicks at client points of a control, and golden images of windows.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/button_messages.h"
#include "platform/controls/control_classes.h"
#include "platform/gdi/drawing.h"
#include "platform/window/desktop_input.h"
#include "platform/window/device_context.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
  bool operator==(const Image&) const = default;
};

inline bool WritePng(const std::string& path, const Image& image) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t c = image.rgb[static_cast<std::size_t>(y) * image.width + x];
      row[3 * x] = static_cast<png_byte>(c >> 16);
      row[3 * x + 1] = static_cast<png_byte>(c >> 8);
      row[3 * x + 2] = static_cast<png_byte>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

inline bool ReadPng(const std::string& path, Image* image) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_set_strip_alpha(png);
  png_set_expand(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  row.resize(static_cast<std::size_t>(image->width) * 3);
  image->rgb.assign(static_cast<std::size_t>(image->width) * image->height, 0);
  for (int y = 0; y < image->height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < image->width; ++x) {
      image->rgb[static_cast<std::size_t>(y) * image->width + x] =
          (static_cast<std::uint32_t>(row[3 * x]) << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Compares with golden/<name>.png; a different image is written beside it as
// golden/<name>.actual.png. With MARQUEE_UPDATE_GOLDEN set the golden image is written instead.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const Image& image) {
  const std::string path = "golden/" + name + ".png";
  if (std::getenv("MARQUEE_UPDATE_GOLDEN")) {
    if (!WritePng(path, image)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  Image golden;
  const bool read = ReadPng(path, &golden);
  if (read && golden == image) return ::testing::AssertionSuccess();
  const std::string actual = "golden/" + name + ".actual.png";
  WritePng(actual, image);
  return ::testing::AssertionFailure() << name << (read ? " differs from its golden image" : " has no golden image")
                                       << "; the image is in " << actual;
}

// The window's whole rectangle as drawn.
inline Image ReadWindow(win::HWND window) {
  win::RECT r{};
  win::GetWindowRect(window, &r);
  win::HDC dc = win::GetWindowDC(window);
  Image image{r.right - r.left, r.bottom - r.top, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const win::COLORREF c = win::GetPixel(dc, x, y);
      image.rgb.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  win::ReleaseDC(window, dc);
  return image;
}

class ControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterControlClasses());
    parent_ = Make("P", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 320, 240);
    Pump();
    rec().Take();
  }

  win::HWND Control(const char* window_class, const char* name, win::DWORD style, const char* text = "OK",
                    int x = 10, int y = 10, int width = 80, int height = 24, int id = 100) {
    win::HWND hwnd = win::CreateWindowEx(0, window_class, text, win::WS_CHILD | win::WS_VISIBLE | style, x, y, width,
                                         height, parent_, reinterpret_cast<win::HMENU>(static_cast<std::intptr_t>(id)),
                                         nullptr, nullptr);
    if (hwnd) rec().Name(hwnd, name);
    return hwnd;
  }

  static void Pump() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  }

  // The cursor moved to the control's client point, then the left button pressed or let go.
  static void MoveTo(win::HWND hwnd, int x, int y) {
    win::POINT p{x, y};
    win::ClientToScreen(hwnd, &p);
    InjectDesktopMouseMove(p.x, p.y);
    Pump();
  }
  static void Press(bool down) {
    InjectDesktopMouseButton(MouseButton::kLeft, down);
    Pump();
  }
  static void ClickAt(win::HWND hwnd, int x = 5, int y = 5) {
    MoveTo(hwnd, x, y);
    Press(true);
    Press(false);
  }

  // The parent's WM_COMMAND records, and a notification as the parent gets it.
  static std::vector<Recorded> Commands() { return Only(rec().Take(), {win::WM_COMMAND}); }
  static Expected Note(const char* control, win::WORD code, int id = 100) {
    return {"P", win::WM_COMMAND, kSent, static_cast<long long>(win::MAKEWPARAM(id, code)), W(control)};
  }

  win::HWND parent_ = nullptr;
};

}  // namespace platform::testing
