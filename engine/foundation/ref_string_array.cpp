/*
 * Resizes an owned array of separately allocated strings, so a string keeps its address when the
 * pointer block is reallocated. SetSize does the growing and shrinking, handing size 0 to
 * RemoveAll, which the destructor also uses.
 */
#include "engine/foundation/ref_string_array.h"

#include <new>

#include "engine/foundation/memory.h"

namespace {

// Rounds up to a multiple of 16: 1 and 16 give 16, 17 gives 32.
std::int64_t RoundedCapacity(std::int64_t n) { return (n + 15) & ~std::int64_t{15}; }

}  // namespace

CRefStringArray::~CRefStringArray() { RemoveAll(); }

void CRefStringArray::RemoveAll() {
  for (std::int32_t i = 0; i < m_count; ++i) delete m_items[i];
  FreeMemory(&m_items);
  m_count = 0;
  m_capacity = 0;
}

std::int32_t CRefStringArray::SetSize(std::int32_t n) {
  if (n < 0) return -1;
  if (n == m_count) return n;
  if (n == 0) {
    RemoveAll();
    return 0;
  }
  if (n > m_count) {
    if (m_capacity <= n) {
      std::int64_t capacity = RoundedCapacity(n);
      // Rounding can leave the 32-bit range: n = 2147483647 becomes 2147483648 and is refused.
      if (capacity > INT32_MAX) return -1;
      if (!ReallocMemory(static_cast<std::size_t>(capacity) * sizeof(CRefString*), &m_items)) return -1;
      m_capacity = static_cast<std::int32_t>(capacity);
    }
    // Every new slot holds its string before the count covers it; a failure takes back the
    // strings made here, so no counted slot is ever empty.
    for (std::int32_t i = m_count; i < n; ++i) {
      CRefString* text = new (std::nothrow) CRefString();
      if (text == nullptr) {
        for (std::int32_t j = m_count; j < i; ++j) {
          delete m_items[j];
          m_items[j] = nullptr;
        }
        return -1;
      }
      m_items[i] = text;
    }
    m_count = n;
    return n;
  }
  for (std::int32_t i = n; i < m_count; ++i) {
    delete m_items[i];
    m_items[i] = nullptr;
  }
  m_count = n;
  std::int64_t capacity = RoundedCapacity(n);
  // Going from 20 strings to 10 cuts capacity 32 to 16. A failed reallocation is no error here:
  // the old capacity stays recorded.
  if (capacity != m_capacity &&
      ReallocMemory(static_cast<std::size_t>(capacity) * sizeof(CRefString*), &m_items)) {
    m_capacity = static_cast<std::int32_t>(capacity);
  }
  return n;
}
