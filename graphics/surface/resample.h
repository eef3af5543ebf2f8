// The filtered resize: two separable passes with 16.16 fixed-point weights, computed in 24-bit colour.
#pragma once

#include <cstdint>
#include <vector>

class cSurface;

// Per destination position: the weights of source pixels first..last (window-size slots each).
struct ContributionList {
  int count = 0;
  int window = 0;
  std::vector<std::int32_t> weights;
  std::vector<int> first;
  std::vector<int> last;

  const std::int32_t* WeightsOf(int position) const {
    return weights.data() + static_cast<std::size_t>(position) * static_cast<std::size_t>(window);
  }
};

// n destination positions over m source pixels at the given scale (n / m); false when memory runs out.
bool BuildContributions(int n, int m, double scale, ContributionList* list);

// The source rectangle resized into the whole dw x dh of the destination, which starts at (0, 0).
bool ResampleRect(cSurface* source, int sx, int sy, int sw, int sh, cSurface* destination, int dw, int dh);
bool ResampleRows(cSurface* source, int sx, int sy, int sw, int rows, cSurface* destination, int dw);
bool ResampleColumns(cSurface* source, int sx, int sy, int sh, int columns, cSurface* destination, int dh);
