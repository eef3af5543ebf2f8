/*
 * Checks the containers beneath the Vyx connections: a byte buffer with reads at offsets, a queue
 * of outgoing blocks and a list of objects under unique keys. Each test builds its own objects and
 * needs no socket. For the queue, DrainSendQueue is given a send function that accepts few bytes
 * or fails, and the bytes it took are compared with those pushed.
 */
#include "net/vyx_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Bytes(const CVyxBuffer& b) { return std::string(reinterpret_cast<const char*>(b.Data()), static_cast<std::size_t>(b.Size())); }

TEST(VyxBuffer, ValuesAreLittleEndianAndReadsPastTheEndAnswerZero) {
  CVyxBuffer b;
  b.AppendU8(0x11);
  b.AppendU16(0x2233);
  b.AppendU32(0x44556677);
  b.AppendText("ab");
  b.AppendText(nullptr);
  EXPECT_EQ(Bytes(b), std::string("\x11\x33\x22\x77\x66\x55\x44" "ab", 9));
  EXPECT_EQ(b.ReadU8(0), 0x11u);
  EXPECT_EQ(b.ReadU16(1), 0x2233u);
  EXPECT_EQ(b.ReadU32(3), 0x44556677u);
  // The last four of the 9 bytes are 55 44 61 62, which read as 0x62614455. One offset further the
  // read would need a tenth byte, so the whole value is zero, not a partial one.
  EXPECT_EQ(b.ReadU32(b.Size() - 4), 0x62614455u);
  EXPECT_EQ(b.ReadU32(b.Size() - 3), 0u);
  EXPECT_EQ(b.ReadU16(-1), 0u);
  EXPECT_EQ(b.ReadU8(b.Size()), 0u);
}

TEST(VyxBuffer, CopyOutAndCut) {
  CVyxBuffer b;
  b.Assign("hello world", 11);
  struct Case {
    int offset, n;
    const char* want;  // null: no copy
  };
  // An offset equal to the size (11) is still valid and gives an empty text; 12 is past it and
  // gives null.
  for (const Case& c : {Case{0, 5, "hello"}, Case{6, 100, "world"}, Case{11, 3, ""}, Case{12, 1, nullptr},
                        Case{-1, 1, nullptr}, Case{3, -2, ""}}) {
    char* text = b.CopyOut(c.offset, c.n);
    if (c.want == nullptr) {
      EXPECT_EQ(text, nullptr) << c.offset;
    } else {
      ASSERT_NE(text, nullptr) << c.offset;
      EXPECT_STREQ(text, c.want);
    }
    std::free(text);
  }
  b.Cut(5, 1);
  EXPECT_EQ(Bytes(b), "helloworld");
  b.Cut(-1, 3);
  EXPECT_EQ(Bytes(b), "helloworld");
  b.Cut(8, 100);
  EXPECT_EQ(Bytes(b), "hellowor");
  b.Cut(0, 100);
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.Data(), nullptr);
}

TEST(VyxSendQueue, PartialWritesSendEveryByteOnceInOrder) {
  CVyxSendQueue q;
  q.Push("abcdef", 6);
  q.Push("gh", 2);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.LengthAt(1), 2);
  EXPECT_EQ(q.DataAt(2), nullptr);
  EXPECT_EQ(q.LengthAt(5), 0);
  std::string wire;
  std::int32_t offset = 0;
  int counted = 0;
  int budget = 0;
  auto send = [&](const std::uint8_t* bytes, std::int32_t n) {
    if (budget < 0) return -1;
    const std::int32_t k = std::min(n, budget);
    wire.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(k));
    return k;
  };
  auto count = [&](std::int32_t n) { counted += n; };
  // The offset lives outside the queue and carries over from drain to drain, so a failure (-1) or
  // a full stream (0) must neither lose nor repeat bytes.
  for (int b : {2, -1, 3, 0, 10}) {
    budget = b;
    DrainSendQueue(q, offset, send, count);
  }
  EXPECT_EQ(wire, "abcdefgh");
  EXPECT_EQ(counted, 8);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.RemoveAt(0), -1);
}

TEST(VyxKeyedList, KeysAreUnique) {
  CVyxKeyedList list;
  int a = 0, b = 0;
  EXPECT_EQ(list.Add(&a, 7), 1);
  EXPECT_EQ(list.Add(&b, 7), -1);
  EXPECT_EQ(list.Add(&b, 9), 2);
  EXPECT_EQ(list.Find(7), &a);
  EXPECT_EQ(list.ObjectAt(1), &b);
  EXPECT_EQ(list.KeyAt(1), 9u);
  EXPECT_EQ(list.ObjectAt(2), nullptr);
  EXPECT_EQ(list.KeyAt(-1), 0u);
  list.RemoveKey(7);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(7), nullptr);
}

}  // namespace
