// ANM reader.
#include "player/imagefiles/anm_filter.h"

#include <cstring>

#include "engine/foundation/zlib_transfer.h"
#include "engine/foundation/memory_output_stream.h"
#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

// -1 stands before the first frame, because ReadFrame counts up before it reads.
CAnmFlt::CAnmFlt() : CImageFlt(3808, 3908, 3708) { current_frame_ = -1; }

CAnmFlt::~CAnmFlt() = default;

CImageFlt* CAnmFlt::CreateInstance() { return new (std::nothrow) CAnmFlt(); }

std::uint32_t CAnmFlt::Tag() { return FormatTag('A', 'N', 'M', ' '); }

bool CAnmFlt::AcceptsSignature(CInputStream&, std::uint32_t first_four) {
  return first_four == FormatTag('A', 'N', 'M', 'K');
}

// Maps quality to a level from 0 to 9: 57 gives 5, and 100 would give 10 but is held at 9. A
// negative quality is kept as -1.
void CAnmFlt::SetQuality(int quality) {
  if (quality < 0) {
    level_ = -1;
  } else {
    level_ = quality / 10 > 9 ? 9 : quality / 10;
  }
}

// No seek is needed, since ReadFrame seeks to next_chunk_ itself.
void CAnmFlt::Rewind() {
  current_frame_ = -1;
  next_chunk_ = first_frame_;
}

void CAnmFlt::GetFrameRect(CRectangle& rect) { rect = last_rect_; }

// Only the delay of the frame read last is known, asked for by its number or by -1. Other frames
// get the header's default, as their own headers are not looked up.
int CAnmFlt::FrameDelay(int frame) {
  if (frame == current_frame_ || frame == -1) return last_delay_;
  return default_delay_;
}

int CAnmFlt::Open(CInputStream& stream) {
  user_data_.reset();
  user_data_size_ = 0;
  // An open that fails on the header leaves both at -1, and ReadFrame then reports that nothing is
  // open.
  first_frame_ = next_chunk_ = -1;
  std::uint8_t h[kAnmHeaderSize];
  if (!ReadAll(stream, h, sizeof h)) return IMAGE_NOT_RECOGNISED;
  const std::int64_t width = GetU32LE(h + 12), height = GetU32LE(h + 16);
  const std::uint32_t depth = GetU32LE(h + 20);
  // The limit is tested first so that a huge stored depth cannot turn negative in the cast to int.
  if (depth > 32 || !IsPixelDepth(static_cast<int>(depth))) return IMAGE_BAD_HEADER_VALUE;
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  depth_ = static_cast<int>(depth);
  const std::uint32_t frames = GetU32LE(h + 28);
  frame_count_ = frames > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(frames);
  default_delay_ = GetI32LE(h + 32);
  header_value_ = GetI32LE(h + 36);
  ComputeRowBytes();
  stride_ = row_bytes_;
  play_count_ = 1;
  loop_frame_ = 0;
  last_delay_ = default_delay_;
  last_rect_.Set(0, 0, width_, height_);
  if (depth_ == 8 && !ResetPalette(256)) return IMAGE_NO_MEMORY;
  // A provisional start at the first chunk, replaced by the key frame's position once that is
  // found.
  first_frame_ = next_chunk_ = Position(stream);
  return ReadChunksBeforeFirstFrame(stream);
}

