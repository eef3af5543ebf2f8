// Heap memory of the player's own code. Allocation failures are answered as 0, never thrown;
// a failed allocation is tried once more after the run-time heap has given back what it can.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest text the player holds: with its terminating NUL a text takes at most 1 GiB. Longer
// texts are refused as if memory had run out.
inline constexpr std::size_t MAX_TEXT_LENGTH = (std::size_t{1} << 30) - 1;

// Allocates size bytes into *out. Answers 1, or 0 with *out null.
int AllocMemory(std::size_t size, void** out);
// The same with every byte zero.
int AllocZeroedMemory(std::size_t size, void** out);
// Resizes the block in *slot (a null slot allocates). Answers 1 with the new block in the slot,
// or 0 with the old block left there.
int ReallocMemory(std::size_t size, void** slot);
// Frees the block in *slot and nulls the slot; nothing for a null slot.
void FreeMemory(void** slot);

// A zero-filled block standing for a locked global-memory block; freed with FreeGlobalMemory.
int AllocGlobalMemory(std::size_t size, void** out);
void FreeGlobalMemory(void** slot);

// For tests of what a failed allocation does: the next successes calls of the allocating
// functions above succeed as usual and every call after them fails, until the limit is lifted
// with a negative count (the start-up state).
void FailAllocationsAfter(std::int64_t successes);

// FailAllocationsAfter for the life of a scope.
class AllocationFailureScope {
 public:
  explicit AllocationFailureScope(std::int64_t successes) { FailAllocationsAfter(successes); }
  ~AllocationFailureScope() { FailAllocationsAfter(-1); }
  AllocationFailureScope(const AllocationFailureScope&) = delete;
  AllocationFailureScope& operator=(const AllocationFailureScope&) = delete;
};

// Typed forms, so that callers need no casts for their own pointer slots.
template <class T>
int AllocMemory(std::size_t size, T** out) {
  void* block = nullptr;
  int ok = AllocMemory(size, &block);
  *out = static_cast<T*>(block);
  return ok;
}

template <class T>
int AllocZeroedMemory(std::size_t size, T** out) {
  void* block = nullptr;
  int ok = AllocZeroedMemory(size, &block);
  *out = static_cast<T*>(block);
  return ok;
}

template <class T>
int ReallocMemory(std::size_t size, T** slot) {
  void* block = *slot;
  int ok = ReallocMemory(size, &block);
  *slot = static_cast<T*>(block);
  return ok;
}

template <class T>
void FreeMemory(T** slot) {
  void* block = *slot;
  FreeMemory(&block);
  *slot = nullptr;
}

template <class T>
int AllocGlobalMemory(std::size_t size, T** out) {
  void* block = nullptr;
  int ok = AllocGlobalMemory(size, &block);
  *out = static_cast<T*>(block);
  return ok;
}

template <class T>
void FreeGlobalMemory(T** slot) {
  void* block = *slot;
  FreeGlobalMemory(&block);
  *slot = nullptr;
}
