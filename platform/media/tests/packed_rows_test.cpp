// 24-bit rows into 32-bit opaque rows: every width up to a few steps of each shuffled path (32,
// eight and four pixels a step), both byte orders, never reading or writing past the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/media/packed_rows.h"

namespace {

TEST(PackedRows, EveryWidthAndOrderMatchesByteMoves) {
  for (const bool red_first : {false, true}) {
    for (int width = 0; width <= 110; ++width) {
      std::vector<std::uint8_t> from(static_cast<std::size_t>(3 * width));
      for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(7 * i + 3);
      // Exactly sized rows: a read or write past either end shows under the address sanitizer.
      std::vector<std::uint8_t> to(static_cast<std::size_t>(4 * width), 0x55);
      platform::media::PackedRowTo32(from.data(), to.data(), width, red_first);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = &from[static_cast<std::size_t>(3 * x)];
        const std::uint8_t* q = &to[static_cast<std::size_t>(4 * x)];
        EXPECT_EQ(q[0], red_first ? p[2] : p[0]) << width << " " << x;
        EXPECT_EQ(q[1], p[1]) << width << " " << x;
        EXPECT_EQ(q[2], red_first ? p[0] : p[2]) << width << " " << x;
        EXPECT_EQ(q[3], 0xFF) << width << " " << x;
      }
    }
  }
}

}  // namespace
