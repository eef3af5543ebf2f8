// Points, sizes and rectangles with the Windows layouts. A RECT's right and bottom edges lie just
// outside it.
#pragma once

#include "platform/base/win_types.h"

namespace win {

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

}  // namespace win
