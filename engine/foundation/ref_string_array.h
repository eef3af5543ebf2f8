// CRefStringArray: a growable array of strings that it owns. The block of string pointers grows
// in steps of 16.
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"

class CRefStringArray {
 public:
  CRefStringArray() = default;
  CRefStringArray(const CRefStringArray&) = delete;
  CRefStringArray& operator=(const CRefStringArray&) = delete;
  ~CRefStringArray();

  // Grows to n (each new slot an empty string) or shrinks to n (the strings above deleted).
  // Answers n, or -1 for a negative n or when memory runs out (the array then keeps its count
  // and strings). To append: SetSize(count + 1), then assign into the last string.
  std::int32_t SetSize(std::int32_t n);
  // Deletes every string and frees the block.
  void RemoveAll();

  std::int32_t GetCount() const { return m_count; }
  std::int32_t GetCapacity() const { return m_capacity; }
  // The string at index (below the count).
  CRefString& GetAt(std::int32_t index) const { return *m_items[index]; }
  CRefString& operator[](std::int32_t index) const { return *m_items[index]; }
  // The slots themselves, for callers that reorder the strings (sorted insertion).
  CRefString** GetData() const { return m_items; }

 private:
  CRefString** m_items = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
};
