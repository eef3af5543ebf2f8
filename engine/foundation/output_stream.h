// The byte output stream through which the writers fill memory blocks and files.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/result_code.h"

class COutputStream {
 public:
  virtual ~COutputStream() = default;

  // All n bytes, or a ResultCode.
  virtual ResultCode Write(const void* buffer, std::uint32_t n) = 0;
  // Writes out what is buffered; the answer is what callers check to know that the data arrived.
  virtual ResultCode Flush() = 0;
  virtual std::uint32_t Size() = 0;
  virtual std::uint32_t Tell() = 0;
  // whence SEEK_FROM_START, SEEK_FROM_CURRENT or SEEK_FROM_END; answers the new position.
  virtual std::uint32_t Seek(std::int32_t offset, int whence) = 0;

  // Room where the next bytes may be put in place instead of through Write: a block at the
  // current position and its size in *available; null (the default) when the stream has none.
  // Bytes put there become part of the stream with CommitDirect.
  virtual std::uint8_t* DirectSpace(std::uint32_t* available);
  virtual void CommitDirect(std::uint32_t n);

  // The four bytes of a 32-bit value in the machine's order.
  ResultCode WriteU32(std::uint32_t value);

 protected:
  COutputStream() = default;
  COutputStream(const COutputStream&) = delete;
  COutputStream& operator=(const COutputStream&) = delete;
};
