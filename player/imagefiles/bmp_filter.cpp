// Windows bitmap reader and writer.
#include "player/imagefiles/bmp_filter.h"

#include <cstring>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionBitFields = 3;

// Read as a little-endian number, 'B' (0x42) is the low byte and 'M' (0x4D) the next. The upper
// half is masked off because in a file it already belongs to the size field.
bool StartsWithBM(std::uint32_t first_four) { return (first_four & 0xFFFF) == 0x4D42; }

// Bitmap rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits; (120 +
// 31) / 32 = 4 words, so 16 bytes. The 64-bit arithmetic keeps wide rows from overflowing.
std::int64_t StoredRowBytes(std::int64_t bits, std::int64_t width) { return ((bits * width + 31) / 32) * 4; }

}  // namespace

CBmpFlt::CBmpFlt() : CImageFlt(3801, 3901, 3701) {}

// The result is null when memory runs out, as the nothrow form of new does not throw.
CImageFlt* CBmpFlt::CreateInstance() { return new (std::nothrow) CBmpFlt(); }

std::uint32_t CBmpFlt::Tag() { return FormatTag('B', 'M', 'P', ' '); }

// Expects the stream at the bitmap's start. A packed bitmap begins with the info header, so its
// first four bytes are already the header size; in a file that size follows the 14-byte file
// header. The position is not restored here; CFltList::CreateFilterFor does that.
bool CBmpFlt::AcceptsSignature(CInputStream& stream, std::uint32_t first_four) {
  std::uint32_t size = first_four;
  if (StartsWithBM(first_four)) {
    std::uint8_t bytes[4];
    if (!Skip(stream, 14) || !ReadAll(stream, bytes, 4)) return false;
    size = GetU32LE(bytes);
  }
  return size == kCoreHeaderSize || size == kInfoHeaderSize;
}

// Finds which header the bitmap has, hands over to the matching method and records where the
// pixels begin. ReadFrame depends on the fields set along the way.
int CBmpFlt::Open(CInputStream& stream) {
  compression_ = kCompressionNone;
  // Cleared first, so that after a failed Open ReadFrame answers IMAGE_NOTHING_OPEN rather than
  // using an old position.
  data_position_ = -1;
  top_down_ = false;
  std::uint8_t bytes[4];
  if (!ReadAll(stream, bytes, 4)) return IMAGE_NOT_RECOGNISED;
  std::uint32_t header_size = GetU32LE(bytes);
  if (StartsWithBM(header_size)) {
    // Four bytes are already read, so skipping 10 more reaches offset 14, the header size.
    if (!Skip(stream, 10) || !ReadAll(stream, bytes, 4)) return IMAGE_NOT_RECOGNISED;
    header_size = GetU32LE(bytes);
  }
  int result;
  if (header_size == kCoreHeaderSize) {
    result = OpenCoreHeader(stream);
  } else if (header_size == kInfoHeaderSize) {
    result = OpenInfoHeader(stream);
  } else {
    return IMAGE_NOT_RECOGNISED;
  }
  if (result != IMAGE_OK) return result;
  // The rows follow the colour table (or the header or masks) directly; the file header's own
  // data offset is not consulted.
  data_position_ = Position(stream);
  return IMAGE_OK;
}

// The old 12-byte header: its sizes are unsigned 16-bit values, so there is no top-down form, and
// there is no compression field. Its colour table has 256 entries of three bytes.
int CBmpFlt::OpenCoreHeader(CInputStream& stream) {
  std::uint8_t h[8];
  if (!ReadAll(stream, h, sizeof h)) return IMAGE_NOT_RECOGNISED;
  std::int64_t width = GetU16LE(h);
  std::int64_t height = GetU16LE(h + 2);
  int planes = GetU16LE(h + 4);
  int bits = GetU16LE(h + 6);
  if (planes != 1) return IMAGE_BAD_HEADER_VALUE;
  // Depths below 8 are real bitmap forms that this reader does not handle, so they get a different
  // result from a bit count that makes no sense.
  if (bits < 8) return IMAGE_FORM_NOT_SUPPORTED;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return IMAGE_BAD_HEADER_VALUE;
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // 16-bit pixels without masks are 5-5-5, which is depth 15 here. The stored row length still
  // uses the 16 bits.
  depth_ = bits == 16 ? 15 : bits;
  ComputeRowBytes();
  stride_ = static_cast<int>(StoredRowBytes(bits, width));
  if (bits == 8) return ReadColourTable(stream, 256, 3);
  return IMAGE_OK;
}

