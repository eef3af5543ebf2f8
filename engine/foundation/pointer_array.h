// CPointerArray: a growable array of pointers that does not own what they point to. The block
// grows in steps of 16 slots; its capacity is the size rounded up to a multiple of 16.
#pragma once

#include <cstdint>

class CPointerArray {
 public:
  CPointerArray() = default;
  CPointerArray(const CPointerArray&) = delete;
  CPointerArray& operator=(const CPointerArray&) = delete;
  ~CPointerArray();

  // Grows (new slots null) or shrinks to n; 0 frees the block. Answers 1, or 0 when memory runs
  // out (the array is then unchanged).
  int SetSize(std::uint32_t n);
  // The pointer at index; null when index, taken as unsigned, is not below the size.
  void* GetAt(std::int32_t index) const;
  // Stores at an index below the size; ignored otherwise.
  void SetAt(std::int32_t index, void* pointer);
  // Stores at index, first growing the size to index + 1 when needed. Answers 1, or 0 for a
  // negative index or when memory runs out.
  int SetAtGrow(std::int32_t index, void* pointer);
  // Sets the slot to null when index is below the size.
  void ClearAt(std::int32_t index);
  void RemoveAll();

  std::uint32_t GetSize() const { return m_size; }
  void** GetData() const { return m_items; }

 private:
  std::uint32_t m_size = 0;
  void** m_items = nullptr;
};
