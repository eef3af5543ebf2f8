/*
 * Provides the storage used for network data: a growable byte buffer, a first-in first-out queue
 * of copied blocks and a list of objects found by key. The buffer's live bytes start at m_start
 * and run for m_size within m_capacity; cutting at the front just moves m_start, and Reserve later
 * wins that gap back. The queue owns its copies, while the keyed list stores bare pointers and
 * never frees them. Bad offsets and indexes yield 0, null or -1.
 */
#include "net/vyx_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void CVyxBuffer::Clear() {
  std::free(m_block);
  m_block = nullptr;
  m_size = 0;
  m_start = 0;
  m_capacity = 0;
}

// Takes the total number of live bytes wanted, not the number to add. With capacity 100, m_start
// 60 and 30 bytes held, a need of 50 does not fit behind the start but does fit the block, so the
// bytes move to the front without an allocation.
bool CVyxBuffer::Reserve(std::int64_t needed) {
  if (needed > 0x7FFFFFFF) return false;
  if (m_start + needed <= m_capacity) return true;
  if (needed <= m_capacity) {
    // Room enough once the held bytes move to the front.
    std::memmove(m_block, m_block + m_start, static_cast<std::size_t>(m_size));
    m_start = 0;
    return true;
  }
  // Doubling keeps repeated small appends from reallocating each time: from capacity 100, a need
  // of 120 gives 200 and a need of 250 gives 250. The cap keeps the result within 32 bits.
  const std::int64_t capacity = std::min<std::int64_t>(0x7FFFFFFF, std::max<std::int64_t>(needed, 2 * std::int64_t{m_capacity}));
  auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity)));
  // The old block is still untouched here, so a failed append loses nothing.
  if (block == nullptr) return false;
  if (m_size > 0) std::memcpy(block, m_block + m_start, static_cast<std::size_t>(m_size));
  std::free(m_block);
  m_block = block;
  m_start = 0;
  m_capacity = static_cast<std::int32_t>(capacity);
  return true;
}

bool CVyxBuffer::Assign(const void* bytes, std::int32_t n) {
  // Dropping the old content first lets Reserve measure from the front and spares it copying bytes
  // about to be replaced. The source must therefore not lie inside this buffer.
  m_size = 0;
  m_start = 0;
  if (n <= 0) {
    Clear();
    return true;
  }
  if (!Reserve(n)) {
    Clear();
    return false;
  }
  std::memcpy(m_block, bytes, static_cast<std::size_t>(n));
  m_size = n;
  return true;
}

bool CVyxBuffer::AppendBytes(const void* bytes, std::int32_t n) {
  if (n <= 0) return true;
  // Added in 64 bits, so a sum beyond the 32-bit range reaches Reserve intact and is refused
  // there.
  if (!Reserve(std::int64_t{m_size} + n)) return false;
  std::memcpy(m_block + m_start + m_size, bytes, static_cast<std::size_t>(n));
  m_size += n;
  return true;
}

bool CVyxBuffer::AppendText(const char* text) {
  if (text == nullptr) return true;
  // The terminating zero is not stored.
  return AppendBytes(text, static_cast<std::int32_t>(std::strlen(text)));
}

bool CVyxBuffer::AppendU8(std::uint32_t value) {
  const std::uint8_t b[1] = {static_cast<std::uint8_t>(value)};
  return AppendBytes(b, 1);
}

bool CVyxBuffer::AppendU16(std::uint32_t value) {
  // Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12. Higher bits of
  // the value are dropped.
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return AppendBytes(b, 2);
}

bool CVyxBuffer::AppendU32(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return AppendBytes(b, 4);
}

std::uint32_t CVyxBuffer::ReadU8(std::int32_t offset) const {
  // Out of range reads give 0, which looks like a stored zero; a caller that must tell them apart
  // has to check the size first.
  if (offset < 0 || static_cast<std::int64_t>(offset) + 1 > m_size) return 0;
  return Data()[offset];
}

std::uint32_t CVyxBuffer::ReadU16(std::int32_t offset) const {
  if (offset < 0 || static_cast<std::int64_t>(offset) + 2 > m_size) return 0;
  const std::uint8_t* d = Data();
  return d[offset] | (static_cast<std::uint32_t>(d[offset + 1]) << 8);
}

