// Truevision TGA reader.
#include "player/imagefiles/tga_filter.h"

#include <cstring>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

// Header fields.
int IdLength(const std::uint8_t* h) { return h[0]; }
int ColourMapType(const std::uint8_t* h) { return h[1]; }
int ImageType(const std::uint8_t* h) { return h[2]; }
int FirstIndex(const std::uint8_t* h) { return GetU16LE(h + 3); }
int MapLength(const std::uint8_t* h) { return GetU16LE(h + 5); }
int MapEntryBits(const std::uint8_t* h) { return h[7]; }
int HeaderWidth(const std::uint8_t* h) { return GetU16LE(h + 12); }
int HeaderHeight(const std::uint8_t* h) { return GetU16LE(h + 14); }
int PixelBits(const std::uint8_t* h) { return h[16]; }
int Descriptor(const std::uint8_t* h) { return h[17]; }

// Types 9 to 11 are the run-length encoded forms of 1 to 3.
bool IsMapped(int type) { return type == 1 || type == 9; }
bool IsTrueColour(int type) { return type == 2 || type == 10; }
bool IsGrey(int type) { return type == 3 || type == 11; }

}  // namespace

CTgaFlt::CTgaFlt() : CImageFlt(3804, 3904, 3704) {}

// Gives null when there is no memory for the filter.
CImageFlt* CTgaFlt::CreateInstance() { return new (std::nothrow) CTgaFlt(); }

std::uint32_t CTgaFlt::Tag() { return FormatTag('T', 'G', 'A', ' '); }

// A TGA has no magic number at its start, so the decision rests on whether the header fields make
// sense together. The stream must stand at the start of the file and is left 18 bytes further on.
bool CTgaFlt::AcceptsSignature(CInputStream& stream, std::uint32_t first_four) {
  int type = (first_four >> 16) & 0xFF;
  if (!IsMapped(type) && !IsTrueColour(type) && !IsGrey(type)) return false;
  std::uint8_t h[18];
  if (!ReadAll(stream, h, sizeof h)) return false;
  // An animation's magic sits where a TGA keeps its first colour-map fields; leave those files
  // to the animation filter that follows.
  int magic = GetU16LE(h + 4);
  if (magic == 0xAF11 || magic == 0xAF12) return false;
  if (HeaderWidth(h) == 0 || HeaderHeight(h) == 0) return false;
  // The index size is not checked here; Open answers a size other than 8 bits with
  // IMAGE_BAD_HEADER_VALUE.
  if (IsMapped(type)) return ColourMapType(h) == 1 && FirstIndex(h) + MapLength(h) <= 256;
  if (IsTrueColour(type)) {
    int bits = PixelBits(h);
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
  }
  return PixelBits(h) == 8;
}

