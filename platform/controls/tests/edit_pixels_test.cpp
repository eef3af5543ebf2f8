// Edits as they are drawn, against golden images in the GUI font (no antialiasing, so the images
// match exactly): a single-line and a multi-line control with a selection and the focus, and pixel
// probes of the highlight, the caret and the read-only colours.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/controls/edit_messages.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/activation.h"
#include "platform/window/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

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

bool WritePng(const std::string& path, const Image& image) {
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

bool ReadPng(const std::string& path, Image* image) {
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
::testing::AssertionResult MatchesGolden(const std::string& name, const Image& image) {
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

Image Read(HDC dc, int width, int height) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      image.rgb.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  return image;
}

class EditPixels : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterEditClass());
    parent_ = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  HWND MakeEdit(DWORD style, const char* text, int width, int height, DWORD ex_style = WS_EX_CLIENTEDGE) {
    HWND edit = CreateWindowEx(ex_style, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                               nullptr, nullptr, nullptr);
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return edit;
  }

  ScopedManualClock clock_;
  HWND parent_ = nullptr;
};

TEST_F(EditPixels, SingleAndMultiLineWithASelection) {
  struct Case {
    const char* golden;
    DWORD style;
    const char* text;
    int width, height;
    long start, end;
  } cases[] = {
      {"edit_single_selection", ES_AUTOHSCROLL, "Hello, world", 140, 24, 7, 12},
      {"edit_multi_selection", ES_MULTILINE, "First line\r\nsecond\tline\r\nthird", 160, 64, 6, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    HWND edit = MakeEdit(c.style, c.text, c.width, c.height);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    Pump();
    RECT window{};
    GetWindowRect(edit, &window);
    HDC dc = GetWindowDC(edit);
    const Image image = Read(dc, window.right - window.left, window.bottom - window.top);
    ReleaseDC(edit, dc);
    EXPECT_TRUE(MatchesGolden(c.golden, image));
    DestroyWindow(edit);
  }
}

TEST_F(EditPixels, HighlightCaretAndReadOnlyColours) {
  HWND edit = MakeEdit(ES_AUTOHSCROLL, "WWWW", 100, 24, 0);
  auto pixel = [&](int x, int y) {
    Pump();
    HDC dc = GetDC(edit);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(edit, dc);
    return c;
  };
  // Without the focus neither selection nor caret shows.
  SendMessage(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(pixel(90, 5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_WINDOW));
  SetFocus(edit);
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_HIGHLIGHT));
  SendMessage(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(pixel(1, 5), RGB(0, 0, 0));  // the caret, inverted white
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_WINDOW));
  // ES_NOHIDESEL keeps the selection without the focus.
  SetWindowLong(edit, GWL_STYLE, GetWindowLong(edit, GWL_STYLE) | ES_NOHIDESEL);
  SendMessage(edit, EM_SETSEL, 0, -1);
  SetFocus(parent_);
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_HIGHLIGHT));
  // Read-only and disabled controls take the static colours.
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  InvalidateRect(edit, nullptr, TRUE);
  EXPECT_EQ(pixel(90, 5), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
}  // namespace platform::testing
