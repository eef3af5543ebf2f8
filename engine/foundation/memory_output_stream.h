// An output stream into memory: by default a block of its own that grows in multiples of a step,
// or a caller's fixed block that refuses to overflow.
#pragma once

#include <cstdint>

#include "engine/foundation/output_stream.h"

class CMemoryOutputStream : public COutputStream {
 public:
  static constexpr std::uint32_t kDefaultGrowthStep = 512;

  CMemoryOutputStream() = default;
  ~CMemoryOutputStream() override;

  // Writes into the caller's block of 'capacity' bytes from its start: not owned, not growable;
  // a write past the capacity answers RESULT_BUFFER_FULL and writes nothing.
  ResultCode SetBuffer(void* block, std::uint32_t capacity);

  // The step in which an own block grows (0 keeps the current step).
  void SetGrowthStep(std::uint32_t step);

  // The block written so far (Size bytes of it are data); null before the first write.
  std::uint8_t* Data() const { return m_base; }
  std::uint32_t Capacity() const { return m_capacity; }

  ResultCode Write(const void* buffer, std::uint32_t n) override;
  ResultCode Flush() override;
  std::uint32_t Size() override;
  std::uint32_t Tell() override;
  std::uint32_t Seek(std::int32_t offset, int whence) override;
  // The unused capacity from the write pointer on.
  std::uint8_t* DirectSpace(std::uint32_t* available) override;
  void CommitDirect(std::uint32_t n) override;

 private:
  std::uint8_t* m_base = nullptr;
  std::uint32_t m_write = 0;  // the write pointer, from the block's start
  std::uint32_t m_capacity = 0;
  std::uint32_t m_size = 0;   // the highest end written so far
  std::uint32_t m_step = kDefaultGrowthStep;
  bool m_owned_growable = true;
};
