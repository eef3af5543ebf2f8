// Small helpers through which the filters use the byte streams: whole reads answered as a flag,
// 64-bit positions, and little-endian values taken from bytes already read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/output_stream.h"

namespace imagefiles {

inline bool ReadAll(CInputStream& stream, void* buffer, std::size_t n) {
  return stream.ReadExact(buffer, static_cast<std::uint32_t>(n)) == 0;
}

// Reads up to n bytes and answers how many arrived.
inline std::size_t ReadSome(CInputStream& stream, void* buffer, std::size_t n) {
  std::uint32_t count = 0;
  stream.Read(buffer, static_cast<std::uint32_t>(n), &count);
  return count;
}

inline std::int64_t Position(CInputStream& stream) { return static_cast<std::int64_t>(stream.Tell()); }
inline std::int64_t Length(CInputStream& stream) { return static_cast<std::int64_t>(stream.Size()); }
inline std::int64_t BytesLeft(CInputStream& stream) { return Length(stream) - Position(stream); }

// Moves to an absolute position; false when the stream cannot get there (past its end).
inline bool SeekTo(CInputStream& stream, std::int64_t position) {
  if (position < 0 || position > Length(stream) || position > 0x7FFFFFFF) return false;
  return static_cast<std::int64_t>(stream.Seek(static_cast<std::int32_t>(position), SEEK_FROM_START)) == position;
}

inline bool Skip(CInputStream& stream, std::int64_t n) { return SeekTo(stream, Position(stream) + n); }

inline bool WriteAll(COutputStream& stream, const void* buffer, std::size_t n) {
  return stream.Write(buffer, static_cast<std::uint32_t>(n)) == 0;
}
inline std::int64_t Position(COutputStream& stream) { return static_cast<std::int64_t>(stream.Tell()); }
inline bool SeekTo(COutputStream& stream, std::int64_t position) {
  if (position < 0 || position > 0x7FFFFFFF) return false;
  return static_cast<std::int64_t>(stream.Seek(static_cast<std::int32_t>(position), SEEK_FROM_START)) == position;
}
inline void SeekToEnd(COutputStream& stream) { stream.Seek(0, SEEK_FROM_END); }

inline std::uint16_t GetU16LE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32LE(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32LE(p)); }
inline std::uint32_t GetU32BE(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline void PutU16LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A heap block that answers null instead of throwing when memory runs out.
template <class T>
std::unique_ptr<T[]> TryAllocate(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}
template <class T>
std::unique_ptr<T[]> TryAllocateZeroed(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

// Reads a stream byte by byte through a block of its own, for the run-length decoders. It reads
// ahead, so the stream's position afterwards is not where decoding stopped.
class StreamByteReader {
 public:
  explicit StreamByteReader(CInputStream& stream) : stream_(stream) {}
  // One byte into out; false at the end of the data.
  bool Next(std::uint8_t& out) {
    if (next_ == end_ && !Refill()) return false;
    out = buffer_[next_++];
    return true;
  }
  // n bytes into out; false when the data ends first (the bytes that were there are delivered).
  bool Take(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      if (next_ == end_ && !Refill()) return false;
      std::size_t piece = end_ - next_ < n ? end_ - next_ : n;
      std::memcpy(out, buffer_ + next_, piece);
      next_ += piece;
      out += piece;
      n -= piece;
    }
    return true;
  }

 private:
  bool Refill() {
    next_ = 0;
    end_ = ReadSome(stream_, buffer_, sizeof buffer_);
    return end_ > 0;
  }
  CInputStream& stream_;
  std::uint8_t buffer_[4096];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace imagefiles
