// Pictures of windows for the tests: 24-bit PNG files read and written with libpng, and the
// comparison with a golden image (golden/<name>.png, relative to the test's folder).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

// Lets every return path of the PNG functions close the file, including the one taken after a
// libpng error.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Pixel (x, y) is rgb[y * width + x], so rgb must hold width * height values. Equality includes
// the size: a 2 by 3 and a 3 by 2 image with the same pixels differ.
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
  // info is null when either structure could not be made, so one check covers both. The destroy
  // call accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Made before setjmp, so that the jump libpng takes on an error cannot skip its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
  // libpng reports errors by jumping back here with a nonzero value. This must come before the
  // calls below, since any of them may fail that way.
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
      // PNG wants the bytes in the order red, green, blue: 0x123456 is stored as 12, 34, 56.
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

// A false answer can leave *image partly filled, because the size and pixels are set while
// reading; use it only after true.
inline bool ReadPng(const std::string& path, Image* image) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Declared before setjmp for the sake of its destructor, but sized only once the width is known.
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Alpha is dropped, and palettes and low bit depths are expanded to 8 bits per channel. The
  // update call below makes the channel count and depth describe the converted rows. Greyscale and
  // 16-bit images still do not fit and are refused.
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
  // Only the variable's presence counts, so even a value of 0 causes the golden image to be
  // overwritten and the comparison skipped.
  if (std::getenv("MARQUEE_UPDATE_GOLDEN")) {
    if (!WritePng(path, image)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  Image golden;
  const bool read = ReadPng(path, &golden);
  // The comparison is exact, with no tolerance: one pixel that is off by one in one channel fails.
  if (read && golden == image) return ::testing::AssertionSuccess();
  const std::string actual = "golden/" + name + ".actual.png";
  WritePng(actual, image);
  return ::testing::AssertionFailure() << name << (read ? " differs from its golden image" : " has no golden image")
                                       << "; the image is in " << actual;
}

}  // namespace platform::testing
