// PCX reader.
#include "player/imagefiles/pcx_filter.h"

#include <cstring>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

// Reads PCX images row by row into the caller's pixel buffer. Open checks the 128-byte header,
// works out size and depth, and for 8-bit images loads the palette from the last 768 bytes of the
// stream. It records where the pixel data begins, and ReadFrame seeks back there, so a frame can
// be read again without another Open. A negative data_position_ means that nothing is open.
CPcxFlt::CPcxFlt() : CImageFlt(3802, 3902, 3702) {}

CImageFlt* CPcxFlt::CreateInstance() { return new (std::nothrow) CPcxFlt(); }

std::uint32_t CPcxFlt::Tag() { return FormatTag('P', 'C', 'X', ' '); }

bool CPcxFlt::AcceptsSignature(CInputStream&, std::uint32_t first_four) { return (first_four & 0xFF) == 0x0A; }

int CPcxFlt::Open(CInputStream& stream) {
  data_position_ = -1;
  const std::int64_t start = Position(stream);
  std::uint8_t h[128];
  if (!ReadAll(stream, h, sizeof h) || h[0] != 0x0A) return IMAGE_NOT_RECOGNISED;
  // The header gives the picture as a window whose corners are both inside it: xmin 0 and xmax 319
  // make 320 pixels.
  const std::int64_t xmin = GetU16LE(h + 4), ymin = GetU16LE(h + 6);
  const std::int64_t xmax = GetU16LE(h + 8), ymax = GetU16LE(h + 10);
  encoding_ = h[2];
  bits_per_plane_ = h[3];
  planes_ = h[65];
  bytes_per_line_ = GetU16LE(h + 66);
  // One plane of 8 bits gives 8, three planes of 8 give 24. Four planes of 1 bit give 4, which is
  // refused below.
  depth_ = bits_per_plane_ * planes_;

  if (depth_ < 8) return IMAGE_FORM_NOT_SUPPORTED;
  if (planes_ == 1) {
    if (!IsPixelDepth(depth_)) return IMAGE_BAD_HEADER_VALUE;
  } else if (!(planes_ == 3 && bits_per_plane_ == 8)) {
    return IMAGE_BAD_HEADER_VALUE;
  }
  if (xmax < xmin || ymax < ymin) return IMAGE_BAD_HEADER_VALUE;
  const std::int64_t width = xmax - xmin + 1;
  const std::int64_t height = ymax - ymin + 1;
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  // Every plane's line must hold the row's pixels.
  if (static_cast<std::int64_t>(bytes_per_line_) * 8 < width * bits_per_plane_) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // One stored row holds the lines of all planes one after another, including any padding bytes.
  stride_ = planes_ * bytes_per_line_;
  ComputeRowBytes();
  // Counted from where the stream stood on entry, so an image need not begin at position 0.
  data_position_ = start + 128;

  if (depth_ == 8) {
    if (!ResetPalette(256)) return IMAGE_NO_MEMORY;
    std::uint8_t table[768];
    // The length test keeps the table from overlapping the header.
    if (Length(stream) - data_position_ < 768 || !SeekTo(stream, Length(stream) - 768) ||
        !ReadAll(stream, table, sizeof table)) {
      data_position_ = -1;
      return IMAGE_NOT_RECOGNISED;
    }
    win::PALETTEENTRY* entries = palette_.entries();
    for (int i = 0; i < 256; ++i) {
      entries[i].peRed = table[3 * i];
      entries[i].peGreen = table[3 * i + 1];
      entries[i].peBlue = table[3 * i + 2];
      entries[i].peFlags = 0;
    }
  }
  return IMAGE_OK;
}

// Each row is first unpacked whole into stored, then converted, interleaved or copied to the
// destination.
int CPcxFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (data_position_ < 0) return IMAGE_NOTHING_OPEN;
  if (!SeekTo(stream, data_position_)) return IMAGE_DATA_ERROR;
  const std::size_t stride = static_cast<std::size_t>(stride_);
  auto stored = TryAllocate<std::uint8_t>(stride + 16);
  std::unique_ptr<std::uint8_t[]> interleaved;
  if (planes_ == 3) interleaved = TryAllocate<std::uint8_t>(stride + 16);
  if (!stored || (planes_ == 3 && !interleaved)) return IMAGE_NO_MEMORY;

  StreamByteReader in(stream);
  std::uint8_t* destination = pixels;
  for (int y = 0; y < height_; ++y, destination += pitch) {
    std::uint8_t* row = stored.get();
    std::memset(row, 0, stride);
    if (encoding_ != 0) {
      std::size_t filled = 0;
      while (filled < stride) {
        std::uint8_t byte;
        if (!in.Next(byte)) return IMAGE_DATA_ERROR;
        // Bytes below 0xC0 stand for themselves. Otherwise the low six bits are a repeat count for
        // the next byte: 0xC5 0x07 gives five bytes of 7, and 0xC0 consumes its value byte but
        // writes nothing.
        if (byte < 0xC0) {
          row[filled++] = byte;
          continue;
        }
        std::uint8_t value;
        if (!in.Next(value)) return IMAGE_DATA_ERROR;
        // A run that passes the end of the row is cut there.
        for (int n = byte & 0x3F; n > 0 && filled < stride; --n) row[filled++] = value;
      }
    } else if (!in.Take(row, stride)) {
      return IMAGE_DATA_ERROR;
    }

    if (planes_ == 3) {
      std::uint8_t* out = interleaved.get();
      const std::uint8_t* red = row;
      const std::uint8_t* green = row + bytes_per_line_;
      const std::uint8_t* blue = row + 2 * bytes_per_line_;
      // Covers padding too, which fits because interleaved holds three whole lines. With 4 bytes
      // per line, pixel 1 takes blue from row[9], green from row[5] and red from row[1].
      for (int x = 0; x < bytes_per_line_; ++x) {
        out[3 * x] = blue[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = red[x];
      }
      ConvertRow(destination, out, width_);
    } else if (Converting()) {
      ConvertRow(destination, row, width_);
    } else {
      // Copies only the visible pixels; padding at the end of the stored line is left behind.
      std::memcpy(destination, row, static_cast<std::size_t>(row_bytes_));
    }
  }
  return IMAGE_OK;
}
