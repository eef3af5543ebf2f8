/*
 * Compares what a test has drawn with a stored PNG image. ReadRgb turns a device context into rows
 * of 0xRRGGBB values, top row first, and MatchesGolden checks them against golden/<name>.png, a
 * path relative to the working directory. A mismatch leaves the drawn image beside the golden one,
 * and setting MARQUEE_UPDATE_GOLDEN rewrites the golden image instead of comparing. The PNG
 * helpers report failure as false, with libpng's errors arriving through setjmp.
 */
#include "platform/gdi/tests/gdi_test_util.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/gdi/drawing.h"

namespace gdi_test {
namespace {

// Lets File close the stream on every return, including the one after a libpng error, which jumps
// back into the same function.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgb, int width, int height) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures, as info is also null when png is. The destroy call accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Allocated before setjmp, so an error jump neither skips its destructor nor finds it resized.
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb[static_cast<std::size_t>(y) * width + x];
      // The cast keeps the low 8 bits, so 0x123456 is written as 0x12, 0x34, 0x56.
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

// On false the outputs may already be partly filled, so the result has to be tested before they
// are used.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* rgb, int* width, int* height) {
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
  // Makes the channel count and bit depth below describe the rows after palette expansion and
  // alpha removal. Grey and 16-bit images still fail that check, since neither is converted.
  png_read_update_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  row.resize(static_cast<std::size_t>(*width) * 3);
  rgb->assign(static_cast<std::size_t>(*width) * *height, 0);
  for (int y = 0; y < *height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < *width; ++x) {
      (*rgb)[static_cast<std::size_t>(y) * *width + x] =
          (static_cast<std::uint32_t>(row[3 * x]) << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint32_t> ReadRgb(win::HDC dc, int width, int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const win::COLORREF c = win::GetPixel(dc, x, y);
      // A COLORREF has red in its low byte, so red and blue change places: 0x563412 becomes
      // 0x123456.
      out[static_cast<std::size_t>(y) * width + x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
  return out;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<std::uint32_t>& rgb, int width,
                                         int height) {
  const std::string path = "golden/" + name + ".png";
  // Any value counts, even an empty one, and the test then passes without a comparison.
  if (std::getenv("MARQUEE_UPDATE_GOLDEN")) {
    if (!WritePng(path, rgb, width, height)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::vector<std::uint32_t> golden;
  int w = 0, h = 0;
  const bool read = ReadPng(path, &golden, &w, &h);
  if (read && w == width && h == height && golden == rgb) return ::testing::AssertionSuccess();
  const std::string actual = "golden/" + name + ".actual.png";
  // Written before the read result is looked at, so a missing golden image also leaves a picture
  // to inspect.
  WritePng(actual, rgb, width, height);
  if (!read) return ::testing::AssertionFailure() << "no golden image " << path << "; the image is in " << actual;
  // Stays -1 when the sizes differ, as an index would then mean different places in the two
  // images.
  int first = -1;
  if (w == width && h == height) {
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      if (rgb[i] != golden[i]) {
        first = static_cast<int>(i);
        break;
      }
    }
  }
  auto failure = ::testing::AssertionFailure() << name << " differs from its golden image; the image is in " << actual;
  // The index goes back to x and y by the row width: 2030 in an image 200 wide is 30, 10.
  if (first >= 0) failure << " (first at " << first % width << ", " << first / width << ")";
  return failure;
}

}  // namespace gdi_test