// The size field is already consumed, so offsets into h are 4 lower than in BITMAPINFOHEADER:
// biClrUsed, at 32 there, is read from 28. After this method the stream must stand on the first
// pixel row, so any table or masks have to be consumed here.
int CBmpFlt::OpenInfoHeader(CInputStream& stream) {
  std::uint8_t h[36];
  if (!ReadAll(stream, h, sizeof h)) return IMAGE_NOT_RECOGNISED;
  win::BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = GetI32LE(h);
  info.biHeight = GetI32LE(h + 4);
  info.biPlanes = GetU16LE(h + 8);
  info.biBitCount = GetU16LE(h + 10);
  info.biCompression = GetU32LE(h + 12);
  info.biClrUsed = GetU32LE(h + 28);

  if (info.biPlanes != 1) return IMAGE_BAD_HEADER_VALUE;
  int bits = info.biBitCount;
  if (bits < 8) return IMAGE_FORM_NOT_SUPPORTED;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return IMAGE_BAD_HEADER_VALUE;
  // Widened to 64 bits before the sign is changed, since the lowest 32-bit height has no positive
  // 32-bit counterpart.
  std::int64_t width = info.biWidth;
  std::int64_t height = info.biHeight;
  // A negative height stores the rows from the top.
  if (height < 0) {
    top_down_ = true;
    height = -height;
  }
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  depth_ = bits;
  ComputeRowBytes();
  stride_ = static_cast<int>(StoredRowBytes(bits, width));

  if (bits == 8) {
    // The compression is kept for 8-bit images alone, and ReadFrame decides whether it can handle
    // it. Deep bitmaps are settled below and leave compression_ at none.
    compression_ = info.biCompression;
    // A count of 0 stands for the full 256 colours.
    std::int64_t colours = info.biClrUsed == 0 ? 256 : info.biClrUsed;
    return ReadColourTable(stream, colours, 4);
  }
  if (info.biCompression == kCompressionBitFields) {
    std::uint8_t m[12];
    // The three masks follow the header and are read for each deep bit count, even 24, because the
    // pixel rows begin after them.
    if (!ReadAll(stream, m, sizeof m)) return IMAGE_NOT_RECOGNISED;
    std::uint32_t red = GetU32LE(m), green = GetU32LE(m + 4), blue = GetU32LE(m + 8);
    if (bits == 16) {
      // Two 16-bit layouts are accepted: 5-6-5 becomes depth 16 and 5-5-5 becomes depth 15. Other
      // masks are refused, since the pixels are passed on without rearranging their bits.
      if (blue == 0x1F && green == 0x7E0 && red == 0xF800) {
        depth_ = 16;
      } else if (blue == 0x1F && green == 0x3E0 && red == 0x7C00) {
        depth_ = 15;
      } else {
        return IMAGE_BAD_HEADER_VALUE;
      }
    } else if (bits == 32 && !(blue == 0xFF && green == 0xFF00 && red == 0xFF0000)) {
      return IMAGE_BAD_HEADER_VALUE;
    }
  } else if (info.biCompression != kCompressionNone) {
    // Run-length, JPEG or PNG data in a deep bitmap.
    return IMAGE_FORM_NOT_SUPPORTED;
  } else if (bits == 16) {
    depth_ = 15;
  }
  return IMAGE_OK;
}

// Fills the palette from entries stored as blue, green, red, with a fourth byte when entry_size is
// 4. The stream must end up just past the table, because Open takes that position as the start of
// the pixels.
int CBmpFlt::ReadColourTable(CInputStream& stream, std::int64_t colours, int entry_size) {
  if (!ResetPalette(256)) return IMAGE_NO_MEMORY;
  // At most 256 entries fit the buffer and the palette. For 300 colours of 4 bytes, 1024 bytes are
  // read and the other 176 are skipped below.
  std::int64_t stored = colours > 256 ? 256 : colours;
  std::uint8_t table[256 * 4];
  if (!ReadAll(stream, table, static_cast<std::size_t>(stored * entry_size))) return IMAGE_NOT_RECOGNISED;
  win::PALETTEENTRY* entries = palette_.entries();
  for (std::int64_t i = 0; i < stored; ++i) {
    const std::uint8_t* e = table + i * entry_size;
    entries[i].peRed = e[2];
    entries[i].peGreen = e[1];
    entries[i].peBlue = e[0];
    entries[i].peFlags = 0;
  }
  // A table that claims more than 256 colours: the rest has no place in the palette.
  if (colours > stored && !Skip(stream, (colours - stored) * entry_size)) return IMAGE_NOT_RECOGNISED;
  return IMAGE_OK;
}

