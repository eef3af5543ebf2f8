/*
 * Stores the list as consecutive blocks and turns an index into a block and an offset by adding up
 * block sizes, starting from a remembered block when it can. Inserting, erasing and clearing set
 * that memory back to block 0, base 0, which holds for any layout. A reference from operator[]
 * lasts only until the next change.
 */
#include "platform/controls/list_items.h"

#include <algorithm>

#include "platform/controls/listbox.h"

namespace platform::controls {

void ListItems::Locate(std::size_t index, std::size_t* block, std::size_t* base) const {
  std::size_t b = 0, start = 0;
  // Walks from the last block found when the index lies at or after it (sequential reads).
  if (cached_block_ < blocks_.size() && cached_base_ <= index) {
    b = cached_block_;
    start = cached_base_;
  }
  while (b + 1 < blocks_.size() && index >= start + blocks_[b].size()) {
    start += blocks_[b].size();
    ++b;
  }
  cached_block_ = b;
  cached_base_ = start;
  *block = b;
  *base = start;
}

ListItem& ListItems::operator[](std::size_t index) {
  std::size_t block = 0, base = 0;
  Locate(index, &block, &base);
  return blocks_[block][index - base];
}

// Runs after each insert, so one cut is enough: at 513 items 256 stay and 257 go to a new block
// behind. References to a block may be stale afterwards.
void ListItems::Split(std::size_t block) {
  if (blocks_[block].size() <= 2 * kBlock) return;
  std::vector<ListItem> tail(std::make_move_iterator(blocks_[block].begin() + kBlock),
                             std::make_move_iterator(blocks_[block].end()));
  blocks_[block].resize(kBlock);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(tail));
}

void ListItems::Insert(std::size_t index, ListItem item) {
  if (blocks_.empty()) blocks_.emplace_back();
  std::size_t block = 0, base = 0;
  if (index >= size_) {
    block = blocks_.size() - 1;
    base = size_ - blocks_[block].size();
  } else {
    Locate(index, &block, &base);
  }
  auto& items = blocks_[block];
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index - base), std::move(item));
  ++size_;
  Split(block);
  cached_block_ = cached_base_ = 0;
}

std::size_t ListItems::InsertSorted(ListItem item) {
  if (blocks_.empty()) blocks_.emplace_back();
  auto after = [](const ListItem& a, const ListItem& b) { return CompareFolded(a.text, b.text) < 0; };
  // The first block whose last item sorts after the new one.
  std::size_t block = 0, base = 0;
  // A block that ends in an equal item is passed over, so the new one lands behind its equals.
  // This and the binary search below expect the items to be in order already.
  while (block + 1 < blocks_.size() && !after(item, blocks_[block].back())) {
    base += blocks_[block].size();
    ++block;
  }
  auto& items = blocks_[block];
  auto at = std::upper_bound(items.begin(), items.end(), item, after);
  const std::size_t index = base + static_cast<std::size_t>(at - items.begin());
  items.insert(at, std::move(item));
  ++size_;
  Split(block);
  cached_block_ = cached_base_ = 0;
  return index;
}

void ListItems::Erase(std::size_t index) {
  std::size_t block = 0, base = 0;
  Locate(index, &block, &base);
  auto& items = blocks_[block];
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index - base));
  // InsertSorted reads back() of the blocks before the last, so none of them may be empty; a lone
  // block is never read that way and may stay.
  if (items.empty() && blocks_.size() > 1) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
  --size_;
  cached_block_ = cached_base_ = 0;
}

void ListItems::Clear() {
  blocks_.clear();
  size_ = 0;
  cached_block_ = cached_base_ = 0;
}

}  // namespace platform::controls
