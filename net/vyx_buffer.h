// The small containers of the network library: the byte buffer in which messages are built and
// received (little-endian values), the first-in first-out queue of byte blocks waiting for a
// stream, and the list of key and object pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CVyxBuffer {
 public:
  CVyxBuffer() = default;
  ~CVyxBuffer() { Clear(); }
  CVyxBuffer(const CVyxBuffer&) = delete;
  CVyxBuffer& operator=(const CVyxBuffer&) = delete;

  std::int32_t Size() const { return m_size; }
  const std::uint8_t* Data() const { return m_size > 0 ? m_block + m_start : nullptr; }

  void Clear();
  // False (and the buffer unchanged or empty) when memory runs out.
  bool Assign(const void* bytes, std::int32_t n);
  bool AppendBytes(const void* bytes, std::int32_t n);
  bool AppendText(const char* text);
  bool AppendU8(std::uint32_t value);
  bool AppendU16(std::uint32_t value);
  bool AppendU32(std::uint32_t value);
  std::uint32_t ReadU8(std::int32_t offset) const;
  std::uint32_t ReadU16(std::int32_t offset) const;
  std::uint32_t ReadU32(std::int32_t offset) const;
  // A NUL-terminated copy of n bytes from offset (cut at the end), which the caller frees with
  // std::free; null when the offset is outside the buffer or memory runs out.
  char* CopyOut(std::int32_t offset, std::int32_t n) const;
  void Cut(std::int32_t offset, std::int32_t n);

 private:
  // The bytes held are m_size bytes from m_start in a block of m_capacity: appending grows the
  // block geometrically and cutting from the front only moves the start, so a stream of small
  // messages costs linear time.
  bool Reserve(std::int64_t needed);
  std::int32_t m_size = 0;
  std::int32_t m_start = 0;
  std::int32_t m_capacity = 0;
  std::uint8_t* m_block = nullptr;
};

class CVyxSendQueue {
 public:
  CVyxSendQueue() = default;
  ~CVyxSendQueue();
  CVyxSendQueue(const CVyxSendQueue&) = delete;
  CVyxSendQueue& operator=(const CVyxSendQueue&) = delete;

  // Appends a copy; false when memory runs out.
  bool Push(const void* bytes, std::int32_t length);
  const std::uint8_t* DataAt(std::int32_t index) const;
  std::int32_t LengthAt(std::int32_t index) const;
  // The new count, or -1 when there is no such item.
  std::int32_t RemoveAt(std::int32_t index);
  std::int32_t Count() const { return m_count; }

 private:
  struct Item {
    Item* next;
    std::int32_t length;
    std::uint8_t* bytes;
  };
  Item* At(std::int32_t index) const;

  Item* m_head = nullptr;
  std::int32_t m_count = 0;
};

class CVyxKeyedList {
 public:
  // The new count, or -1 when the key is already there.
  std::int32_t Add(void* object, std::uint32_t key);
  void RemoveKey(std::uint32_t key);
  void* Find(std::uint32_t key) const;
  void* ObjectAt(std::int32_t index) const;
  std::uint32_t KeyAt(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }

 private:
  struct Item {
    std::uint32_t key;
    void* object;
  };
  std::vector<Item> m_items;
};

// Writes the queue out through send (bytes, length) → bytes written or -1, from the partial-write
// offset on, until a send falls short. count(n) hears of every n > 0 written.
template <class Send, class Count>
void DrainSendQueue(CVyxSendQueue& queue, std::int32_t& offset, Send send, Count count) {
  while (queue.Count() > 0) {
    const std::int32_t length = queue.LengthAt(0);
    const std::int32_t rest = length - offset;
    const std::int32_t written = rest > 0 ? send(queue.DataAt(0) + offset, rest) : 0;
    if (written > 0) count(written);
    if (written == rest) {
      offset = 0;
      queue.RemoveAt(0);
      continue;
    }
    if (written > 0) offset += written;
    return;
  }
}
