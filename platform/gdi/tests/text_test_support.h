// Helpers of the text-drawing tests: DIB sections selected into memory DCs, their pixels read back
// as 0x00RRGGBB values, and golden PNG images (an actual image is written beside a golden one that
// it does not match; MARQUEE_UPDATE_GOLDEN=1 writes the golden images instead).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace text_test {

// A top-down DIB section of 8, 16 (5-6-5), 24 or 32 bits selected into a memory DC. At 8 bits the
// colour table holds the colours given (the rest black).
class Dib {
 public:
  Dib(int width, int height, int bpp, const std::vector<std::uint32_t>& table = {})
      : width_(width), height_(height), bpp_(bpp) {
    // One zeroed buffer with room for 256 table entries serves every depth, so header fields and
    // colours that are not set below stay 0.
    std::vector<std::uint8_t> info(sizeof(win::BITMAPINFOHEADER) + 256 * 4, 0);
    auto* header = reinterpret_cast<win::BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(win::BITMAPINFOHEADER);
    header->biWidth = width;
    // A negative height makes the section top-down, which row() relies on to find line y at y *
    // pitch().
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<win::WORD>(bpp);
    // With BI_RGB a 16-bit section would be 5-5-5; the 5-6-5 layout has to be asked for with
    // masks.
    header->biCompression = bpp == 16 ? win::BI_BITFIELDS : win::BI_RGB;
    std::uint8_t* tail = info.data() + sizeof(win::BITMAPINFOHEADER);
    if (bpp == 16) {
      // Red, green and blue, in the order in which the masks follow the header.
      const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(tail, masks, sizeof(masks));
    } else if (bpp == 8) {
      header->biClrUsed = 256;
      // Table entries are stored blue first, then green and red. Colours past the 256th are
      // ignored.
      for (std::size_t i = 0; i < table.size() && i < 256; ++i) {
        tail[4 * i + 0] = static_cast<std::uint8_t>(table[i]);
        tail[4 * i + 1] = static_cast<std::uint8_t>(table[i] >> 8);
        tail[4 * i + 2] = static_cast<std::uint8_t>(table[i] >> 16);
      }
      colours_ = table;
      // Padded or cut to 256 entries, so that Rgb can look up any 8-bit pixel value without a
      // range check.
      colours_.resize(256, 0);
    }
    bitmap_ = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(info.data()),
                                    win::DIB_RGB_COLORS, &bits_, nullptr, 0);
    dc_ = win::CreateCompatibleDC(nullptr);
    // Keeps the bitmap the DC began with, for the destructor to put back.
    previous_ = win::SelectObject(dc_, bitmap_);
  }
  // The section leaves the DC first, so it is no longer selected anywhere when DeleteObject gets
  // it.
  ~Dib() {
    win::SelectObject(dc_, previous_);
    win::DeleteDC(dc_);
    win::DeleteObject(bitmap_);
  }
  // A copy would release the same handles a second time.
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  bool ok() const { return bitmap_ != nullptr && dc_ != nullptr && previous_ != nullptr; }
  win::HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes in a row, rounded up to a multiple of four as DIB rows are: 3 pixels of 24 bits take 72
  // bits, which gives (72 + 31) / 32 = 3 units and so 12 bytes, 3 of them padding.
  int pitch() const { return ((width_ * bpp_ + 31) / 32) * 4; }
  std::uint8_t* row(int y) const { return static_cast<std::uint8_t*>(bits_) + static_cast<std::ptrdiff_t>(y) * pitch(); }

  // Every pixel set to the stored value of a colour (8 bits: an index).
  void Fill(std::uint32_t value) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Store(x, y, value);
  }
  // Takes the value as it lies in memory, not a colour: an index at 8 bits, a packed 5-6-5 word at
  // 16. Neither x nor y is checked against the size.
  void Store(int x, int y, std::uint32_t value) {
    std::uint8_t* p = row(y);
    switch (bpp_) {
      case 8: p[x] = static_cast<std::uint8_t>(value); break;
      case 16: reinterpret_cast<std::uint16_t*>(p)[x] = static_cast<std::uint16_t>(value); break;
      case 24: p[3 * x] = value & 0xFF; p[3 * x + 1] = (value >> 8) & 0xFF; p[3 * x + 2] = (value >> 16) & 0xFF; break;
      default: reinterpret_cast<std::uint32_t*>(p)[x] = value; break;
    }
  }
  std::uint32_t Stored(int x, int y) const {
    const std::uint8_t* p = row(y);
    switch (bpp_) {
      case 8: return p[x];
      case 16: return reinterpret_cast<const std::uint16_t*>(p)[x];
      case 24: return p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16);
      // At 32 bits the top byte comes back as well, so a test can look at it; Rgb masks it off.
      default: return reinterpret_cast<const std::uint32_t*>(p)[x];
    }
  }
  // The colour of a pixel as 0x00RRGGBB (5-6-5 expanded with zero low bits).
  std::uint32_t Rgb(int x, int y) const {
    const std::uint32_t v = Stored(x, y);
    switch (bpp_) {
      case 8: return colours_[v];
      // White, 0xFFFF, becomes 0xF8FCF8 and not 0xFFFFFF, since the low bits stay zero.
      case 16: return (((v >> 11) & 0x1F) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
      default: return v & 0xFFFFFF;
    }
  }
  // Rows from the top, each from left to right: the order in which WritePng and CompareGolden take
  // their pixels.
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(Rgb(x, y));
    return out;
  }

 private:
  int width_;
  int height_;
  int bpp_;
  std::vector<std::uint32_t> colours_;
  // Memory of the section, set by CreateDIBSection; it goes with the bitmap and is not freed by
  // itself.
  void* bits_ = nullptr;
  win::HBITMAP bitmap_ = nullptr;
  win::HDC dc_ = nullptr;
  win::HGDIOBJ previous_ = nullptr;
};

