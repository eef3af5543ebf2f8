/*
 * Hands out heap blocks under opaque handles and finds them again in one locked map. GlobalAlloc
 * enters a block and GlobalFree removes it; the calls between look the handle up first, so a
 * handle is only compared as a key until it is known to be live.
 */
#include "platform/system/clipboard_blocks.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

namespace win {
namespace {

struct Block {
  std::unique_ptr<unsigned char[]> bytes;
  // The size asked for: 0 for an empty block, though one byte is allocated.
  std::size_t size = 0;
  int locks = 0;
};

struct BlockTable {
  std::mutex lock;
  std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
};

BlockTable& Table() {
  static BlockTable* table = new BlockTable;
  return *table;
}

// A moveable block's handle is its record; a fixed one's is its bytes. Both stay unique while live.
Block* Find(BlockTable& table, HGLOBAL handle) {
  auto it = table.blocks.find(handle);
  return it == table.blocks.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  auto block = std::make_unique<Block>();
  // A block of no bytes still has an address of its own.
  block->bytes.reset(new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes]);
  if (!block->bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(block->bytes.get(), 0, bytes == 0 ? 1 : bytes);
  block->size = bytes;
  // Taken before the move below empties the pointer. Moving the owner does not move the record, so
  // its address stays a valid key.
  HGLOBAL handle = (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block.get()) : block->bytes.get();
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.blocks.emplace(handle, std::move(block));
  return handle;
}

void* GlobalLock(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The lock is a count only: blocks never move, so the address holds until GlobalFree.
  ++block->locks;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->locks > 0) --block->locks;
  // Tells the FALSE of a last unlock from the FALSE of a bad handle. After two locks, the first
  // unlock answers TRUE and the second FALSE.
  if (block->locks == 0) SetLastError(ERROR_SUCCESS);
  return block->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  BlockTable& table = Table();
  // Declared before the guard, so it is destroyed after it and the memory is freed outside the
  // lock.
  std::unique_ptr<Block> gone;
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.blocks.find(handle);
  if (it == table.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  gone = std::move(it->second);
  table.blocks.erase(it);
  return nullptr;
}

}  // namespace win
