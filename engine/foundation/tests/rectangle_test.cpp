/*
 * Checks that CRectangle keeps four edges, with SetPositionSize adding the size to the position
 * and Set storing the edges as given.
 */
#include "engine/foundation/rectangle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Rectangle, PositionAndSize) {
  CRectangle r;
  r.SetPositionSize(10, 20, 30, 40);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 60);
  EXPECT_EQ(r.Width(), 30);
  EXPECT_EQ(r.Height(), 40);
  // Edges are not put in order: 1 - 5 gives -4.
  r.Set(5, 6, 1, 2);
  EXPECT_EQ(r.Width(), -4);
  EXPECT_EQ(r.Height(), -4);
  r.SetPositionSize(INT32_MAX, 0, 1, 0);  // wraps like the 32-bit sum it is
  EXPECT_EQ(r.right, INT32_MIN);
}

}  // namespace
