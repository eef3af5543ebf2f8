/*
 * Hands out zero-filled memory blocks through handles, and divides two integers into 16.16 fixed
 * point. A handle is the address of the `data` field in a heap-allocated Block, so it stays the
 * same when a resize moves the bytes. The Blocks map, guarded by g_lock, tells a live handle from
 * a foreign or disposed one. Results go to t_error, kept per thread and read with MemError.
 */
#include "platform/media/movie_handles.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace qt {
namespace {

struct Block {
  char* data = nullptr;  // the master pointer the handle points at
  Size size = 0;
  bool locked = false;
};

std::mutex g_lock;
std::unordered_map<Handle, Block*>& Blocks() {
  static auto* blocks = new std::unordered_map<Handle, Block*>;
  return *blocks;
}
thread_local OSErr t_error = noErr;

// Limits one block to what a 32-bit size can hold.
constexpr Size kMaxBlock = 0x7FFFFFF0;

// The caller must hold g_lock. The handle serves only as a key and is not dereferenced, so a stale
// or null one yields null.
Block* Find(Handle h) {
  const auto it = Blocks().find(h);
  return it == Blocks().end() ? nullptr : it->second;
}

}  // namespace

OSErr MemError() { return t_error; }

Handle NewHandle(Size size) {
  if (size < 0 || size > kMaxBlock) {
    t_error = memFullErr;
    return nullptr;
  }
  auto* block = new (std::nothrow) Block;
  // The extra byte makes a zero-sized block a real allocation, so a null result means failure.
  char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
  if (!block || !data) {
    delete block;
    std::free(data);
    t_error = memFullErr;
    return nullptr;
  }
  block->data = data;
  block->size = size;
  Handle h = &block->data;
  std::lock_guard<std::mutex> hold(g_lock);
  Blocks()[h] = block;
  t_error = noErr;
  return h;
}

Handle NewHandleClear(Size size) { return NewHandle(size); }

void DisposeHandle(Handle h) {
  Block* block = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    block = Find(h);
    // Once erased, the block can no longer be found, so it is freed outside the lock.
    if (block) Blocks().erase(h);
  }
  if (!block) {
    t_error = nilHandleErr;
    return;
  }
  std::free(block->data);
  delete block;
  t_error = noErr;
}

Size GetHandleSize(Handle h) {
  std::lock_guard<std::mutex> hold(g_lock);
  Block* block = Find(h);
  t_error = block ? noErr : nilHandleErr;
  return block ? block->size : -1;
}

void SetHandleSize(Handle h, Size size) {
  std::lock_guard<std::mutex> hold(g_lock);
  Block* block = Find(h);
  if (!block) {
    t_error = nilHandleErr;
    return;
  }
  // realloc may move the bytes, which would leave pointers taken from a locked handle dangling.
  if (block->locked) {
    t_error = memLockedErr;
    return;
  }
  if (size < 0 || size > kMaxBlock) {
    t_error = memFullErr;
    return;
  }
  char* data = static_cast<char*>(std::realloc(block->data, static_cast<std::size_t>(size) + 1));
  if (!data) {
    t_error = memFullErr;
    return;
  }
  if (size > block->size) std::memset(data + block->size, 0, static_cast<std::size_t>(size - block->size));
  block->data = data;
  block->size = size;
  t_error = noErr;
}

void HLock(Handle h) {
  std::lock_guard<std::mutex> hold(g_lock);
  Block* block = Find(h);
  if (block) block->locked = true;
  t_error = block ? noErr : nilHandleErr;
}

void HUnlock(Handle h) {
  std::lock_guard<std::mutex> hold(g_lock);
  Block* block = Find(h);
  if (block) block->locked = false;
  t_error = block ? noErr : nilHandleErr;
}

bool IsHandleLocked(Handle h) {
  std::lock_guard<std::mutex> hold(g_lock);
  Block* block = Find(h);
  return block && block->locked;
}

Fixed FixRatio(std::int16_t numer, std::int16_t denom) {
  if (denom == 0) return numer < 0 ? -0x7FFFFFFF - 1 : 0x7FFFFFFF;
  const std::int64_t scaled = static_cast<std::int64_t>(numer) * 65536;
  std::int64_t q = scaled / denom;
  const std::int64_t r = scaled % denom;
  // Rounds halves away from zero: 2/3 gives 131072 / 3 = 43690 remainder 2, and 2 * 2 >= 3 lifts
  // it to 43691.
  if (2 * (r < 0 ? -r : r) >= (denom < 0 ? -denom : denom)) q += ((scaled < 0) != (denom < 0)) ? -1 : 1;
  if (q > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (q < -0x7FFFFFFFLL - 1) return -0x7FFFFFFF - 1;
  return static_cast<Fixed>(q);
}

}  // namespace qt