// Seeks to the recorded position first, so the image can be read more than once after one Open.
// Rows go through a buffer of the stored length and are then converted or copied.
int CBmpFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (data_position_ < 0) return IMAGE_NOTHING_OPEN;
  if (compression_ != kCompressionNone && compression_ != kCompressionRle8) return IMAGE_FORM_NOT_SUPPORTED;
  if (!SeekTo(stream, data_position_)) return IMAGE_DATA_ERROR;
  auto row = TryAllocateZeroed<std::uint8_t>(static_cast<std::size_t>(stride_) + 16);
  if (!row) return IMAGE_NO_MEMORY;

  // The file's first row is the image's bottom row, unless the height was negative.
  std::int64_t step = top_down_ ? pitch : -static_cast<std::int64_t>(pitch);
  // With bottom-up storage the first row written is the last in memory, and the negative step then
  // walks towards the start of the buffer.
  std::uint8_t* first = top_down_ ? pixels : pixels + static_cast<std::int64_t>(height_ - 1) * pitch;
  if (compression_ == kCompressionRle8) return ReadRunLengthRows(stream, row.get(), first, step);

  std::uint8_t* destination = first;
  for (int y = 0; y < height_; ++y, destination += step) {
    if (!ReadAll(stream, row.get(), static_cast<std::size_t>(stride_))) return IMAGE_DATA_ERROR;
    if (Converting()) {
      ConvertRow(destination, row.get(), width_);
    } else {
      // Only row_bytes_ are copied, while stride_ bytes were read; the difference is the padding
      // to four bytes.
      std::memcpy(destination, row.get(), static_cast<std::size_t>(row_bytes_));
    }
  }
  return IMAGE_OK;
}

// Decodes pairs of bytes: a count above 0 repeats the value, and a count of 0 makes the value a
// command. Pixels collect in row, which is handed on when the data moves to another line. Decoding
// stops once height_ rows are delivered, even if no end mark was read.
int CBmpFlt::ReadRunLengthRows(CInputStream& stream, std::uint8_t* row, std::uint8_t* first_row,
                               std::int64_t step) {
  StreamByteReader in(stream);
  const std::int64_t width = width_;
  int y = 0;
  std::int64_t x = 0;
  std::memset(row, 0, static_cast<std::size_t>(stride_));
  // Must be called with y below height_, or it would write outside the image. Clearing the buffer
  // afterwards gives colour index 0 to pixels the data passes over. It leaves x alone, because a
  // move keeps its column across rows.
  auto deliver = [&]() {
    std::uint8_t* destination = first_row + y * step;
    if (Converting()) {
      ConvertRow(destination, row, width_);
    } else {
      std::memcpy(destination, row, static_cast<std::size_t>(row_bytes_));
    }
    ++y;
    std::memset(row, 0, static_cast<std::size_t>(stride_));
  };

  while (y < height_) {
    std::uint8_t count, value;
    if (!in.Next(count) || !in.Next(value)) return IMAGE_DATA_ERROR;
    if (count > 0) {
      // A run that passes the right edge is cut off there and does not wrap into the next row.
      for (int i = 0; i < count && x < width; ++i) row[x++] = value;
      continue;
    }
    switch (value) {
      case 0:  // end of the row
        deliver();
        x = 0;
        break;
      case 1:  // end of the bitmap
        deliver();
        return IMAGE_OK;
      case 2: {  // move right dx and on dy rows
        std::uint8_t dx, dy;
        if (!in.Next(dx) || !in.Next(dy)) return IMAGE_DATA_ERROR;
        // Clamping keeps x a valid position for later runs, which then write nothing if it equals
        // the width.
        x = x + dx > width ? width : x + dx;
        if (dy == 0) break;
        deliver();
        // The first delivery completes the current row and the loop adds dy - 1 blank ones, so dy
        // = 3 advances three rows. The height test stops a move that goes past the last row.
        for (int skipped = 1; skipped < dy && y < height_; ++skipped) deliver();
        break;
      }
      default: {  // literal bytes, padded to an even count
        std::uint8_t literal[256];
        // An odd count is followed by one filler byte: 5 literals take 6 bytes from the stream.
        // The largest count, 255, becomes 256 and just fits the buffer.
        int n = value + (value & 1);
        if (!in.Take(literal, static_cast<std::size_t>(n))) return IMAGE_DATA_ERROR;
        for (int i = 0; i < value && x < width; ++i) row[x++] = literal[i];
        break;
      }
    }
  }
  return IMAGE_OK;
}