// Walks the chunks up to the first key frame. The next chunk is computed from the start of this
// one, so a case may leave part of its body unread: a chunk at 40 with size 20 has its body at 48
// and its successor at 68.
int CAnmFlt::ReadChunksBeforeFirstFrame(CInputStream& stream) {
  for (;;) {
    const std::int64_t at = Position(stream);
    std::uint8_t c[kAnmChunkHeaderSize];
    if (!ReadAll(stream, c, sizeof c)) return IMAGE_OK;  // no key frame: nothing to draw later
    const int id = GetU16LE(c);
    const std::int64_t size = GetU32LE(c + 4);
    const std::int64_t body = at + kAnmChunkHeaderSize;
    switch (id) {
      case kAnmUserData:
        if (size == 0) break;
        // Checked before allocating, so a damaged size cannot ask for more memory than the stream
        // has data.
        if (size > BytesLeft(stream)) return IMAGE_NOT_RECOGNISED;
        user_data_ = TryAllocate<std::uint8_t>(static_cast<std::size_t>(size));
        if (!user_data_) break;  // kept out, the chunk is skipped
        if (!ReadAll(stream, user_data_.get(), static_cast<std::size_t>(size))) {
          user_data_.reset();
          return IMAGE_NOT_RECOGNISED;
        }
        user_data_size_ = static_cast<int>(size);
        break;
      case kAnmPlaySettings: {
        std::uint8_t p[8];
        if (size < 8 || !ReadAll(stream, p, sizeof p)) return IMAGE_NOT_RECOGNISED;
        play_count_ = GetI32LE(p);
        loop_frame_ = GetI32LE(p + 4);
        break;
      }
      case kAnmPalette: {
        std::uint8_t p[4];
        if (size < 4 || !ReadAll(stream, p, sizeof p)) return IMAGE_NOT_RECOGNISED;
        const int first = GetU16LE(p), count = GetU16LE(p + 2);
        // The colours must fit in the chunk: 256 of them need 4 + 768 = 772 bytes.
        if (4 + 3 * static_cast<std::int64_t>(count) > size) return IMAGE_NOT_RECOGNISED;
        std::uint8_t rgb[3];
        for (int i = 0; i < count; ++i) {
          if (!ReadAll(stream, rgb, 3)) return IMAGE_NOT_RECOGNISED;
          // Colours past the palette's end, or in an animation that is not 8-bit, are read and
          // dropped. With first 250 and count 10, entries 250 to 255 are set and four colours are
          // lost.
          if (depth_ == 8 && first + i < 256) {
            win::PALETTEENTRY& e = palette_.entries()[first + i];
            e.peRed = rgb[0];
            e.peGreen = rgb[1];
            e.peBlue = rgb[2];
            e.peFlags = 0;
          }
        }
        break;
      }
      case kAnmKeyFrame:
        // The position of the chunk header is kept, not that of its body, because ReadFrame begins
        // by reading a chunk header.
        first_frame_ = next_chunk_ = at;
        current_frame_ = -1;
        return IMAGE_OK;
      default:
        break;
    }
    if (!SeekTo(stream, body + size)) return IMAGE_OK;
  }
}

// Draws the next frame over the previous one, so the caller must pass the same, untouched pixels
// each time. Where there is nothing to draw, the call returns IMAGE_OK and leaves them alone.
int CAnmFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (next_chunk_ < 0) return IMAGE_NOTHING_OPEN;
  ++current_frame_;
  if (current_frame_ >= frame_count_) return IMAGE_NO_MORE_FRAMES;

  std::int64_t at = next_chunk_;
  std::uint8_t c[kAnmChunkHeaderSize];
  int id = 0;
  std::int64_t size = 0;
  for (;;) {
    if (!SeekTo(stream, at) || !ReadAll(stream, c, sizeof c)) return IMAGE_OK;  // the data ended early
    id = GetU16LE(c);
    size = GetU32LE(c + 4);
    if (id == kAnmKeyFrame || id == kAnmDeltaFrame) break;
    at += kAnmChunkHeaderSize + size;
  }
  // Set before the frame is examined, so that after a bad frame the next call goes on with the
  // following chunk.
  next_chunk_ = at + kAnmChunkHeaderSize + size;

  std::uint8_t f[kAnmFrameHeaderSize];
  if (size < kAnmFrameHeaderSize || !ReadAll(stream, f, sizeof f)) return IMAGE_OK;
  const int delay = GetI32LE(f);
  const std::uint32_t flags = GetU32LE(f + 4);
  const std::int64_t x = GetU32LE(f + 8), y = GetU32LE(f + 12);
  const std::int64_t w = GetU32LE(f + 16), h = GetU32LE(f + 20);
  const std::int64_t unpacked = GetU32LE(f + 24);
  last_delay_ = delay == 0 ? default_delay_ : delay;
  auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
  // The sums are made in 64 bits and then clamped, as two 32-bit fields could overflow the
  // rectangle. Delay and rectangle are updated even for an unchanged frame.
  last_rect_.Set(clamp(x), clamp(y), clamp(x + w), clamp(y + h));
  if (flags & kAnmFrameUnchanged) return IMAGE_OK;

  const std::int64_t stored = size - kAnmFrameHeaderSize;
  if (stored > BytesLeft(stream)) return IMAGE_DATA_ERROR;
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  const void* mapped = nullptr;
  std::unique_ptr<std::uint8_t[]> inflated;
  // An unpacked size of 0 marks data stored as is, which is drawn straight from the mapped stream.
  if (unpacked == 0) {
    if (stored > 0) {
      mapped = stream.Map(static_cast<std::uint32_t>(stored));
      if (mapped == nullptr) return IMAGE_NO_MEMORY;
    }
    data = static_cast<const std::uint8_t*>(mapped);
    data_size = static_cast<std::size_t>(stored);
  } else {
    // No frame of this image can unpack to more than this; a larger claim is not believed.
    const std::int64_t image_bytes = static_cast<std::int64_t>(row_bytes_) * height_;
    // For an image of 10000 bytes the limit is 40000 + 65536 = 105536.
    if (unpacked > 4 * image_bytes + 65536) return IMAGE_DATA_ERROR;
    inflated = TryAllocate<std::uint8_t>(static_cast<std::size_t>(unpacked));
    if (!inflated) return IMAGE_NO_MEMORY;
    CMemoryOutputStream out;
    out.SetBuffer(inflated.get(), static_cast<std::uint32_t>(unpacked));
    if (InflateStream(&out, &stream, static_cast<std::uint32_t>(stored)) != 0) return IMAGE_DATA_ERROR;
    data = inflated.get();
    // The drawing code gets the number of bytes really produced, which may be less than the header
    // claims.
    data_size = static_cast<std::size_t>(out.Size());
  }

  if (id == kAnmKeyFrame) {
    DrawKeyFrame(data, data_size, pixels, pitch);
  } else {
    DrawDeltaFrame(data, data_size, pixels, pitch);
  }
  // Only after drawing, because data points into the mapping.
  if (mapped != nullptr) stream.Unmap(mapped);
  return IMAGE_OK;
}