// Checks the header, passes the id field, settles the depth, reads the colour map and only then
// notes where the pixels begin. Until that last step data_position_ is -1, so after a failed Open
// ReadFrame answers IMAGE_NOTHING_OPEN.
int CTgaFlt::Open(CInputStream& stream) {
  data_position_ = -1;
  has_mask_ = 0;
  if (!ReadAll(stream, header_, sizeof header_)) return IMAGE_NOT_RECOGNISED;
  const std::uint8_t* h = header_;
  width_ = HeaderWidth(h);
  height_ = HeaderHeight(h);
  if (width_ == 0 || height_ == 0) return IMAGE_NOT_RECOGNISED;
  // Must come before any buffer is sized from these values.
  if (!ImageSizeAllowed(width_, height_)) return IMAGE_BAD_HEADER_VALUE;
  if (!Skip(stream, IdLength(h))) return IMAGE_NOT_RECOGNISED;

  const int type = ImageType(h);
  run_length_ = type >= 9;
  const int bits = PixelBits(h);
  if (IsMapped(type)) {
    if (ColourMapType(h) != 1 || FirstIndex(h) + MapLength(h) > 256) return IMAGE_NOT_RECOGNISED;
    // Indexes of any other size have no place in a 256-entry palette.
    if (bits != 8) return IMAGE_BAD_HEADER_VALUE;
    depth_ = 8;
    stored_bytes_per_pixel_ = 1;
  } else if (IsTrueColour(type)) {
    if (bits == 15 || bits == 16) {
      // Both sizes take two bytes in the file but count as 15 bits, because ReadFrame clears the
      // top bit.
      depth_ = 15;
      stored_bytes_per_pixel_ = 2;
    } else if (bits == 24) {
      depth_ = 24;
      stored_bytes_per_pixel_ = 3;
    } else if (bits == 32) {
      depth_ = 32;
      stored_bytes_per_pixel_ = 4;
      // The low four descriptor bits give the number of alpha bits. Only 8 makes a mask: 0x28 and
      // 0x08 do, 0x20 does not.
      has_mask_ = (Descriptor(h) & 0x0F) == 8;
    } else {
      return IMAGE_NOT_RECOGNISED;
    }
  } else if (IsGrey(type)) {
    if (bits != 8) return IMAGE_NOT_RECOGNISED;
    depth_ = 24;  // each grey sample is widened to blue, green, red
    stored_bytes_per_pixel_ = 1;
  } else {
    return IMAGE_NOT_RECOGNISED;
  }
  ComputeRowBytes();
  // Stored rows have no padding, so the stride is the plain row size. ReadFrame sizes the buffer
  // for widened grey rows from it.
  stride_ = row_bytes_;

  // A true-colour or grey file may carry a map too. Its bytes must be passed over, or the pixels
  // would be read from inside the map.
  if (ColourMapType(h) == 1 || IsMapped(type)) {
    int result = ReadColourMap(stream);
    if (result != IMAGE_OK) return result;
  }
  data_position_ = Position(stream);
  return IMAGE_OK;
}

int CTgaFlt::ReadColourMap(CInputStream& stream) {
  const std::uint8_t* h = header_;
  // Adding 1 lets 15 bits round up to two bytes: 16 / 8 = 2. Sizes 8, 16, 24 and 32 still give 1,
  // 2, 3 and 4.
  const int entry_bytes = (MapEntryBits(h) + 1) / 8;
  if (entry_bytes < 1 || entry_bytes > 4) return IMAGE_NOT_RECOGNISED;
  const std::int64_t first = FirstIndex(h);
  const std::int64_t length = MapLength(h);
  // An image without indexes has no use for the map, so it is skipped whole and may be longer than
  // 256 entries.
  if (!IsMapped(ImageType(h))) {
    return Skip(stream, length * entry_bytes) ? IMAGE_OK : IMAGE_NOT_RECOGNISED;
  }
  if (first + length > 256) return IMAGE_NOT_RECOGNISED;
  // Starts from a fresh palette of 256 entries, as the map may cover only part of it and the loop
  // below touches nothing else.
  if (!ResetPalette(256)) return IMAGE_NO_MEMORY;
  // Large enough for the longest map the checks above let through: 256 entries of 4 bytes.
  std::uint8_t table[256 * 4];
  if (!ReadAll(stream, table, static_cast<std::size_t>(length * entry_bytes))) return IMAGE_NOT_RECOGNISED;
  win::PALETTEENTRY* entries = palette_.entries();
  for (std::int64_t i = 0; i < length; ++i) {
    const std::uint8_t* e = table + i * entry_bytes;
    win::PALETTEENTRY& p = entries[first + i];
    switch (entry_bytes) {
      case 1:
        p.peRed = p.peGreen = p.peBlue = e[0];
        break;
      case 2:
        // Red, green and blue have five bits each, moved to the top of their bytes. Green is split
        // across both: for 0x03E0, e[1] gives 3 << 6 = 0xC0 and e[0] gives 7 << 3 = 0x38, together
        // 0xF8.
        p.peRed = static_cast<std::uint8_t>((e[1] & 0x7C) << 1);
        p.peGreen = static_cast<std::uint8_t>(((e[1] & 3) << 6) | ((e[0] >> 5) << 3));
        p.peBlue = static_cast<std::uint8_t>((e[0] & 0x1F) << 3);
        break;
      default:  // blue, green, red and an alpha byte that is not kept
        p.peBlue = e[0];
        p.peGreen = e[1];
        p.peRed = e[2];
        break;
    }
    p.peFlags = 0;
  }
  return IMAGE_OK;
}

