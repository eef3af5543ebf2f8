/*
 * Checks the framing of strings, binary blocks and integers against streams held in memory. On the
 * sending side a sink counts the writes and can break off at a chosen one; on the receiving side a
 * source runs dry and a block records whether memory was asked for. Framed data has four-byte
 * header words, high byte first, before the payload, while raw data goes without the type word.
 * The flag passed to each send and receive call selects between the two.
 */
#include "net/serial_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A line that takes a given number of writes whole, then writes only part of the next one.
class RecordingSink final : public serial_frame::ByteSink {
 public:
  // The default is far more writes than any test makes, so a plain sink doesn't fail.
  explicit RecordingSink(int whole_writes = 1000) : m_whole(whole_writes) {}
  bool Write(const void* buffer, std::uint32_t count) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    ++writes;
    // Tests the count before lowering it: with 0 the very first write is cut short, with 2 the
    // third one is.
    if (m_whole-- > 0) {
      line.insert(line.end(), bytes, bytes + count);
      return true;
    }
    // Half of the bytes still reach the line: a four-byte header word leaves two behind.
    line.insert(line.end(), bytes, bytes + count / 2);
    return false;
  }
  Bytes line;
  int writes = 0;

 private:
  int m_whole;
};

class MemorySource final : public serial_frame::ByteSource {
 public:
  explicit MemorySource(Bytes bytes) : m_bytes(std::move(bytes)) {}
  bool Read(void* buffer, std::uint32_t count) override {
    // The position never passes the end, so the subtraction can't wrap. A read that asks for too
    // much uses up the rest but copies nothing.
    if (count > m_bytes.size() - m_at) {
      m_at = m_bytes.size();
      return false;
    }
    std::memcpy(buffer, m_bytes.data() + m_at, count);
    m_at += count;
    return true;
  }
  std::size_t Left() const { return m_bytes.size() - m_at; }

 private:
  Bytes m_bytes;
  std::size_t m_at = 0;
};

class Block final : public serial_frame::BinaryTarget {
 public:
  std::uint8_t* Allocate(std::uint32_t size) override {
    // The fill makes bytes that no read has written recognisable. The flag stays set after Free,
    // which lets a test tell a block that was let go from one that was never requested.
    data.assign(size, 0xEE);
    allocated = true;
    return size > 0 ? data.data() : nullptr;
  }
  void Free() override { data.clear(); }
  void SetByteOrdering(int order) override { ordering = order; }
  Bytes data;
  int ordering = 2;
  bool allocated = false;
};

TEST(SerialFrameSend, StopsAtTheFirstShortWrite) {
  // A framed string takes three writes: type, length and text. Sending must stop at the first
  // failure, so a sink that takes one write whole sees two calls, not three.
  struct Case {
    int whole_writes;
    int writes;  // calls made before giving up
  } const cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whole_writes);
    RecordingSink sink(c.whole_writes);
    EXPECT_EQ(serial_frame::SendString(sink, true, "abc"), c.whole_writes >= 3);
    EXPECT_EQ(sink.writes, c.writes);
  }
  RecordingSink binary(2);
  EXPECT_FALSE(serial_frame::SendBinary(binary, true, "xy", 1));
  EXPECT_EQ(binary.writes, 3);  // type and byte order went, the length word did not
}

TEST(SerialFrameSend, OneWritePerHeaderWordAndOneForThePayload) {
  RecordingSink sink;
  ASSERT_TRUE(serial_frame::SendBinary(sink, true, std::string_view("\x01\x02", 2), 3));
  EXPECT_EQ(sink.writes, 4);
  // Three header words, then the payload: type 4, byte order 3, length 2 and the bytes 1 and 2.
  EXPECT_EQ(sink.line, (Bytes{0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 2, 1, 2}));
  RecordingSink raw;
  ASSERT_TRUE(serial_frame::SendInteger(raw, false, 0x01020304));
  // A raw integer has no header and goes low byte first.
  EXPECT_EQ(raw.line, (Bytes{4, 3, 2, 1}));
}

TEST(SerialFrameReceive, BlocksThatDoNotFill) {
  // Framed: the block keeps what arrived; raw: it is let go.
  Block framed;
  // Type 4, byte order 1 and length 4, but a single payload byte. The block is allocated at its
  // full size and remains so after the failure.
  MemorySource short_frame({0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 9});
  EXPECT_FALSE(serial_frame::ReceiveBinary(short_frame, true, std::nullopt, framed));
  EXPECT_EQ(framed.data.size(), 4u);
  EXPECT_EQ(framed.ordering, 1);
  Block raw;
  // Two bytes for a stated size of three: the block is allocated, the read fails and the block is
  // emptied again.
  MemorySource short_raw({9, 9});
  EXPECT_FALSE(serial_frame::ReceiveBinary(short_raw, false, 3, raw));
  EXPECT_TRUE(raw.allocated);
  EXPECT_TRUE(raw.data.empty());
  // A negative raw size reads nothing.
  Block negative;
  MemorySource untouched({1, 2, 3});
  EXPECT_FALSE(serial_frame::ReceiveBinary(untouched, false, -1, negative));
  EXPECT_FALSE(negative.allocated);
  EXPECT_EQ(untouched.Left(), 3u);
}

TEST(SerialFrameReceive, LengthsBeyondTheCapAllocateNothing) {
  const std::uint32_t over = serial_frame::kMaxPayload + 1;
  // Without a given size, a raw block starts with its own length word, low byte first. Here that
  // word is one more than the cap.
  const Bytes over_le = {static_cast<std::uint8_t>(over), static_cast<std::uint8_t>(over >> 8),
                         static_cast<std::uint8_t>(over >> 16), static_cast<std::uint8_t>(over >> 24)};
  Block raw;
  MemorySource raw_prefix(over_le);
  EXPECT_FALSE(serial_frame::ReceiveBinary(raw_prefix, false, std::nullopt, raw));
  EXPECT_FALSE(raw.allocated);
  Block at_cap;
  // The cap itself is allowed, so memory is requested and the failure comes later, from the
  // missing payload.
  MemorySource cap_frame({0, 0, 0, 4, 0, 0, 0, 2, 1, 0, 0, 0});  // exactly 16 MiB, then nothing
  EXPECT_FALSE(serial_frame::ReceiveBinary(cap_frame, true, std::nullopt, at_cap));
  EXPECT_TRUE(at_cap.allocated);

  // A raw text without a NUL within the cap fails; one with its NUL just there is whole.
  Bytes endless(serial_frame::kMaxPayload + 1, 'a');
  MemorySource no_end(endless);
  EXPECT_FALSE(serial_frame::ReceiveString(no_end, false).has_value());
  endless[serial_frame::kMaxPayload] = 0;
  MemorySource just_ends(endless);
  const auto text = serial_frame::ReceiveString(just_ends, false);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), serial_frame::kMaxPayload);
}

}  // namespace
