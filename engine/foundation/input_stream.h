// The byte input stream through which the loaders read files and memory blocks: bytes, and
// 16- and 32-bit values in either byte order. Every reader answers a ResultCode; a short read
// answers RESULT_END_OF_DATA and delivers the bytes that were there, while the typed readers
// then leave their output untouched.
#pragma once

#include <cstdint>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/result_code.h"

// Origins of Seek.
inline constexpr int SEEK_FROM_START = 0;
inline constexpr int SEEK_FROM_CURRENT = 1;
inline constexpr int SEEK_FROM_END = 2;

class CInputStream {
 public:
  virtual ~CInputStream() = default;

  // ReadExact, with the number of bytes that arrived in *count.
  virtual ResultCode Read(void* buffer, std::uint32_t n, std::uint32_t* count);
  virtual ResultCode ReadExact(void* buffer, std::uint32_t n) = 0;
  virtual ResultCode ReadByte(std::uint8_t* value) = 0;

  virtual ResultCode ReadU16LE(std::uint16_t* value);
  virtual ResultCode ReadU32LE(std::uint32_t* value);
  virtual ResultCode ReadU16BE(std::uint16_t* value);
  virtual ResultCode ReadU32BE(std::uint32_t* value);
  virtual ResultCode ReadI32LE(std::int32_t* value);
  virtual ResultCode ReadI32BE(std::int32_t* value);

  // n values; the little-endian forms are one Read in the machine's order, the big-endian forms
  // swap each value's bytes after a read that succeeded.
  virtual ResultCode ReadU16ArrayLE(std::uint16_t* values, std::uint32_t n);
  virtual ResultCode ReadU32ArrayLE(std::uint32_t* values, std::uint32_t n);
  virtual ResultCode ReadI32ArrayLE(std::int32_t* values, std::uint32_t n);
  virtual ResultCode ReadU16ArrayBE(std::uint16_t* values, std::uint32_t n);
  virtual ResultCode ReadU32ArrayBE(std::uint32_t* values, std::uint32_t n);
  virtual ResultCode ReadI32ArrayBE(std::int32_t* values, std::uint32_t n);

  // Position from the start of the stream, and its length.
  virtual std::uint32_t Tell() = 0;
  virtual std::uint32_t Size() = 0;
  // whence SEEK_FROM_START, SEEK_FROM_CURRENT or SEEK_FROM_END; the target is clamped to the
  // stream; answers the new position.
  virtual std::uint32_t Seek(std::int32_t offset, int whence) = 0;

  // Reading from a file handle (file streams only; memory streams answer 0 and -1).
  virtual ResultCode Attach(FileHandle file) = 0;
  virtual FileHandle Detach() = 0;

  // n bytes as one block, or null for n = 0 or when they cannot be had. The block stays valid
  // until Unmap.
  virtual const void* Map(std::uint32_t n);
  virtual void Unmap(const void* block);

 protected:
  CInputStream() = default;
  CInputStream(const CInputStream&) = delete;
  CInputStream& operator=(const CInputStream&) = delete;
};