// Writes the file header, info header, table or masks, and then the rows from the bottom up. A
// depth of 15 is stored as plain 16-bit data, which readers take as 5-5-5; a depth of 16 needs the
// masks to announce 5-6-5.
int CBmpFlt::WriteImage(COutputStream& stream, const std::uint8_t* pixels, int width, int height, int depth,
                        int pitch, const win::LOGPALETTE* palette, int) {
  if (!IsPixelDepth(depth) || width < 1 || height < 1) return IMAGE_BAD_ARGUMENT;
  const int bits = depth == 15 ? 16 : depth;
  const std::int64_t row_size = StoredRowBytes(bits, width);
  const std::int64_t image_size = row_size * height;
  // The extras are 256 palette entries of four bytes or three masks of four bytes.
  const std::int64_t header_bytes = 40 + (depth == 8 ? 1024 : 0) + (depth == 16 ? 12 : 0);
  // The size fields in the file have 32 bits, so a larger file could not be described.
  if (14 + header_bytes + image_size > 0xFFFFFFFFll) return IMAGE_BAD_ARGUMENT;

  std::uint8_t file_header[14] = {'B', 'M'};
  PutU32LE(file_header + 2, static_cast<std::uint32_t>(14 + header_bytes + image_size));
  PutU32LE(file_header + 10, static_cast<std::uint32_t>(14 + header_bytes));
  if (!WriteAll(stream, file_header, sizeof file_header)) return IMAGE_WRITE_FAILED;

  win::BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<win::WORD>(bits);
  info.biCompression = depth == 16 ? kCompressionBitFields : kCompressionNone;
  info.biSizeImage = static_cast<win::DWORD>(image_size);
  // Fields not set below stay 0, including the colour count, where 0 means the full 256.
  std::uint8_t h[40] = {};
  PutU32LE(h, info.biSize);
  PutU32LE(h + 4, static_cast<std::uint32_t>(info.biWidth));
  PutU32LE(h + 8, static_cast<std::uint32_t>(info.biHeight));
  PutU16LE(h + 12, info.biPlanes);
  PutU16LE(h + 14, info.biBitCount);
  PutU32LE(h + 16, info.biCompression);
  PutU32LE(h + 20, info.biSizeImage);
  if (!WriteAll(stream, h, sizeof h)) return IMAGE_WRITE_FAILED;

  if (depth == 8) {
    if (palette == nullptr || palette->palNumEntries < 256) return IMAGE_PALETTE_MISSING;
    std::uint8_t table[1024];
    const win::PALETTEENTRY* entries = PaletteEntries(palette);
    for (int i = 0; i < 256; ++i) {
      table[4 * i] = entries[i].peBlue;
      table[4 * i + 1] = entries[i].peGreen;
      table[4 * i + 2] = entries[i].peRed;
      table[4 * i + 3] = 0;
    }
    if (!WriteAll(stream, table, sizeof table)) return IMAGE_WRITE_FAILED;
  } else if (depth == 16) {
    std::uint8_t masks[12];
    PutU32LE(masks, 0xF800);
    PutU32LE(masks + 4, 0x7E0);
    PutU32LE(masks + 8, 0x1F);
    if (!WriteAll(stream, masks, sizeof masks)) return IMAGE_WRITE_FAILED;
  }

  auto row = TryAllocateZeroed<std::uint8_t>(static_cast<std::size_t>(row_size));
  if (!row) return IMAGE_NO_MEMORY;
  const std::int64_t abs_pitch = pitch < 0 ? -static_cast<std::int64_t>(pitch) : pitch;
  // Limits the copy to what a source row holds. At 24 bits and width 5 a tight pitch of 15 is
  // below the stored 16, so 15 bytes are copied and the last stays 0 from the allocation.
  const std::size_t taken = static_cast<std::size_t>(abs_pitch < row_size ? abs_pitch : row_size);
  // The height field is positive, which means bottom-up, so the last image row is written first.
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(row.get(), pixels + static_cast<std::int64_t>(y) * pitch, taken);
    if (!WriteAll(stream, row.get(), static_cast<std::size_t>(row_size))) return IMAGE_WRITE_FAILED;
  }
  return IMAGE_OK;
}
