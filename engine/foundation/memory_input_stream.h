// An input stream over a memory block that the caller keeps alive and owns.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"

class CMemoryInputStream : public CInputStream {
 public:
  CMemoryInputStream() = default;

  // Reads the block from its start. Answers 0.
  ResultCode SetMemory(const void* block, std::uint32_t size);

  ResultCode ReadExact(void* buffer, std::uint32_t n) override;
  ResultCode ReadByte(std::uint8_t* value) override;
  std::uint32_t Tell() override;
  std::uint32_t Size() override;
  std::uint32_t Seek(std::int32_t offset, int whence) override;
  ResultCode Attach(FileHandle file) override;
  FileHandle Detach() override;

  // A pointer into the block at the current position, which advances by n; null for n = 0 or
  // when fewer than n bytes are left. Unmap does nothing.
  const void* Map(std::uint32_t n) override;
  void Unmap(const void* block) override;

 private:
  const std::uint8_t* m_base = nullptr;
  std::uint32_t m_position = 0;
  std::uint32_t m_left = 0;
};