// Decodes row by row into a buffer, then converts or copies each row to its place. It seeks to the
// pixels first, so a frame can be read again. On a data error the rows already finished stay in
// the caller's buffer.
int CTgaFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t* mask) {
  if (data_position_ < 0) return IMAGE_NOTHING_OPEN;
  if (!SeekTo(stream, data_position_)) return IMAGE_DATA_ERROR;
  const int bpp = stored_bytes_per_pixel_;
  const std::size_t stored_row = static_cast<std::size_t>(width_) * bpp;
  auto stored = TryAllocate<std::uint8_t>(stored_row + 16);
  auto decoded = TryAllocate<std::uint8_t>(static_cast<std::size_t>(stride_) + 16);
  if (!stored || !decoded) return IMAGE_NO_MEMORY;
  // Reset once for each frame and not for each row, because a packet may continue into the next
  // row.
  packet_left_ = 0;
  packet_is_run_ = false;

  StreamByteReader in(stream);
  const bool top_first = (Descriptor(header_) & 0x20) != 0;
  const bool grey = IsGrey(ImageType(header_));
  for (int k = 0; k < height_; ++k) {
    // For a bottom-up image of height 2, stored row 0 goes to y = 1 and stored row 1 to y = 0.
    const int y = top_first ? k : height_ - 1 - k;
    std::uint8_t* row = stored.get();
    if (!run_length_) {
      if (!in.Take(row, stored_row)) return IMAGE_DATA_ERROR;
    } else {
      for (int x = 0; x < width_; ++x) {
        if (packet_left_ == 0) {
          std::uint8_t packet;
          if (!in.Next(packet)) return IMAGE_DATA_ERROR;
          // The count is stored less one: 0x83 means 4 pixels and 0x00 means 1, so a packet is
          // never empty.
          packet_left_ = (packet & 0x7F) + 1;
          packet_is_run_ = (packet & 0x80) != 0;
          // A run keeps its single value in run_value_, whose four bytes hold the widest pixel, so
          // that the next row can go on using it.
          if (packet_is_run_ && !in.Take(run_value_, static_cast<std::size_t>(bpp))) return IMAGE_DATA_ERROR;
        }
        std::uint8_t* pixel = row + static_cast<std::size_t>(x) * bpp;
        if (packet_is_run_) {
          std::memcpy(pixel, run_value_, static_cast<std::size_t>(bpp));
        } else if (!in.Take(pixel, static_cast<std::size_t>(bpp))) {
          return IMAGE_DATA_ERROR;
        }
        --packet_left_;
      }
    }

    const std::uint8_t* source = row;
    if (grey) {
      std::uint8_t* wide = decoded.get();
      for (int x = 0; x < width_; ++x) wide[3 * x] = wide[3 * x + 1] = wide[3 * x + 2] = row[x];
      source = wide;
    } else if (bpp == 2) {
      // The top bit of a 16-bit pixel is an attribute, not colour.
      for (int x = 0; x < width_; ++x) row[2 * x + 1] &= 0x7F;
    }
    // The product is formed in 64 bits so that a large image does not overflow an int.
    std::uint8_t* destination = pixels + static_cast<std::int64_t>(y) * pitch;
    if (Converting()) {
      ConvertRow(destination, source, width_);
    } else {
      // Copies only the row's own bytes; whatever the pitch adds beyond them is left untouched.
      std::memcpy(destination, source, static_cast<std::size_t>(row_bytes_));
    }
    if (has_mask_ && mask != nullptr) {
      // The mask has one byte for each pixel and no row padding. It uses the same y as the pixels,
      // so both stay aligned, and it reads the stored row because a converted one may no longer
      // hold the alpha.
      std::uint8_t* mask_row = mask + static_cast<std::int64_t>(y) * width_;
      for (int x = 0; x < width_; ++x) mask_row[x] = row[4 * x + 3];
    }
  }
  return IMAGE_OK;
}
