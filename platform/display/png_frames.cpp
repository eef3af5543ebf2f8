/*
 * Moves pictures between memory and PNG files through libpng, one 32-bit value a pixel with red
 * above green above blue. WriteDesktopPng fetches the desktop's pixels and hands them to
 * WriteRgbPng, which packs them to three bytes each for Encode; ReadRgbPng goes the other way
 * through Decode. Folders are not made on writing, so MakeFolders has to run first.
 */
#include "platform/display/png_frames.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/window/desktop_frame.h"

namespace platform::display {
namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// libpng leaves through longjmp to the setjmp here; nothing with a destructor lives between.
bool Encode(std::FILE* f, const std::vector<std::uint8_t>& rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first and comes back nonzero after a libpng error, so later failures end in
  // this cleanup too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 3 of zlib's 9 trades some size for speed; the pixels stay the same.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgb.data() + row * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Decode(std::FILE* f, std::vector<std::uint8_t>* rgba, int* width, int* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Tested before the buffer is made: 2^26 pixels of 4 bytes bound it at 268435456 bytes.
  if (w == 0 || h == 0 || w > 32767 || h > 32767 || static_cast<std::uint64_t>(w) * h > (1u << 26)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // These steps bring palette, grey, 16-bit and alpha-free images to four 8-bit channels, so a row
  // is w * 4 bytes. They must be set before png_read_update_info.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  rgba->resize(static_cast<std::size_t>(w) * h * 4);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, rgba->data() + static_cast<std::size_t>(w) * 4 * y, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height,
                 std::string* error) {
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height) {
    *error = "no pixels";
    return false;
  }
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // 0x123456 becomes the bytes 0x12, 0x34, 0x56; the top eight bits are dropped.
    rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  // The picture is built beside its target and renamed at the end, so an unfinished file never
  // stands under the final name.
  const std::string temporary = path + ".part";
  bool written = false;
  {
    File file;
    file.f = std::fopen(temporary.c_str(), "wb");
    if (!file.f) {
      *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
      return false;
    }
    written = Encode(file.f, rgb, width, height) && std::fflush(file.f) == 0;
    // fclose can report a late write error. It stands left of &&, so the file is closed even when
    // encoding failed.
    written = std::fclose(file.f) == 0 && written;
    // Keeps the destructor from closing it a second time.
    file.f = nullptr;
  }
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = std::string("cannot write ") + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadRgbPng(const std::string& path, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  File file;
  file.f = std::fopen(path.c_str(), "rb");
  if (!file.f) return false;
  std::vector<std::uint8_t> rgba;
  if (!Decode(file.f, &rgba, width, height)) return false;
  pixels->resize(rgba.size() / 4);
  // Alpha is dropped, not blended, so the result has the layout WriteRgbPng takes.
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    (*pixels)[i] = (std::uint32_t{rgba[i * 4]} << 16) | (std::uint32_t{rgba[i * 4 + 1]} << 8) | rgba[i * 4 + 2];
  }
  return true;
}

bool MakeFolders(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = "no folder named";
    return false;
  }
  // Starting at 1 skips a leading slash: /a/b is tried as /a, then /a/b.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    struct stat facts {};
    if (::stat(part.c_str(), &facts) == 0) {
      if (!S_ISDIR(facts.st_mode)) {
        *error = part + " is not a folder";
        return false;
      }
      continue;
    }
    // EEXIST means the name appeared since the stat above, and counts as success.
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = std::string("cannot make ") + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::string FramePath(const std::string& folder, std::uint64_t number) {
  char name[32];
  // At least six digits, so names sort in frame order up to 999999: frame 12 is frame-000012.png.
  // The longest 64-bit number has twenty digits and needs 31 of the 32 bytes.
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
  return folder + "/" + name;
}

bool WriteDesktopPng(const std::string& path, std::string* error) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!ReadDesktopPixels(&pixels, &width, &height)) {
    *error = "the desktop has no frame";
    return false;
  }
  return WriteRgbPng(path, pixels, width, height, error);
}

}  // namespace platform::display
