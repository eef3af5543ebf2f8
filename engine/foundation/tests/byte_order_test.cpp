/*
 * Checks the conversions between three byte orders, numbered 1 to 3, for 16-bit and 32-bit
 * integers, floats and doubles. One table gives the expected bits for all nine pairs of orders.
 * The first test compares each conversion with it, the second walks the same pairs there and back,
 * and the third asks for orders outside 1 to 3.
 */
#include "engine/foundation/byte_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

// One pair of orders with the expected results for the fixed inputs. The float result is compared
// with v32 and the double result with v64, as bits.
struct PairCase {
  int from, to;
  std::uint16_t v16;
  std::uint32_t v32;
  std::uint64_t v64;
};

// The value A B C D (A most significant) as 0xAABBCCDD, the 16-bit A B as 0xAABB, and the
// 8-byte A..H as 0xA1B2C3D4E5F60718.
constexpr PairCase kPairs[] = {
    {1, 1, 0xAABB, 0xAABBCCDD, 0xA1B2C3D4E5F60718ull},
    {2, 2, 0xAABB, 0xAABBCCDD, 0xA1B2C3D4E5F60718ull},
    {3, 3, 0xAABB, 0xAABBCCDD, 0xA1B2C3D4E5F60718ull},
    {1, 2, 0xBBAA, 0xDDCCBBAA, 0x1807F6E5D4C3B2A1ull},  // all bytes reversed
    {2, 1, 0xBBAA, 0xDDCCBBAA, 0x1807F6E5D4C3B2A1ull},
    {2, 3, 0xAABB, 0xCCDDAABB, 0x0718E5F6C3D4A1B2ull},  // 16-bit units in reverse order
    {3, 2, 0xAABB, 0xCCDDAABB, 0x0718E5F6C3D4A1B2ull},
    {1, 3, 0xAABB, 0xBBAADDCC, 0xB2A1D4C3F6E51807ull},  // bytes swapped inside each unit
    {3, 1, 0xAABB, 0xBBAADDCC, 0xB2A1D4C3F6E51807ull},
};

TEST(ByteOrder, EveryPairOfTheThreeOrders) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    std::uint16_t out16 = 0;
    std::uint32_t out32 = 0;
    float out_float = 0;
    double out_double = 0;
    ASSERT_TRUE(TryConvertByteOrder16(0xAABB, c.from, c.to, &out16));
    ASSERT_TRUE(TryConvertByteOrder32(0xAABBCCDD, c.from, c.to, &out32));
    // The float and the double are built from bits and compared as bits, so a failure shows which
    // byte went to which place.
    ASSERT_TRUE(TryConvertByteOrderFloat(std::bit_cast<float>(0xAABBCCDDu), c.from, c.to, &out_float));
    ASSERT_TRUE(TryConvertByteOrderDouble(std::bit_cast<double>(0xA1B2C3D4E5F60718ull), c.from, c.to, &out_double));
    EXPECT_EQ(out16, c.v16);
    EXPECT_EQ(out32, c.v32);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out_float), c.v32);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(out_double), c.v64);
  }
}

TEST(ByteOrder, ConversionsThereAndBackRestoreTheValue) {
  for (const PairCase& c : kPairs) {
    std::uint32_t there32 = 0;
    std::uint32_t back32 = 0;
    // From order 2 to 3 the value 0x01234567 becomes 0x45670123, and the way back swaps the halves
    // again.
    ASSERT_TRUE(TryConvertByteOrder32(0x01234567u, c.from, c.to, &there32));
    ASSERT_TRUE(TryConvertByteOrder32(there32, c.to, c.from, &back32));
    EXPECT_EQ(back32, 0x01234567u);
    const double value = -1234.5678e-9;
    double there = 0;
    double back = 0;
    ASSERT_TRUE(TryConvertByteOrderDouble(value, c.from, c.to, &there));
    // The value in between is a double with shuffled bytes, so the result is equal only if its
    // bits pass through unchanged.
    ASSERT_TRUE(TryConvertByteOrderDouble(there, c.to, c.from, &back));
    EXPECT_EQ(back, value);
  }
}

TEST(ByteOrder, UnknownOrdersFailInTheTryFormsAndLeaveTheOutputAlone) {
  // The bad order stands first, second or in both places. The pair {4, 4} shows that equal orders
  // are no shortcut: an unknown order fails even though no byte would move.
  const int bad_pairs[][2] = {{0, 1}, {1, 4}, {4, 2}, {-1, 3}, {4, 4}};
  for (const auto& pair : bad_pairs) {
    SCOPED_TRACE(::testing::Message() << pair[0] << " to " << pair[1]);
    // The value 7 marks the outputs, so a write made before the orders are checked would show.
    std::uint16_t out16 = 7;
    std::uint32_t out32 = 7;
    float out_float = 7;
    double out_double = 7;
    EXPECT_FALSE(TryConvertByteOrder16(0xAABB, pair[0], pair[1], &out16));
    EXPECT_FALSE(TryConvertByteOrder32(0xAABBCCDD, pair[0], pair[1], &out32));
    EXPECT_FALSE(TryConvertByteOrderFloat(1.5f, pair[0], pair[1], &out_float));
    EXPECT_FALSE(TryConvertByteOrderDouble(1.5, pair[0], pair[1], &out_double));
    EXPECT_EQ(out16, 7);
    EXPECT_EQ(out32, 7u);
    EXPECT_EQ(out_float, 7.0f);
    EXPECT_EQ(out_double, 7.0);
  }
}

}  // namespace