// Copies whole rows from the top; a last row that is cut short is not drawn, so 2.5 rows of data
// change two rows. A negative pitch moves the destination backwards, while its absolute value
// limits the copy.
void CAnmFlt::DrawKeyFrame(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch) {
  const std::size_t stride = static_cast<std::size_t>(stride_);
  const std::size_t abs_pitch = static_cast<std::size_t>(pitch < 0 ? -static_cast<std::int64_t>(pitch) : pitch);
  const std::size_t copied = abs_pitch < stride ? abs_pitch : stride;
  std::uint8_t* destination = pixels;
  for (int y = 0; y < height_ && size >= stride; ++y, data += stride, size -= stride, destination += pitch) {
    if (Converting()) {
      ConvertRow(destination, data, width_);
    } else {
      std::memcpy(destination, data, copied);
    }
  }
}

// A row code of 0 ends the frame, one with the high bit skips rows, any other says how many coded
// rows follow. Within a row, 0 ends it, the high bit skips pixels, and other values start a run of
// that many pixels. With 8-bit pixels and a rectangle at left 10, top 5, the bytes 82 01 83 02 11
// 22 00 00 go to row 7, column 13, and set two pixels.
void CAnmFlt::DrawDeltaFrame(const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch) {
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  const std::int64_t x0 = last_rect_.left, width = width_, height = height_;
  const int bpp = bytes_per_pixel_;
  const int out_bpp = OutputBytesPerPixel();
  std::int64_t row = last_rect_.top;
  while (p < end) {
    const int code = *p++;
    if (code == 0) return;
    if (code & 0x80) {
      row += code & 0x7F;
      continue;
    }
    for (int n = 0; n < code; ++n, ++row) {
      std::int64_t column = x0;
      for (;;) {
        if (p >= end) return;
        const int op = *p++;
        if (op == 0) break;
        if (op & 0x80) {
          column += op & 0x7F;
          continue;
        }
        const std::size_t bytes = static_cast<std::size_t>(op) * bpp;
        // A run that is cut short is dropped whole; what was drawn before it stays.
        if (static_cast<std::size_t>(end - p) < bytes) return;
        // Only the part of the run inside the image is drawn.
        std::int64_t skip = column < 0 ? -column : 0;
        std::int64_t count = op - skip;
        // At width 100, a run of 5 from column 98 is cut to 2. Past the right edge the count turns
        // negative and the test below skips the drawing.
        if (column + skip + count > width) count = width - column - skip;
        if (row >= 0 && row < height && count > 0) {
          std::uint8_t* destination = pixels + row * pitch + (column + skip) * out_bpp;
          const std::uint8_t* source = p + skip * bpp;
          if (Converting()) {
            ConvertRow(destination, source, static_cast<int>(count));
          } else {
            std::memcpy(destination, source, static_cast<std::size_t>(count) * bpp);
          }
        }
        // Moves past the full run even when it was clipped, or the leftover pixels would be read
        // as codes.
        p += bytes;
        column += op;
      }
    }
  }
}
