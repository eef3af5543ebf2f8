/*
 * Collects written bytes in a block that is either owned and grown by Write, or borrowed through
 * SetBuffer and fixed; m_owned_growable tells which, and so whether to free it. Seek can move the
 * write pointer back over existing data while m_size keeps the highest end, and the write pointer
 * never passes m_size.
 */
#include "engine/foundation/memory_output_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/foundation/memory.h"

CMemoryOutputStream::~CMemoryOutputStream() {
  if (m_owned_growable) FreeMemory(&m_base);
}

ResultCode CMemoryOutputStream::SetBuffer(void* block, std::uint32_t capacity) {
  if (m_owned_growable) FreeMemory(&m_base);
  m_base = static_cast<std::uint8_t*>(block);
  m_capacity = block != nullptr ? capacity : 0;
  m_write = 0;
  m_size = 0;
  m_owned_growable = false;
  return RESULT_OK;
}

void CMemoryOutputStream::SetGrowthStep(std::uint32_t step) {
  if (step != 0) m_step = step;
}

ResultCode CMemoryOutputStream::Write(const void* buffer, std::uint32_t n) {
  if (n == 0) return RESULT_OK;
  // Summed in 64 bits, since the write pointer plus n can pass 32 bits.
  const std::uint64_t end = static_cast<std::uint64_t>(m_write) + n;
  if (end > m_capacity) {
    if (!m_owned_growable) return RESULT_BUFFER_FULL;
    // Rounds up to a whole number of steps: with step 512, an end of 600 gives 1024.
    const std::uint64_t grown = (end + m_step - 1) / m_step * m_step;
    if (grown > std::numeric_limits<std::uint32_t>::max()) return RESULT_NO_MEMORY;
    // A failed reallocation leaves the old block in m_base, so the data written so far survives.
    if (!ReallocMemory(static_cast<std::size_t>(grown), &m_base)) return RESULT_NO_MEMORY;
    m_capacity = static_cast<std::uint32_t>(grown);
  }
  std::memcpy(m_base + m_write, buffer, n);
  m_write = static_cast<std::uint32_t>(end);
  m_size = std::max(m_size, m_write);
  return RESULT_OK;
}

ResultCode CMemoryOutputStream::Flush() { return RESULT_OK; }

std::uint32_t CMemoryOutputStream::Size() { return m_size; }

std::uint32_t CMemoryOutputStream::Tell() { return m_write; }

std::uint32_t CMemoryOutputStream::Seek(std::int32_t offset, int whence) {
  std::int64_t target = m_write;
  if (whence == SEEK_FROM_START) target = offset;
  if (whence == SEEK_FROM_CURRENT) target = static_cast<std::int64_t>(m_write) + offset;
  if (whence == SEEK_FROM_END) target = static_cast<std::int64_t>(m_size) + offset;
  m_write = static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, m_size));
  return m_write;
}

std::uint8_t* CMemoryOutputStream::DirectSpace(std::uint32_t* available) {
  *available = m_base != nullptr ? m_capacity - m_write : 0;
  return *available > 0 ? m_base + m_write : nullptr;
}

void CMemoryOutputStream::CommitDirect(std::uint32_t n) {
  // Clamped so that a count above the offered room cannot push the write pointer past the
  // capacity.
  m_write += std::min(n, m_capacity - m_write);
  m_size = std::max(m_size, m_write);
}
