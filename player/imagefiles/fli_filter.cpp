// FLI/FLC reader.
#include "player/imagefiles/fli_filter.h"

#include <cstring>

#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

constexpr int kMagicFli = 0xAF11;
constexpr int kMagicFlc = 0xAF12;
constexpr int kFrameChunk = 0xF1FA;
constexpr int kChunkHeader = 6;
constexpr int kFrameHeader = 16;  // chunk header, sub-chunk count, delay, reserved, width, height

enum SubChunk {
  kColour256 = 4,
  kWordDelta = 7,
  kColour64 = 11,
  kByteDelta = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
};

// Bounded reading over one sub-chunk's block.
class BlockReader {
 public:
  // The block is not copied, so it must stay mapped while the reader is in use. When too few bytes
  // are left, a read fails without moving on or touching its output.
  BlockReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool Byte(int& out) {
    if (p_ == end_) return false;
    out = *p_++;
    return true;
  }
  // The sign matters: packet counts use it to tell literal pixels from a repeated value.
  bool SignedByte(int& out) {
    if (p_ == end_) return false;
    out = static_cast<std::int8_t>(*p_++);
    return true;
  }
  bool Word(int& out) {
    if (end_ - p_ < 2) return false;
    out = GetU16LE(p_);
    p_ += 2;
    return true;
  }
  // n bytes in place; null when fewer are left.
  const std::uint8_t* Bytes(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) return nullptr;
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

CFliFlt::CFliFlt() : CImageFlt(3807, 3907, 3707) {}

CImageFlt* CFliFlt::CreateInstance() { return new (std::nothrow) CFliFlt(); }

std::uint32_t CFliFlt::Tag() { return FormatTag('F', 'L', 'I', ' '); }

// The magic number follows the 32-bit file size, which is why the first four bytes are skipped and
// their value is ignored.
bool CFliFlt::AcceptsSignature(CInputStream& stream, std::uint32_t) {
  std::uint8_t bytes[2];
  if (!Skip(stream, 4) || !ReadAll(stream, bytes, 2)) return false;
  int magic = GetU16LE(bytes);
  return magic == kMagicFli || magic == kMagicFlc;
}

// Only the counters change; the pixels are left alone. The next ReadFrame then decodes the first
// frame.
void CFliFlt::Rewind() {
  current_frame_ = -1;
  next_frame_ = first_frame_;
}

void CFliFlt::GetFrameRect(CRectangle& rect) {
  rect.left = 0;
  rect.top = 0;
  rect.right = width_;
  rect.bottom = height_;
}

// Reads the 128-byte header, then walks the chunks to find the first frame and a palette. On
// success first_frame_ and second_frame_ point to chunk positions found by that walk.
int CFliFlt::Open(CInputStream& stream) {
  first_frame_ = second_frame_ = next_frame_ = -1;
  current_frame_ = -1;
  const std::int64_t start = Position(stream);
  std::uint8_t h[128];
  if (!ReadAll(stream, h, sizeof h)) return IMAGE_NOT_RECOGNISED;
  const int magic = GetU16LE(h + 4);
  if (magic != kMagicFli && magic != kMagicFlc) return IMAGE_NOT_RECOGNISED;
  // The format is handled as 8-bit indexed images only.
  if (GetU16LE(h + 12) != 8) return IMAGE_NOT_RECOGNISED;
  const std::int64_t width = GetU16LE(h + 8), height = GetU16LE(h + 10);
  if (!ImageSizeAllowed(width, height)) return IMAGE_BAD_HEADER_VALUE;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  depth_ = 8;
  ComputeRowBytes();
  stride_ = row_bytes_;
  // These offsets count from the start of the animation, and 0 means none is given. They are
  // provisional: the scan below replaces both when it meets the first frame chunk.
  if (GetU32LE(h + 80) != 0) first_frame_ = start + GetU32LE(h + 80);
  if (GetU32LE(h + 84) != 0) second_frame_ = start + GetU32LE(h + 84);
  next_frame_ = first_frame_;

  frame_count_ = GetU16LE(h + 6);
  const std::uint32_t speed = GetU32LE(h + 16);
  // FLI counts in 1/70 seconds, FLC in milliseconds.
  std::int64_t delay = magic == kMagicFlc ? speed : static_cast<std::int64_t>(static_cast<double>(speed) * 100 * 0.14285715);
  // An FLI speed of 5 gives 5 * 100 * 0.14285715 = 71.4, cut to 71 milliseconds. The delay is
  // limited because the field is an int.
  if (delay > 0x7FFFFFFF) delay = 0x7FFFFFFF;
  default_delay_ = static_cast<int>(delay);
  // Multiplied in 64 bits so the limit can be applied before narrowing.
  std::int64_t total = delay * frame_count_;
  header_value_ = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
  if (!ResetPalette(256)) return IMAGE_NO_MEMORY;

  // The palette comes from the first frame that carries a colour chunk.
  std::int64_t position = start + 128;
  // A header that claims no frames still has one frame scanned, so that the frame positions get
  // set.
  const int frames_to_scan = frame_count_ > 0 ? frame_count_ : 1;
  int frames_seen = 0;
  while (frames_seen < frames_to_scan) {
    std::uint8_t c[kChunkHeader];
    if (!SeekTo(stream, position) || !ReadAll(stream, c, sizeof c)) return IMAGE_NOT_RECOGNISED;
    const std::int64_t size = GetU32LE(c);
    const int type = GetU16LE(c + 4);
    // A size below the header's own length is refused. This also guarantees that position moves
    // forward, so the scan ends at the latest when the stream does.
    if (size < kChunkHeader || (type == kFrameChunk && size < kFrameHeader)) return IMAGE_NOT_RECOGNISED;
    if (type == kFrameChunk) {
      if (frames_seen == 0) {
        first_frame_ = next_frame_ = position;
        // This is where the next chunk begins, which need not be a frame; ReadFrame passes over
        // other kinds.
        second_frame_ = position + size;
      }
      ++frames_seen;
      int result = ReadFirstPalette(stream, position);
      // A -1 means this frame has no colour chunk and the scan goes on. Other values, success or
      // error, end Open.
      if (result != -1) return result;
    }
    position += size;
  }
  return IMAGE_OK;
}

// Looks for a colour chunk in the frame at frame_start (the stream is just past its chunk header).
// Answers a result once the palette is read, or -1 when the frame carries none.
int CFliFlt::ReadFirstPalette(CInputStream& stream, std::int64_t frame_start) {
  // The rest of the frame header; its first two bytes are the number of sub-chunks.
  std::uint8_t f[kFrameHeader - kChunkHeader];
  if (!ReadAll(stream, f, sizeof f)) return IMAGE_NOT_RECOGNISED;
  const int sub_chunks = GetU16LE(f);
  std::int64_t position = frame_start + kFrameHeader;
  for (int i = 0; i < sub_chunks; ++i) {
    std::uint8_t c[kChunkHeader];
    if (!SeekTo(stream, position) || !ReadAll(stream, c, sizeof c)) return IMAGE_NOT_RECOGNISED;
    const std::int64_t size = GetU32LE(c);
    const int type = GetU16LE(c + 4);
    if (size < kChunkHeader) return IMAGE_NOT_RECOGNISED;
    if (type == kColour256 || type == kColour64) {
      std::uint8_t w[2];
      if (!ReadAll(stream, w, 2)) return IMAGE_NOT_RECOGNISED;
      const int packets = GetU16LE(w);
      // kColour64 components run from 0 to 63 and are scaled up by two bits, so 63 becomes 252.
      const int shift = type == kColour64 ? 2 : 0;
      win::PALETTEENTRY* entries = palette_.entries();
      int index = 0;
      for (int p = 0; p < packets; ++p) {
        if (!ReadAll(stream, w, 2)) return IMAGE_NOT_RECOGNISED;
        // The skip is added to where the last packet stopped. A packet with skip 10 and count 5
        // sets entries 10 to 14, and a following skip of 3 starts at entry 18.
        index += w[0];
        // A byte cannot hold 256, so 0 stands for it.
        int count = w[1] == 0 ? 256 : w[1];
        for (int k = 0; k < count; ++k, ++index) {
          std::uint8_t rgb[3];
          if (!ReadAll(stream, rgb, 3)) return IMAGE_NOT_RECOGNISED;
          // Colours past the end of the palette are still read, which keeps the stream in step
          // with the packets.
          if (index < 256) {
            entries[index].peRed = static_cast<std::uint8_t>(rgb[0] << shift);
            entries[index].peGreen = static_cast<std::uint8_t>(rgb[1] << shift);
            entries[index].peBlue = static_cast<std::uint8_t>(rgb[2] << shift);
          }
        }
      }
      return IMAGE_OK;
    }
    position += size;
  }
  return -1;
}

// Decodes the next frame on top of what pixels holds. The delta sub-chunks change just the parts
// they name, so the buffer must still contain the previous frame. The frame counters move only
// after every sub-chunk has been handled, so an error leaves them where they were.
int CFliFlt::ReadFrame(CInputStream& stream, std::uint8_t* pixels, int pitch, std::uint8_t*) {
  if (next_frame_ < 0) return IMAGE_NOTHING_OPEN;
  if (current_frame_ >= frame_count_) return IMAGE_NO_MORE_FRAMES;
  std::int64_t position = next_frame_;
  std::uint8_t c[kChunkHeader];
  std::int64_t size = 0;
  for (;;) {
    if (!SeekTo(stream, position) || !ReadAll(stream, c, sizeof c)) return IMAGE_NO_MORE_FRAMES;
    size = GetU32LE(c);
    if (size < kChunkHeader) return IMAGE_DATA_ERROR;
    if (GetU16LE(c + 4) == kFrameChunk) break;
    // Chunks of other kinds between frames are stepped over. The size check above ensures
    // progress.
    position += size;
  }
  if (size < kFrameHeader) return IMAGE_DATA_ERROR;
  std::uint8_t f[kFrameHeader - kChunkHeader];
  if (!ReadAll(stream, f, sizeof f)) return IMAGE_NO_MORE_FRAMES;
  const std::int64_t frame_end = position + size;
  const int sub_chunks = GetU16LE(f);

  std::int64_t sub = position + kFrameHeader;
  for (int i = 0; i < sub_chunks; ++i) {
    if (!SeekTo(stream, sub) || !ReadAll(stream, c, sizeof c)) return IMAGE_NO_MORE_FRAMES;
    const std::int64_t sub_size = GetU32LE(c);
    const int type = GetU16LE(c + 4);
    if (sub_size < kChunkHeader) return IMAGE_DATA_ERROR;
    const std::int64_t body = sub_size - kChunkHeader;
    if (type == kBlack) {
      // This kind needs no data, so its body is not looked at.
      ApplySubChunk(type, nullptr, 0, pixels, pitch);
    } else if (type == kWordDelta || type == kByteDelta || type == kByteRun || type == kCopy) {
      // Checked before mapping, so a damaged size cannot ask for more than the stream has left.
      if (body > BytesLeft(stream)) return IMAGE_DATA_ERROR;
      if (body > 0) {
        const void* block = stream.Map(static_cast<std::uint32_t>(body));
        if (block == nullptr) return IMAGE_NO_MEMORY;
        int result = ApplySubChunk(type, static_cast<const std::uint8_t*>(block), static_cast<std::size_t>(body),
                                   pixels, pitch);
        // Has to come before the result is tested, or an error return would leave the block
        // mapped.
        stream.Unmap(block);
        if (result != IMAGE_OK) return result;
      }
    }
    // Advances by the declared size, whatever the decoder consumed.
    sub += sub_size;
  }

  // Files end with a ring frame that turns the last image back into the first; reading then goes
  // on with the second frame, and the image shows frame 0 again.
  if (current_frame_ == frame_count_ - 1 && second_frame_ >= 0) {
    // With 3 frames, current_frame_ goes 0, 1, 2; the fourth read decodes the ring frame and sets
    // it to 0, and the fifth continues with the second frame. Reading therefore loops without a
    // seek to the start.
    next_frame_ = second_frame_;
    current_frame_ = 0;
  } else {
    next_frame_ = frame_end;
    ++current_frame_;
  }
  return IMAGE_OK;
}

// Writes n palette indices at a position and cuts them off at the right edge; rows outside the
// image are ignored. x is not checked for being negative: the decoders start it at 0 and only add
// to it.
void CFliFlt::Put(std::uint8_t* pixels, int pitch, std::int64_t x, std::int64_t y, const std::uint8_t* source,
                  std::int64_t n) {
  if (y < 0 || y >= height_ || x >= width_ || n <= 0) return;
  if (x + n > width_) n = width_ - x;
  // x counts pixels, while the output may have several bytes per pixel after conversion.
  std::uint8_t* destination = pixels + y * pitch + x * OutputBytesPerPixel();
  if (Converting()) {
    ConvertRow(destination, source, static_cast<int>(n));
  } else {
    std::memcpy(destination, source, static_cast<std::size_t>(n));
  }
}

// Feeds Put from a 256-byte buffer, so a run of 600 goes out as 256, 256 and 88. Clipping is left
// to Put.
void CFliFlt::Fill(std::uint8_t* pixels, int pitch, std::int64_t x, std::int64_t y, std::uint8_t value,
                   std::int64_t n) {
  std::uint8_t run[256];
  while (n > 0) {
    std::int64_t piece = n > 256 ? 256 : n;
    std::memset(run, value, static_cast<std::size_t>(piece));
    Put(pixels, pitch, x, y, run, piece);
    x += piece;
    n -= piece;
  }
}

// Applies one sub-chunk's body to the image. Data that ends early is not treated as an error:
// decoding stops, what has been drawn stays, and the result is still IMAGE_OK.
int CFliFlt::ApplySubChunk(int type, const std::uint8_t* data, std::size_t size, std::uint8_t* pixels, int pitch) {
  BlockReader in(data, size);
  switch (type) {
    case kBlack:
      // Colour 0 everywhere, in the output format.
      for (int y = 0; y < height_; ++y) Fill(pixels, pitch, 0, y, 0, width_);
      break;
    case kCopy:
      for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = in.Bytes(static_cast<std::size_t>(width_));
        if (row == nullptr) break;
        Put(pixels, pitch, 0, y, row, width_);
      }
      break;
    case kByteRun:
      for (int y = 0; y < height_; ++y) {
        int ignored;
        // Each row begins with a packet count, which is passed over because the width decides when
        // the row is full.
        if (!in.Byte(ignored)) return IMAGE_OK;
        std::int64_t x = 0;
        while (x < width_) {
          int count;
          if (!in.SignedByte(count)) return IMAGE_OK;
          // Here a positive count repeats one value and a negative one introduces literal bytes,
          // the reverse of the delta sub-chunks below. A count of 0 draws nothing, and reading
          // goes on.
          if (count > 0) {
            int value;
            if (!in.Byte(value)) return IMAGE_OK;
            Fill(pixels, pitch, x, y, static_cast<std::uint8_t>(value), count);
            x += count;
          } else {
            const std::uint8_t* literal = in.Bytes(static_cast<std::size_t>(-count));
            if (literal == nullptr) return IMAGE_OK;
            Put(pixels, pitch, x, y, literal, -count);
            x += -count;
          }
        }
      }
      break;
    case kByteDelta: {
      int first, lines;
      if (!in.Word(first) || !in.Word(lines)) break;
      if (first >= height_) break;
      // Keeps the loop inside the image when the line count reaches past the bottom.
      if (lines > height_ - first) lines = height_ - first;
      for (int y = first; y < first + lines; ++y) {
        int packets;
        if (!in.Byte(packets)) break;
        std::int64_t x = 0;
        for (int p = 0; p < packets; ++p) {
          int skip, count;
          if (!in.Byte(skip) || !in.SignedByte(count)) return IMAGE_OK;
          // Skips are relative to the end of the previous packet: after 2 pixels at column 3, a
          // skip of 4 leads to column 9.
          x += skip;
          if (count > 0) {
            const std::uint8_t* literal = in.Bytes(static_cast<std::size_t>(count));
            if (literal == nullptr) return IMAGE_OK;
            Put(pixels, pitch, x, y, literal, count);
            x += count;
          } else if (count < 0) {
            int value;
            if (!in.Byte(value)) return IMAGE_OK;
            Fill(pixels, pitch, x, y, static_cast<std::uint8_t>(value), -count);
            x += -count;
          }
        }
      }
      break;
    }
    case kWordDelta: {
      int lines;
      if (!in.Word(lines)) break;
      // Only lines that have packets are counted in lines; skipped ones are not. The height test
      // therefore also has to end the loop.
      std::int64_t y = 0;
      int last_byte = -1;
      while (lines > 0 && y < height_) {
        int word;
        if (!in.Word(word)) break;
        // The top two bits tell control words from a packet count. Several control words may come
        // before the count that completes a line, so those cases continue the outer loop without
        // using up a line.
        switch (word & 0xC000) {
          case 0xC000:  // skip lines
            // The word is a negative 16-bit number of lines: 0xFFFD moves down by 0x10000 - 0xFFFD
            // = 3.
            y += 0x10000 - word;
            continue;
          case 0x8000:  // the line's last pixel, stored after its packets
            // Held back until the line's packets are drawn, since they are still to be read.
            last_byte = word & 0xFF;
            continue;
          case 0x4000:
            continue;
          default:
            break;
        }
        std::int64_t x = 0;
        for (int p = 0; p < word; ++p) {
          int skip, count;
          if (!in.Byte(skip) || !in.SignedByte(count)) return IMAGE_OK;
          x += skip;
          if (count > 0) {
            // Counts are in pairs of pixels, so a count of 3 takes 6 bytes.
            const std::uint8_t* literal = in.Bytes(2 * static_cast<std::size_t>(count));
            if (literal == nullptr) return IMAGE_OK;
            Put(pixels, pitch, x, y, literal, 2 * count);
            x += 2 * count;
          } else if (count < 0) {
            const std::uint8_t* pair = in.Bytes(2);
            if (pair == nullptr) return IMAGE_OK;
            // A negative count repeats one pair: -3 draws the two pixels three times and moves x
            // by 6.
            for (int k = 0; k < -count; ++k, x += 2) Put(pixels, pitch, x, y, pair, 2);
          }
        }
        // Packets cover pixels in pairs, so the last column of an odd width is set on its own.
        // Clearing last_byte keeps the value from reaching the next line.
        if (last_byte >= 0) {
          std::uint8_t value = static_cast<std::uint8_t>(last_byte);
          Put(pixels, pitch, width_ - 1, y, &value, 1);
          last_byte = -1;
        }
        ++y;
        --lines;
      }
      break;
    }
    default:
      break;
  }
  return IMAGE_OK;
}
