/*
 * Replaces an owned C string: the old text is freed first, then a copy including the terminator is
 * stored.
 */
#include "engine/foundation/heap_string.h"

#include <cstring>

#include "engine/foundation/memory.h"

int ReplaceHeapString(char** slot, const char* text) {
  FreeMemory(slot);
  if (text == nullptr) return 1;
  std::size_t size = std::strlen(text) + 1;
  char* copy = nullptr;
  if (!AllocMemory(size, &copy)) return 0;
  std::memcpy(copy, text, size);
  *slot = copy;
  return 1;
}
