/*
 * Serves reads from a block held in memory. The position and the bytes left move in opposite
 * directions by the same amount, so their sum stays the block's size and no separate size is
 * stored. SetMemory copies nothing, so the block must outlive the reads.
 */
#include "engine/foundation/memory_input_stream.h"

#include <algorithm>
#include <cstring>

ResultCode CMemoryInputStream::SetMemory(const void* block, std::uint32_t size) {
  m_base = static_cast<const std::uint8_t*>(block);
  m_position = 0;
  // A null block counts as empty whatever size says, so no later read touches m_base.
  m_left = block != nullptr ? size : 0;
  return RESULT_OK;
}

ResultCode CMemoryInputStream::ReadExact(void* buffer, std::uint32_t n) {
  if (n == 0) return RESULT_OK;
  // A short read still hands over what is left: asking for 10 bytes with 4 left copies 4, then
  // answers RESULT_END_OF_DATA.
  const std::uint32_t take = std::min(n, m_left);
  if (take > 0) std::memcpy(buffer, m_base + m_position, take);
  m_position += take;
  m_left -= take;
  return take == n ? RESULT_OK : RESULT_END_OF_DATA;
}

ResultCode CMemoryInputStream::ReadByte(std::uint8_t* value) {
  if (m_left == 0) return RESULT_END_OF_DATA;
  *value = m_base[m_position++];
  --m_left;
  return RESULT_OK;
}

std::uint32_t CMemoryInputStream::Tell() { return m_position; }

std::uint32_t CMemoryInputStream::Size() { return m_position + m_left; }

std::uint32_t CMemoryInputStream::Seek(std::int32_t offset, int whence) {
  const std::int64_t size = Size();
  std::int64_t target = m_position;
  if (whence == SEEK_FROM_START) target = offset;
  if (whence == SEEK_FROM_CURRENT) target = static_cast<std::int64_t>(m_position) + offset;
  if (whence == SEEK_FROM_END) target = size + offset;
  // Targets outside the block stop at its edges: +5 from the end lands on the size.
  target = std::clamp<std::int64_t>(target, 0, size);
  m_position = static_cast<std::uint32_t>(target);
  m_left = static_cast<std::uint32_t>(size - target);
  return m_position;
}

ResultCode CMemoryInputStream::Attach(FileHandle) { return RESULT_OK; }

FileHandle CMemoryInputStream::Detach() { return win::INVALID_HANDLE_VALUE; }

const void* CMemoryInputStream::Map(std::uint32_t n) {
  if (n == 0 || n > m_left) return nullptr;
  const void* block = m_base + m_position;
  m_position += n;
  m_left -= n;
  return block;
}

void CMemoryInputStream::Unmap(const void*) {}
