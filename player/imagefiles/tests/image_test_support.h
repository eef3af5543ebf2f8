// Helpers of the image-file tests: byte builders, a codec over bytes in memory, decoded pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "player/imagefiles/filter_list.h"
#include "player/imagefiles/image_codec.h"
#include "player/imagefiles/image_filter.h"

using Bytes = std::vector<std::uint8_t>;

inline void Add8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void Add16(Bytes& b, unsigned v) {
  Add8(b, v);
  Add8(b, v >> 8);
}
inline void Add32(Bytes& b, std::uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}
inline void Add32BE(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) Add8(b, v >> shift);
}
inline void AddBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void AddBytes(Bytes& b, std::initializer_list<int> more) {
  for (int v : more) Add8(b, static_cast<unsigned>(v));
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline Bytes Written(CMemoryOutputStream& out) { return Bytes(out.Data(), out.Data() + out.Size()); }

// A palette block with the given colours (red, green, blue each).
inline win::LOGPALETTE MakePalette(std::initializer_list<std::initializer_list<int>> colours, int count = -1) {
  win::LOGPALETTE palette{};
  palette.palVersion = win::PALETTE_VERSION;
  int i = 0;
  for (auto colour : colours) {
    auto c = colour.begin();
    palette.palPalEntry[i].peRed = static_cast<std::uint8_t>(c[0]);
    palette.palPalEntry[i].peGreen = static_cast<std::uint8_t>(c[1]);
    palette.palPalEntry[i].peBlue = static_cast<std::uint8_t>(c[2]);
    ++i;
  }
  palette.palNumEntries = static_cast<win::WORD>(count < 0 ? i : count);
  return palette;
}

// A decoded frame buffer: rows top first, pitch rounded up to four bytes.
struct Picture {
  int width = 0, height = 0, depth = 0, pitch = 0;
  Bytes pixels;
  Picture() = default;
  Picture(int w, int h, int d, std::uint8_t fill = 0)
      : width(w), height(h), depth(d), pitch(((w * ((d + 1) / 8)) + 3) & ~3), pixels(static_cast<std::size_t>(pitch) * h, fill) {}
  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
  const std::uint8_t* Pixel(int x, int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * pitch + x * ((depth + 1) / 8);
  }
  unsigned Index(int x, int y) const { return *Pixel(x, y); }
  unsigned Value16(int x, int y) const { return Pixel(x, y)[0] | (Pixel(x, y)[1] << 8); }
  // Blue, green, red of a 24- or 32-bit pixel as 0xRRGGBB.
  unsigned Rgb(int x, int y) const {
    const std::uint8_t* p = Pixel(x, y);
    return (p[2] << 16) | (p[1] << 8) | p[0];
  }
};

// A registry and a codec over bytes in memory.
struct MemoryImage {
  CFltList registry;
  CMemoryInputStream stream;
  CImageCodec codec{&registry};
  Bytes data;
  int open_result = -1;

  explicit MemoryImage(Bytes bytes) : data(std::move(bytes)) {
    registry.Init(nullptr);
    stream.SetMemory(data.data(), static_cast<std::uint32_t>(data.size()));
    open_result = codec.Open(&stream);
  }
  // Decodes the next frame into the picture (allocated at the image's size on first use).
  int Read(Picture& picture, int depth = 0, const win::LOGPALETTE* palette = nullptr, std::uint8_t* mask = nullptr) {
    if (picture.pixels.empty()) picture = Picture(codec.Width(), codec.Height(), depth ? depth : codec.BitsPerPixel());
    return codec.ReadFrame(picture.pixels.data(), picture.width, picture.height, picture.pitch, depth, palette, mask);
  }
  std::string Format() {
    if (codec.Filter() == nullptr) return "";
    std::uint32_t tag = codec.Filter()->Tag();
    return std::string{static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                       static_cast<char>(tag >> 24)};
  }
};
