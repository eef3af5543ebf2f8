// The items of a list box: a sequence kept in blocks of a few hundred, so that inserting into a
// long sorted list moves one block rather than the whole list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace platform::controls {

struct ListItem {
  std::string text;
  win::LPARAM data = 0;
  bool selected = false;
};

class ListItems {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ListItem& operator[](std::size_t index);
  const ListItem& operator[](std::size_t index) const { return const_cast<ListItems&>(*this)[index]; }
  // index <= size().
  void Insert(std::size_t index, ListItem item);
  // After every item that compares equal with letter case folded; answers the index.
  std::size_t InsertSorted(ListItem item);
  void Erase(std::size_t index);
  void Clear();

 private:
  static constexpr std::size_t kBlock = 256;
  // The block holding index and the index of its first item.
  void Locate(std::size_t index, std::size_t* block, std::size_t* base) const;
  void Split(std::size_t block);

  std::vector<std::vector<ListItem>> blocks_;
  std::size_t size_ = 0;
  mutable std::size_t cached_block_ = 0, cached_base_ = 0;
};

}  // namespace platform::controls