std::uint32_t CVyxBuffer::ReadU32(std::int32_t offset) const {
  if (offset < 0 || static_cast<std::int64_t>(offset) + 4 > m_size) return 0;
  const std::uint8_t* d = Data();
  return d[offset] | (static_cast<std::uint32_t>(d[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(d[offset + 2]) << 16) | (static_cast<std::uint32_t>(d[offset + 3]) << 24);
}

// The caller owns the result and releases it with free. An offset equal to the size is allowed and
// gives an empty string, and a length past the end is shortened.
char* CVyxBuffer::CopyOut(std::int32_t offset, std::int32_t n) const {
  if (offset < 0 || offset > m_size) return nullptr;
  n = std::clamp(n, 0, m_size - offset);
  auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
  if (text == nullptr) return nullptr;
  if (n > 0) std::memcpy(text, Data() + offset, static_cast<std::size_t>(n));
  text[n] = '\0';
  return text;
}

void CVyxBuffer::Cut(std::int32_t offset, std::int32_t n) {
  if (offset < 0 || offset > m_size) return;
  n = std::clamp(n, 0, m_size - offset);
  if (n == 0) return;
  if (offset == 0 && n >= m_size) {
    // Emptied: the block stays for the next bytes.
    m_size = 0;
    m_start = 0;
    return;
  }
  if (offset == 0) {
    m_start += n;
    m_size -= n;
    return;
  }
  // Moving the tail down in place keeps the bytes on both sides in order without a new block.
  std::uint8_t* data = m_block + m_start;
  // With 10 bytes, offset 3 and n 4, the last 3 bytes move from position 7 to 3 and 6 remain. The
  // ranges may overlap, hence memmove.
  std::memmove(data + offset, data + offset + n, static_cast<std::size_t>(m_size - offset - n));
  m_size -= n;
}

CVyxSendQueue::~CVyxSendQueue() {
  while (m_count > 0) RemoveAt(0);
}

bool CVyxSendQueue::Push(const void* bytes, std::int32_t length) {
  if (length < 0) return false;
  auto* item = new (std::nothrow) Item{nullptr, length, nullptr};
  if (item == nullptr) return false;
  // An empty block still takes a place in the queue, with null bytes and length 0.
  if (length > 0) {
    item->bytes = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length)));
    if (item->bytes == nullptr) {
      delete item;
      return false;
    }
    std::memcpy(item->bytes, bytes, static_cast<std::size_t>(length));
  }
  // Walks the links rather than the items, so an empty queue and a filled one are extended the
  // same way.
  Item** tail = &m_head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = item;
  ++m_count;
  return true;
}

CVyxSendQueue::Item* CVyxSendQueue::At(std::int32_t index) const {
  if (index < 0) return nullptr;
  Item* item = m_head;
  while (item != nullptr && index-- > 0) item = item->next;
  return item;
}

const std::uint8_t* CVyxSendQueue::DataAt(std::int32_t index) const {
  const Item* item = At(index);
  // Null means either no such item or an empty one.
  return item != nullptr ? item->bytes : nullptr;
}

std::int32_t CVyxSendQueue::LengthAt(std::int32_t index) const {
  const Item* item = At(index);
  return item != nullptr ? item->length : 0;
}

std::int32_t CVyxSendQueue::RemoveAt(std::int32_t index) {
  if (index < 0) return -1;
  // Pointing at the link that leads to the item lets the head be unhooked like any other. The
  // return value is the number of items left, so 0 means the queue is now empty.
  Item** link = &m_head;
  while (*link != nullptr && index-- > 0) link = &(*link)->next;
  Item* item = *link;
  if (item == nullptr) return -1;
  *link = item->next;
  std::free(item->bytes);
  delete item;
  return --m_count;
}

// Keys are unique: a second Add with the same key gives -1 and keeps the first object. Otherwise
// the new count is returned.
std::int32_t CVyxKeyedList::Add(void* object, std::uint32_t key) {
  for (const Item& item : m_items)
    if (item.key == key) return -1;
  m_items.push_back(Item{key, object});
  return Count();
}

void CVyxKeyedList::RemoveKey(std::uint32_t key) {
  // The object itself is left alone, and later items move down one index.
  std::erase_if(m_items, [key](const Item& item) { return item.key == key; });
}

void* CVyxKeyedList::Find(std::uint32_t key) const {
  for (const Item& item : m_items)
    if (item.key == key) return item.object;
  return nullptr;
}

void* CVyxKeyedList::ObjectAt(std::int32_t index) const {
  return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].object : nullptr;
}

std::uint32_t CVyxKeyedList::KeyAt(std::int32_t index) const {
  // 0 may also be a real key, so the index should be checked against Count.
  return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].key : 0;
}
