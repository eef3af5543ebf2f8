// ANM writer: the header, the chunks before the frames, key frames and delta frames.
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/zlib_transfer.h"
#include "player/imagefiles/anm_filter.h"
#include "player/imagefiles/image_result.h"
#include "player/imagefiles/stream_access.h"

using namespace imagefiles;

namespace {

// Encodes the rows of a changed rectangle as the delta byte code.
class DeltaEncoder {
 public:
  // The encoder keeps the pointers and the reference, not copies, so both images and out must
  // outlive it. One pitch and one pixel size serve both images, which must therefore share the
  // same layout.
  DeltaEncoder(const std::uint8_t* previous, const std::uint8_t* image, int pitch, int bytes_per_pixel,
               std::vector<std::uint8_t>& out)
      : previous_(previous), image_(image), pitch_(pitch), bpp_(bytes_per_pixel), out_(out) {}

  bool Same(int x, int y) const {
    return std::memcmp(previous_ + static_cast<std::int64_t>(y) * pitch_ + x * bpp_,
                       image_ + static_cast<std::int64_t>(y) * pitch_ + x * bpp_, static_cast<std::size_t>(bpp_)) == 0;
  }

  // The first and last differing column of a row; false when the row is unchanged.
  bool Changes(int y, int width, int& first, int& last) const {
    // The value -1 marks that no difference has been found yet. last moves on with each differing
    // column, so after the loop it holds the rightmost one.
    first = -1;
    last = -1;
    for (int x = 0; x < width; ++x) {
      if (!Same(x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return first >= 0;
  }

  // Walks the rows of the rectangle and appends to out_. A byte with the top bit set skips that
  // many unchanged rows; a byte from 1 to 127 opens a group of that many changed rows; a 0 closes
  // the stream. Changed, unchanged, unchanged, changed gives 01, row, 00, 82, 01, row, 00, 00.
  // Rows skipped at the very end would be dropped without a byte, which loses nothing because an
  // unchanged tail needs no code.
  void Encode(int x0, int y0, int width, int height, int image_width) {
    int pending_rows = 0;
    std::size_t group = 0;
    bool group_open = false;
    for (int y = y0; y < y0 + height; ++y) {
      int first = 0, last = 0;
      if (!Changes(y, image_width, first, last)) {
        // A skip count has seven bits, so 127 rows are flushed at once as 0xFF, which is 0x80 |
        // 127.
        if (++pending_rows == 127) {
          out_.push_back(0xFF);
          pending_rows = 0;
        }
        group_open = false;
        continue;
      }
      if (pending_rows > 0) {
        out_.push_back(static_cast<std::uint8_t>(0x80 | pending_rows));
        pending_rows = 0;
      }
      // The group's count byte is written as 0 and raised in place as rows follow. It is
      // remembered by index rather than by pointer because push_back may move the vector's
      // storage. At 127 a new group starts, since 128 would set the top bit and read as a skip.
      if (!group_open || out_[group] == 127) {
        group = out_.size();
        out_.push_back(0);
        group_open = true;
      }
      ++out_[group];
      EncodeRow(y, x0, first, last);
      // The 0 ends the row. It cannot be confused with a run, because EncodeRow writes no count of
      // 0.
      out_.push_back(0);
    }
    out_.push_back(0);
    (void)width;
  }

 private:
  // Emits one row as skips (top bit set) and literal runs (count, then pixels), measured from x0.
  // Here pending counts pixels passed but not yet emitted. With 8-bit pixels, x0 = 10 and changes
  // at 12 and 15, the gaps are too short to skip, so the row becomes two literals of 3 pixels:
  // columns 10 to 12 and 13 to 15.
  void EncodeRow(int y, int x0, int first, int last) {
    // A gap shorter than this is copied along with the changed pixels after it instead of being
    // coded as a skip.
    const int move_threshold = bpp_ == 1 ? 4 : 2;
    int pending = first - x0;
    int column = first;
    for (;;) {
      while (column <= last && Same(column, y)) {
        ++column;
        ++pending;
      }
      if (column > last) return;
      if (pending >= move_threshold) {
        // Long skips are split: 200 pixels become 0xFF (127) and 0xC9 (0x80 | 73). A skip of
        // exactly 127 needs no second byte.
        for (; pending >= 127; pending -= 127) out_.push_back(0xFF);
        if (pending > 0) out_.push_back(static_cast<std::uint8_t>(0x80 | pending));
        pending = 0;
      }
      while (column <= last && !Same(column, y)) {
        ++column;
        ++pending;
      }
      // The literal begins pending pixels back, so it also covers a short unchanged gap that was
      // not turned into a skip.
      int start = column - pending;
      while (pending > 0) {
        // A literal count must stay below 0x80 to differ from a skip, so 200 pixels go out as runs
        // of 127 and 73.
        int piece = pending > 127 ? 127 : pending;
        out_.push_back(static_cast<std::uint8_t>(piece));
        const std::uint8_t* source = image_ + static_cast<std::int64_t>(y) * pitch_ + start * bpp_;
        out_.insert(out_.end(), source, source + static_cast<std::size_t>(piece) * bpp_);
        start += piece;
        pending -= piece;
      }
    }
  }

  const std::uint8_t* previous_;
  const std::uint8_t* image_;
  int pitch_;
  int bpp_;
  std::vector<std::uint8_t>& out_;
};

}  // namespace

// The size field counts the body alone, not the chunk header. Header bytes that are not set here
// stay zero.
int CAnmFlt::WriteChunk(COutputStream& stream, int id, const void* body, std::uint32_t size) {
  std::uint8_t c[kAnmChunkHeaderSize] = {};
  PutU16LE(c, static_cast<std::uint32_t>(id));
  PutU32LE(c + 4, size);
  if (!WriteAll(stream, c, sizeof c)) return IMAGE_WRITE_FAILED;
  if (size > 0 && !WriteAll(stream, body, size)) return IMAGE_WRITE_FAILED;
  return IMAGE_OK;
}

// Resets the writing state, then writes the file header and the optional chunks. It has to come
// before WriteAnimationFrame, and FinishWriting has to come last, because the frame count and
// total time written here are only the caller's forecast.
int CAnmFlt::BeginAnimation(COutputStream& stream, int width, int height, int depth, int frame_count,
                            int default_delay, int play_count, int loop_frame, const void* user_data,
                            int user_data_size) {
  if (width < 1 || height < 1 || !IsPixelDepth(depth)) return IMAGE_BAD_ARGUMENT;
  play_count_ = play_count;
  loop_frame_ = loop_frame;
  // The value -1 means no frame has been written, which is what lets WriteAnimationFrame put the
  // palette before the first one.
  current_frame_ = -1;
  frames_written_ = 0;
  // While this is negative, AdjustLastFrame has no frame to lengthen and returns at once.
  last_frame_header_ = -1;
  user_data_.reset();
  user_data_size_ = 0;
  width_ = width;
  height_ = height;
  depth_ = depth;
  frame_count_ = frame_count;
  default_delay_ = default_delay;
  header_value_ = 0;
  // The width and depth must be set before this call, and stride_ can be copied only after it.
  ComputeRowBytes();
  stride_ = row_bytes_;

  std::uint8_t h[kAnmHeaderSize] = {'A', 'N', 'M', 'K'};
  PutU32LE(h + 12, static_cast<std::uint32_t>(width));
  PutU32LE(h + 16, static_cast<std::uint32_t>(height));
  PutU32LE(h + 20, static_cast<std::uint32_t>(depth));
  PutU32LE(h + 28, static_cast<std::uint32_t>(frame_count));
  PutU32LE(h + 32, static_cast<std::uint32_t>(default_delay));
  // The product is formed in 64 bits and cut to the 32-bit field. FinishWriting replaces it with
  // the sum of the delays actually shown.
  PutU32LE(h + 36, static_cast<std::uint32_t>(static_cast<std::int64_t>(frame_count) * default_delay));
  if (!WriteAll(stream, h, sizeof h)) return IMAGE_WRITE_FAILED;
  // A play count of 1 gets no settings chunk, and loop_frame is then not stored in the file
  // either.
  if (play_count != 1) {
    std::uint8_t p[8];
    PutU32LE(p, static_cast<std::uint32_t>(play_count));
    PutU32LE(p + 4, static_cast<std::uint32_t>(loop_frame));
    if (int r = WriteChunk(stream, kAnmPlaySettings, p, sizeof p); r != IMAGE_OK) return r;
  }
  if (user_data != nullptr && user_data_size > 0) {
    if (int r = WriteChunk(stream, kAnmUserData, user_data, static_cast<std::uint32_t>(user_data_size));
        r != IMAGE_OK) {
      return r;
    }
  }
  return IMAGE_OK;
}

// Without a previous image the frame is stored whole as a key frame; otherwise only the rectangle
// that differs is stored. Both images are read with the same pitch. An unchanged frame normally
// adds no chunk and its time goes to the frame before it.
int CAnmFlt::WriteAnimationFrame(COutputStream& stream, const std::uint8_t* previous, const std::uint8_t* image,
                                 int width, int height, int pitch, int, const win::LOGPALETTE* palette, int delay,
                                 int flags) {
  if (image == nullptr || width != width_ || height != height_) return IMAGE_BAD_ARGUMENT;
  // A delay of 0 shows the frame for the default delay.
  const int shown = delay == 0 ? default_delay_ : delay;
  // The total is raised here, before the kinds of frame part, so time merged into the previous
  // frame counts as well.
  header_value_ += shown;
  if (current_frame_ == -1 && depth_ == 8 && palette != nullptr) {
    // The body is zeroed and holds 256 entries regardless of the palette's size, so entries beyond
    // a shorter palette are black.
    std::uint8_t body[4 + 768] = {};
    PutU16LE(body, 0);
    PutU16LE(body + 2, 256);
    const win::PALETTEENTRY* entries = PaletteEntries(palette);
    const int count = palette->palNumEntries < 256 ? palette->palNumEntries : 256;
    for (int i = 0; i < count; ++i) {
      body[4 + 3 * i] = entries[i].peRed;
      body[5 + 3 * i] = entries[i].peGreen;
      body[6 + 3 * i] = entries[i].peBlue;
    }
    if (int r = WriteChunk(stream, kAnmPalette, body, sizeof body); r != IMAGE_OK) return r;
  }

  // Each frame keeps its own delay.
  std::uint8_t f[kAnmFrameHeaderSize] = {};
  // The field takes the delay as given, so a 0 stays in the file as the sign for the default
  // delay.
  PutU32LE(f, static_cast<std::uint32_t>(delay));
  std::vector<std::uint8_t> data;
  int id;
  try {
    if (previous == nullptr) {
      id = kAnmKeyFrame;
      PutU32LE(f + 16, static_cast<std::uint32_t>(width));
      PutU32LE(f + 20, static_cast<std::uint32_t>(height));
      // Key frame rows are packed to row_bytes_ each, which drops whatever padding the caller's
      // pitch adds. The signed 64-bit row offset lets the pitch be negative.
      data.resize(static_cast<std::size_t>(row_bytes_) * height);
      for (int y = 0; y < height; ++y) {
        std::memcpy(data.data() + static_cast<std::size_t>(y) * row_bytes_, image + static_cast<std::int64_t>(y) * pitch,
                    static_cast<std::size_t>(row_bytes_));
      }
    } else {
      id = kAnmDeltaFrame;
      DeltaEncoder encoder(previous, image, pitch, bytes_per_pixel_, data);
      // The starting values lie outside the image, so the first changed row replaces them. A
      // first_row still at -1 after the loop means the images are identical.
      int min_first = width, max_last = -1, first_row = -1, last_row = -1;
      for (int y = 0; y < height; ++y) {
        int first = 0, last = 0;
        if (!encoder.Changes(y, width, first, last)) continue;
        if (first < min_first) min_first = first;
        if (last > max_last) max_last = last;
        if (first_row < 0) first_row = y;
        last_row = y;
      }
      // With kAnmFrameUnchanged requested, an identical frame is written as a delta frame with no
      // data and the full image size. Without it, the previous frame is shown longer and neither
      // frames_written_ nor current_frame_ moves.
      if (first_row < 0) {
        if ((flags & kAnmFrameUnchanged) == 0) {
          AdjustLastFrame(stream, shown);
          return IMAGE_OK;
        }
        PutU32LE(f + 4, kAnmFrameUnchanged);
        PutU32LE(f + 16, static_cast<std::uint32_t>(width));
        PutU32LE(f + 20, static_cast<std::uint32_t>(height));
        return WriteFrameChunk(stream, id, f, nullptr, 0);
      }
      PutU32LE(f + 8, static_cast<std::uint32_t>(min_first));
      PutU32LE(f + 12, static_cast<std::uint32_t>(first_row));
      // Both bounds are inclusive, hence the + 1: columns 10 to 15 give a width of 6.
      PutU32LE(f + 16, static_cast<std::uint32_t>(max_last - min_first + 1));
      PutU32LE(f + 20, static_cast<std::uint32_t>(last_row - first_row + 1));
      encoder.Encode(min_first, first_row, max_last - min_first + 1, last_row - first_row + 1, width);
    }
  } catch (const std::bad_alloc&) {
    // The frame's data is built in full before its chunk is started, so a failed allocation here
    // leaves no partial frame chunk in the stream.
    return IMAGE_NO_MEMORY;
  }
  return WriteFrameChunk(stream, id, f, data.data(), data.size());
}

// Writes the chunk header, frame header and data, then goes back to fill in the chunk's size, so
// the stream must be seekable. The frame state is updated only once all of this has succeeded.
int CAnmFlt::WriteFrameChunk(COutputStream& stream, int id, const std::uint8_t header[kAnmFrameHeaderSize],
                             const std::uint8_t* data, std::size_t size) {
  std::uint8_t f[kAnmFrameHeaderSize];
  std::memcpy(f, header, sizeof f);
  const bool packed = level_ != 0 && size > 0;
  // This field holds the unpacked size when the data is deflated and 0 when it is stored raw or
  // absent, so it also tells the two forms apart.
  PutU32LE(f + 24, packed ? static_cast<std::uint32_t>(size) : 0);

  const std::int64_t chunk_at = Position(stream);
  // The chunk's size is provisional until the data is written.
  std::uint8_t provisional[kAnmChunkHeaderSize] = {};
  PutU16LE(provisional, static_cast<std::uint32_t>(id));
  PutU32LE(provisional + 4, kAnmFrameHeaderSize);
  if (!WriteAll(stream, provisional, sizeof provisional)) return IMAGE_WRITE_FAILED;
  const std::int64_t frame_header_at = Position(stream);
  if (!WriteAll(stream, f, sizeof f)) return IMAGE_WRITE_FAILED;
  if (size > 0) {
    if (packed) {
      CMemoryInputStream source;
      source.SetMemory(data, static_cast<std::uint32_t>(size));
      if (DeflateStream(&stream, &source, static_cast<std::uint32_t>(size), level_) != 0) return IMAGE_WRITE_FAILED;
    } else if (!WriteAll(stream, data, size)) {
      return IMAGE_WRITE_FAILED;
    }
  }
  const std::int64_t end = Position(stream);
  std::uint8_t c[kAnmChunkHeaderSize] = {};
  PutU16LE(c, static_cast<std::uint32_t>(id));
  // The deflated length is known only now. Measuring from the frame header leaves the chunk header
  // out, as WriteChunk does.
  PutU32LE(c + 4, static_cast<std::uint32_t>(end - frame_header_at));
  if (!SeekTo(stream, chunk_at) || !WriteAll(stream, c, sizeof c)) return IMAGE_WRITE_FAILED;
  // Without this the next chunk would overwrite the frame's data.
  SeekToEnd(stream);
  // The delay is the first field of the frame header, so this position is also where
  // AdjustLastFrame writes the new delay.
  last_frame_header_ = frame_header_at;
  last_delay_field_ = static_cast<int>(GetU32LE(f));
  ++frames_written_;
  ++current_frame_;
  return IMAGE_OK;
}

// The value is a resolved delay, not a 0 for the default. With a default of 100, a stored 0 and a
// value of 50, the field becomes 150. Repeated calls add up, because last_delay_field_ follows the
// file.
void CAnmFlt::AdjustLastFrame(COutputStream& stream, int value) {
  if (last_frame_header_ < 0) return;
  // A field of 0 stands for the default delay; lengthen what the frame actually shows.
  int shown = last_delay_field_ == 0 ? default_delay_ : last_delay_field_;
  last_delay_field_ = shown + value;
  std::uint8_t bytes[4];
  PutU32LE(bytes, static_cast<std::uint32_t>(last_delay_field_));
  if (SeekTo(stream, last_frame_header_)) WriteAll(stream, bytes, sizeof bytes);
  SeekToEnd(stream);
}

// Replaces the forecast from BeginAnimation with the real figures: frames merged into their
// predecessor are not counted, but their time is. The offsets 28 and 36 are absolute, so the ANM
// header must stand at the start of the stream.
void CAnmFlt::FinishWriting(COutputStream& stream) {
  std::uint8_t bytes[4];
  PutU32LE(bytes, static_cast<std::uint32_t>(frames_written_));
  if (SeekTo(stream, 28)) WriteAll(stream, bytes, sizeof bytes);
  PutU32LE(bytes, static_cast<std::uint32_t>(header_value_));
  if (SeekTo(stream, 36)) WriteAll(stream, bytes, sizeof bytes);
  SeekToEnd(stream);
}
