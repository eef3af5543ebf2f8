// Regions: the combining modes, banding, rectangle data, offsets and point tests.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"

namespace {

using namespace win;

// Collects the rectangles in the order the region holds them, which the tests compare literally. A
// failed read is recorded as a test failure but does not stop the caller.
std::vector<RECT> RectsOf(HRGN r) {
  std::vector<RECT> out;
  EXPECT_TRUE(platform::gdi::GetRegionRects(r, &out));
  return out;
}

// Comparing text makes a failure print both complete lists. An empty region gives an empty string.
std::string Describe(const std::vector<RECT>& rects) {
  std::string s;
  for (const RECT& r : rects) {
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
  }
  return s;
}

// The two squares share 2,2 .. 4,4. OR therefore needs three bands: rows 0-1 from a alone, rows
// 2-3 from both and rows 4-5 from b alone. XOR has the same bands, but the middle one splits into
// 0..2 and 4..6 around the shared part.
TEST(Regions, CombiningModes) {
  // a: 0,0 .. 4,4; b: 2,2 .. 6,6.
  struct Case {
    int mode;
    int kind;
    // Bands run from top to bottom and rectangles within a band from left to right; right and
    // bottom edges are exclusive.
    const char* rects;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, "(2,2,4,4)"},
      {RGN_OR, COMPLEXREGION, "(0,0,4,2)(0,2,6,4)(2,4,6,6)"},
      {RGN_XOR, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)(4,2,6,4)(2,4,6,6)"},
      {RGN_DIFF, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)"},
      {RGN_COPY, SIMPLEREGION, "(0,0,4,4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The destination must be an existing region, so it is made empty first; its old contents do
    // not enter the result.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
    EXPECT_EQ(Describe(RectsOf(out)), c.rects);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
  }
  HRGN a = CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION) << "a source may be the destination";
  // OR needs a second source, so null is an error here.
  EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_OR), ERROR);
  // The modes run from 1, RGN_AND, to 5, RGN_COPY; 6 is the first value beyond them.
  EXPECT_EQ(CombineRgn(a, a, a, 6), ERROR);
  DeleteObject(a);
}

// A region has one form for one area, however it was put together. Without the merging, the same
// area could count as SIMPLEREGION or COMPLEXREGION depending on its history.
TEST(Regions, TouchingBandsWithTheSameColumnsMerge) {
  HRGN a = CreateRectRgn(0, 0, 5, 2), b = CreateRectRgn(0, 2, 5, 7);
  // Both bands span columns 0..5 and meet at row 2, so one rectangle remains.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
  EXPECT_EQ(Describe(RectsOf(a)), "(0,0,5,7)");
  HRGN c = CreateRectRgn(5, 0, 9, 7);
  EXPECT_EQ(CombineRgn(a, a, c, RGN_OR), SIMPLEREGION) << "touching columns merge too";
  EXPECT_EQ(Describe(RectsOf(a)), "(0,0,9,7)");
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(c);
}

TEST(Regions, RectangleDataInAnyOrder) {
  // The rectangles follow the header directly, as RGNDATA lays them out, so the whole structure
  // can be passed as the buffer.
  struct Data {
    RGNDATAHEADER header;
    RECT rects[4];
  } data{};
  data.header.dwSize = sizeof(RGNDATAHEADER);
  data.header.iType = RDH_RECTANGLES;
  data.header.nCount = 4;
  data.rects[0] = {4, 4, 6, 6};
  data.rects[1] = {0, 0, 3, 3};
  data.rects[2] = {2, 0, 5, 1};  // overlaps the second
  data.rects[3] = {7, 7, 7, 9};  // empty
  HRGN r = ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data));
  ASSERT_NE(r, nullptr);
  // Row 0 is covered by 0..3 and 2..5, which join to 0..5. Rows 1 and 2 have only 0..3, so a new
  // band begins at row 1.
  EXPECT_EQ(Describe(RectsOf(r)), "(0,0,5,1)(0,1,3,3)(4,4,6,6)");
  RECT box{};
  // The header's own bounds were left zero, so the box comes from the rectangles. The empty one,
  // which reaches down to 9, adds nothing and the bottom stays 6.
  EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 6);
  // Column 4 is the last one inside 0..5. Column 5 and the point 3,3 lie on exclusive edges and
  // are outside.
  EXPECT_TRUE(PtInRegion(r, 4, 0));
  EXPECT_FALSE(PtInRegion(r, 5, 0));
  EXPECT_FALSE(PtInRegion(r, 3, 3));
  DeleteObject(r);
  // Refused: too few bytes for the count, a bad header, a transform.
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data - 1, reinterpret_cast<const RGNDATA*>(&data)), nullptr);
  // Each bad field is put right before the next is spoiled, so every refusal has a single cause.
  data.header.iType = 2;
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data)), nullptr);
  data.header.iType = RDH_RECTANGLES;
  data.header.dwSize = 8;
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data)), nullptr);
  data.header.dwSize = sizeof(RGNDATAHEADER);
  data.header.nCount = 0;
  // A count of zero is valid and gives an empty region, not null; the header alone is enough data.
  HRGN empty = ExtCreateRegion(nullptr, sizeof data.header, reinterpret_cast<const RGNDATA*>(&data));
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  DeleteObject(empty);
}

