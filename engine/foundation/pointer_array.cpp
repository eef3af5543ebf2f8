#include "engine/foundation/pointer_array.h"

#include <bit>

#include "engine/foundation/memory.h"

namespace {

// The room for n pointers, a function of n alone: steps of 16 while small, then the next power of
// two, so that an array grown one element at a time moves its pointers a logarithmic number of
// times.
std::uint64_t RoundedCapacity(std::uint64_t n) {
  constexpr std::uint64_t kSteppedLimit = 4096;
  if (n <= kSteppedLimit) return (n + 15) & ~std::uint64_t{15};
  return std::bit_ceil(n);
}

}  // namespace

CPointerArray::~CPointerArray() { RemoveAll(); }

void CPointerArray::RemoveAll() {
  FreeMemory(&m_items);
  m_size = 0;
}

int CPointerArray::SetSize(std::uint32_t n) {
  if (n == 0) {
    RemoveAll();
    return 1;
  }
  std::uint64_t capacity = RoundedCapacity(n);
  std::uint64_t bytes = capacity * sizeof(void*);
  if (m_items == nullptr) {
    if (!AllocZeroedMemory(static_cast<std::size_t>(bytes), &m_items)) return 0;
  } else if (RoundedCapacity(m_size) != capacity) {
    if (!ReallocMemory(static_cast<std::size_t>(bytes), &m_items)) return 0;
  }
  for (std::uint32_t i = m_size; i < n; ++i) m_items[i] = nullptr;
  m_size = n;
  return 1;
}

void* CPointerArray::GetAt(std::int32_t index) const {
  if (static_cast<std::uint32_t>(index) >= m_size) return nullptr;
  return m_items[static_cast<std::uint32_t>(index)];
}

void CPointerArray::SetAt(std::int32_t index, void* pointer) {
  if (static_cast<std::uint32_t>(index) >= m_size) return;
  m_items[static_cast<std::uint32_t>(index)] = pointer;
}

int CPointerArray::SetAtGrow(std::int32_t index, void* pointer) {
  if (index < 0) return 0;
  std::uint32_t slot = static_cast<std::uint32_t>(index);
  if (slot >= m_size && !SetSize(slot + 1)) return 0;
  m_items[slot] = pointer;
  return 1;
}

void CPointerArray::ClearAt(std::int32_t index) { SetAt(index, nullptr); }