inline bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& rgb) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handlers were given, so libpng reports an error by jumping back to this point, where
  // setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The cast makes the index arithmetic size_t instead of int.
      const std::uint32_t c = rgb[static_cast<std::size_t>(y) * width + x];
      row[3 * x] = static_cast<png_byte>(c >> 16);
      row[3 * x + 1] = static_cast<png_byte>(c >> 8);
      row[3 * x + 2] = static_cast<png_byte>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

// The outputs are meaningful only when this returns true; a libpng error part way through can
// leave them half filled.
inline bool ReadPng(const std::string& path, int* width, int* height, std::vector<std::uint32_t>* rgb) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // These four conversions reduce deeper, transparent, palette and grey images to 8-bit red, green
  // and blue, the three bytes a pixel that the loop below reads.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  // Has to follow the conversions and precede png_get_rowbytes, which otherwise would give the row
  // size of the file's own format.
  png_read_update_info(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  rgb->clear();
  for (int y = 0; y < *height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < *width; ++x)
      rgb->push_back((static_cast<std::uint32_t>(row[3 * x]) << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

struct GoldenResult {
  bool ok = false;
  std::string message;
};

// Compares pixels with tests/golden/<name>.png. A channel may differ by up to channel_tolerance;
// at most pixel_share of the pixels may differ by more.
inline GoldenResult CompareGolden(const std::string& name, int width, int height, const std::vector<std::uint32_t>& rgb,
                                  int channel_tolerance = 0, double pixel_share = 0.0) {
  // Relative to the working directory of the test run.
  const std::string golden = "golden/" + name + ".png";
  const char* update = std::getenv("MARQUEE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WritePng(golden, width, height, rgb);
    return {true, "written"};
  }
  int gw = 0;
  int gh = 0;
  std::vector<std::uint32_t> expected;
  const std::string actual = "golden/" + name + ".actual.png";
  // A missing golden image fails the test but leaves the actual one on disk to look at.
  if (!ReadPng(golden, &gw, &gh, &expected)) {
    WritePng(actual, width, height, rgb);
    return {false, "no golden image " + golden + "; the actual image is " + actual};
  }
  // Must come before the comparison, which indexes expected with the positions of rgb.
  if (gw != width || gh != height) {
    WritePng(actual, width, height, rgb);
    return {false, "size differs from " + golden};
  }
  std::size_t off = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((rgb[i] >> shift) & 0xFF);
      const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
      if (std::abs(a - b) > channel_tolerance) {
        ++off;
        // A pixel counts once, however many of its channels are off.
        break;
      }
    }
  }
  // The share itself is still allowed: with 100 pixels and a share of 0.25, 25 may differ and the
  // 26th fails. With the default of 0 a single one fails.
  if (static_cast<double>(off) > pixel_share * static_cast<double>(rgb.size())) {
    WritePng(actual, width, height, rgb);
    return {false, std::to_string(off) + " pixels differ from " + golden + "; the actual image is " + actual};
  }
  // Clears away the actual image that an earlier failed run may have left.
  std::remove(actual.c_str());
  return {true, ""};
}

}  // namespace text_test
