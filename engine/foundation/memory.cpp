#include "engine/foundation/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/base/heap.h"

namespace {

// Gives free heap pages back before a second attempt.
void CompactHeap() { win::_heapmin(); }

// Allocations left before the test limit makes them fail; negative: no limit.
std::atomic<std::int64_t> g_allocationsLeft{-1};

// Counts one allocation against a test limit; false when none is left.
[[gnu::noinline, gnu::cold]] bool TakeAllowance() {
  std::int64_t left = g_allocationsLeft.load(std::memory_order_relaxed);
  while (left > 0 && !g_allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
  }
  return left != 0;
}

// False when the test limit refuses this allocation.
inline bool MayAllocate() {
  return __builtin_expect(g_allocationsLeft.load(std::memory_order_relaxed) < 0, 1) || TakeAllowance();
}

}  // namespace

void FailAllocationsAfter(std::int64_t successes) {
  g_allocationsLeft.store(successes < 0 ? -1 : successes, std::memory_order_relaxed);
}

int AllocMemory(std::size_t size, void** out) {
  if (!MayAllocate()) {
    *out = nullptr;
    return 0;
  }
  void* block = std::malloc(size);
  if (block == nullptr) {
    CompactHeap();
    block = std::malloc(size);
  }
  *out = block;
  return block != nullptr ? 1 : 0;
}

int AllocZeroedMemory(std::size_t size, void** out) {
  if (!MayAllocate()) {
    *out = nullptr;
    return 0;
  }
  void* block = std::calloc(size, 1);
  if (block == nullptr) {
    CompactHeap();
    block = std::calloc(size, 1);
  }
  *out = block;
  return block != nullptr ? 1 : 0;
}

int ReallocMemory(std::size_t size, void** slot) {
  // realloc of 0 bytes may free the block and answer null; keep a real block instead.
  if (size == 0) size = 1;
  if (!MayAllocate()) return 0;
  void* block = std::realloc(*slot, size);
  if (block == nullptr) {
    CompactHeap();
    block = std::realloc(*slot, size);
  }
  if (block == nullptr) return 0;
  *slot = block;
  return 1;
}

void FreeMemory(void** slot) {
  if (*slot == nullptr) return;
  std::free(*slot);
  *slot = nullptr;
}

int AllocGlobalMemory(std::size_t size, void** out) { return AllocZeroedMemory(size, out); }

void FreeGlobalMemory(void** slot) { FreeMemory(slot); }