TEST(Regions, OffsetsAndCorners) {
  HRGN r = CreateRectRgn(10, 10, 2, 2);  // corners in any order
  RECT box{};
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 10);
  // Left moves from 2 to -3 and top from 2 to 5.
  EXPECT_EQ(OffsetRgn(r, -5, 3), SIMPLEREGION);
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, -3);
  EXPECT_EQ(box.top, 5);
  // The left edge, -3, would still fit after this move, but the right edge, 5, would pass the
  // largest 32-bit value. One edge out of range refuses the whole move.
  EXPECT_EQ(OffsetRgn(r, 0x7FFFFFFF, 0), ERROR) << "would leave the 32-bit range";
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, -3) << "unchanged";
  const RECT rect{1, 2, 3, 4};
  HRGN indirect = CreateRectRgnIndirect(&rect);
  EXPECT_EQ(Describe(RectsOf(indirect)), "(1,2,3,4)");
  EXPECT_EQ(GetObjectType(indirect), OBJ_REGION);
  DeleteObject(indirect);
  DeleteObject(r);
}

// Checks the band arithmetic against a plain model: each region becomes a set of pixels, and the
// mode is applied to one pixel at a time.
TEST(Regions, RandomCombinationsMatchSetsOfPixels) {
  // The fixed seed repeats the same sequence on each run, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 random(7);
  auto pixels = [](HRGN r) {
    std::set<std::pair<int, int>> out;
    for (const RECT& q : RectsOf(r))
      for (int y = q.top; y < q.bottom; ++y)
        for (int x = q.left; x < q.right; ++x) out.insert({x, y});
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    // Corners lie in 0..11 and may be swapped or equal, so reversed and empty rectangles occur
    // too.
    auto rect = [&] {
      return CreateRectRgn(static_cast<int>(random() % 12), static_cast<int>(random() % 12),
                           static_cast<int>(random() % 12), static_cast<int>(random() % 12));
    };
    HRGN a = rect(), b = rect(), c = rect();
    // Makes the first source more than a plain rectangle in many rounds, so that several bands and
    // gaps are combined.
    CombineRgn(a, a, c, RGN_XOR);
    // Modes 1 to 4 are AND, OR, XOR and DIFF; RGN_COPY is left out, and the last branch of the
    // expectation below stands for DIFF.
    const int mode = 1 + static_cast<int>(random() % 4);
    const auto pa = pixels(a), pb = pixels(b);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(out, a, b, mode);
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool ia = pa.count({x, y}) != 0, ib = pb.count({x, y}) != 0;
        const bool in = mode == RGN_AND ? ia && ib : mode == RGN_OR ? ia || ib : mode == RGN_XOR ? ia != ib : ia && !ib;
        if (in) expected.insert({x, y});
        // Tests the point lookup on its own path, apart from the rectangle list compared below.
        EXPECT_EQ(PtInRegion(out, x, y) != FALSE, in);
      }
    }
    // Set equality also catches pixels outside the 12 by 12 grid, which the loop above does not
    // visit.
    ASSERT_EQ(pixels(out), expected) << "round " << round;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(c);
    DeleteObject(out);
  }
}

// Many rectangles (the changed areas of a refresh) in a narrow range of coordinates and spread over
// the whole coordinate space: both build the same cells.
TEST(Regions, ManyRectanglesAtAnyScale) {
  struct Data {
    RGNDATAHEADER header;
    RECT rects[300];
  };
  for (const int scale : {1, 1000000}) {
    // Seeded again for each scale, so both get the same 300 rectangles and differ only in size.
    std::mt19937 random(11);
    Data data{};
    data.header.dwSize = sizeof(RGNDATAHEADER);
    data.header.iType = RDH_RECTANGLES;
    data.header.nCount = 300;
    bool cell[40][40] = {};
    for (RECT& r : data.rects) {
      // A start of at most 37 and an extent of at most 2 keep every end within 39, inside the 40
      // cells. Less 20, the coordinates take both signs, and at the large scale they reach from
      // -20000000 to 19000000.
      const int x = static_cast<int>(random() % 38), y = static_cast<int>(random() % 38);
      const int w = 1 + static_cast<int>(random() % 2), h = 1 + static_cast<int>(random() % 2);
      r = {(x - 20) * scale, (y - 20) * scale, (x + w - 20) * scale, (y + h - 20) * scale};
      for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) cell[j][i] = true;
    }
    HRGN r = ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data));
    ASSERT_NE(r, nullptr);
    for (int j = 0; j < 40; ++j) {
      for (int i = 0; i < 40; ++i) {
        // Probes the middle of the cell. At scale 1 the half is 0 and the point is the cell's only
        // pixel; at the large scale it lies 500000 from the cell's edges.
        EXPECT_EQ(PtInRegion(r, (i - 20) * scale + scale / 2, (j - 20) * scale + scale / 2) != FALSE, cell[j][i])
            << "scale " << scale << " cell " << i << "," << j;
      }
    }
    // The bands are in order and do not overlap.
    const std::vector<RECT> rects = RectsOf(r);
    // Within a band the next left must be greater than the last right, not equal to it, since
    // touching rectangles should have merged.
    for (std::size_t k = 1; k < rects.size(); ++k) {
      EXPECT_TRUE(rects[k].top > rects[k - 1].top ||
                  (rects[k].top == rects[k - 1].top && rects[k].left > rects[k - 1].right))
          << Describe(rects);
    }
    DeleteObject(r);
  }
}

}  // namespace
