/*
 * Builds and combines pixel sets held as banded rectangle lists. FromRects and Combine work alike:
 * they collect the top and bottom edges, sort them, and visit each slab between neighbouring
 * edges, inside which the columns cannot change. The columns of a slab go to AppendBand, which
 * joins equal touching bands and so keeps one list per pixel set. Row lookups use the band order
 * for a binary search, while Kind and equality depend on that unique form.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <limits>

namespace platform::gdi {
namespace {

struct Interval {
  std::int32_t left, right;
};

// The columns of a region in the band that covers the slab starting at y.
void ColumnsAt(const std::vector<win::RECT>& rects, std::int32_t y, std::vector<Interval>& out) {
  out.clear();
  // Bands are sorted and disjoint, so bottoms never decrease along the list and the search finds
  // the first rectangle that ends below row y. If its top is greater than y, the row lies in a gap
  // and out stays empty.
  auto it = std::lower_bound(rects.begin(), rects.end(), y,
                             [](const win::RECT& r, std::int32_t row) { return r.bottom <= row; });
  if (it == rects.end() || it->top > y) return;
  const std::int32_t top = it->top;
  for (; it != rects.end() && it->top == top; ++it) out.push_back({it->left, it->right});
}

bool Inside(bool a, bool b, RegionOp op) {
  switch (op) {
    case RegionOp::kAnd: return a && b;
    case RegionOp::kOr: return a || b;
    case RegionOp::kXor: return a != b;
    case RegionOp::kDiff: return a && !b;
    case RegionOp::kCopy: return a;
  }
  return false;
}

// Combines two sorted, disjoint interval lists.
void CombineColumns(const std::vector<Interval>& a, const std::vector<Interval>& b, RegionOp op,
                    std::vector<Interval>& out) {
  out.clear();
  std::vector<std::int32_t> edges;
  edges.reserve(2 * (a.size() + b.size()));
  for (const Interval& i : a) edges.push_back(i.left), edges.push_back(i.right);
  for (const Interval& i : b) edges.push_back(i.left), edges.push_back(i.right);
  // Between neighbouring edges membership in a and b is constant, so one test at the left edge
  // settles the piece. For a = [0,10) and b = [5,15) the edges are 0, 5, 10, 15: kXor keeps [0,5)
  // and [10,15), while kOr joins all three pieces into [0,15).
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Both indices only move forward, because x grows and the lists are sorted.
  std::size_t ia = 0, ib = 0;
  for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
    const std::int32_t x = edges[k];
    while (ia < a.size() && a[ia].right <= x) ++ia;
    while (ib < b.size() && b[ib].right <= x) ++ib;
    const bool in_a = ia < a.size() && a[ia].left <= x;
    const bool in_b = ib < b.size() && b[ib].left <= x;
    if (!Inside(in_a, in_b, op)) continue;
    // Pieces that meet are joined, because rectangles of one band may not touch.
    if (!out.empty() && out.back().right == x) {
      out.back().right = edges[k + 1];
    } else {
      out.push_back({x, edges[k + 1]});
    }
  }
}

// Appends a band, merging it into the previous band when that touches it with the same columns.
void AppendBand(std::vector<win::RECT>& rects, std::size_t& last_band, std::int32_t top, std::int32_t bottom,
                const std::vector<Interval>& columns) {
  if (columns.empty()) return;
  // Equal columns are not enough: a gap above this band makes top differ from the stored bottom
  // and keeps the bands apart. Callers start last_band at the largest size_t, so the first band
  // fails the first test and is appended.
  if (last_band < rects.size() && rects[last_band].bottom == top && rects.size() - last_band == columns.size()) {
    bool same = true;
    for (std::size_t i = 0; i < columns.size() && same; ++i) {
      same = rects[last_band + i].left == columns[i].left && rects[last_band + i].right == columns[i].right;
    }
    if (same) {
      // The whole band is extended, since its rectangles must share one bottom.
      for (std::size_t i = last_band; i < rects.size(); ++i) rects[i].bottom = bottom;
      return;
    }
  }
  last_band = rects.size();
  for (const Interval& c : columns) rects.push_back({c.left, top, c.right, bottom});
}

// Sorts band edges and drops repeats. Edges of one bitmap span a small range, where marking them in
// a table is linear; anything wider is sorted.
void SortUniqueEdges(std::vector<std::int32_t>& ys) {
  if (ys.size() < 64) {
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return;
  }
  const auto [low, high] = std::minmax_element(ys.begin(), ys.end());
  // Copied out now, because low and high are iterators and the clear below invalidates them.
  const std::int64_t lowest = *low;
  // Computed in 64 bits, since two 32-bit edges can lie almost 2^32 apart.
  const std::int64_t range = std::int64_t{*high} - lowest + 1;
  // The table may cost up to 16 entries per edge plus 4096. With 100 edges, a range up to 5696 is
  // marked and a wider one is sorted.
  if (range > 16 * static_cast<std::int64_t>(ys.size()) + 4096) {
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return;
  }
  std::vector<bool> seen(static_cast<std::size_t>(range));
  for (const std::int32_t y : ys) seen[static_cast<std::size_t>(y - lowest)] = true;
  ys.clear();
  for (std::int64_t i = 0; i < range; ++i) {
    if (seen[static_cast<std::size_t>(i)]) ys.push_back(static_cast<std::int32_t>(lowest + i));
  }
}

}  // namespace

// An empty or inverted rectangle gives the empty region, so no stored rectangle lacks pixels.
Region::Region(const win::RECT& r) {
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

// Sweeps the slabs downwards, keeping in active the rectangles that cover the current one. For
// (0,0,10,10) and (5,5,15,15) the edges 0, 5, 10, 15 give three bands, with columns [0,10), [0,15)
// and [5,15).
Region Region::FromRects(const win::RECT* rects, std::size_t count) {
  std::vector<win::RECT> live;
  live.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom) live.push_back(rects[i]);
  }
  std::vector<std::int32_t> ys;
  ys.reserve(2 * live.size());
  for (const win::RECT& r : live) ys.push_back(r.top), ys.push_back(r.bottom);
  SortUniqueEdges(ys);
  std::sort(live.begin(), live.end(), [](const win::RECT& a, const win::RECT& b) { return a.top < b.top; });

  Region out;
  std::size_t last_band = std::numeric_limits<std::size_t>::max();
  std::vector<win::RECT> active;
  std::vector<Interval> sorted, merged;
  std::size_t next = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const std::int32_t y0 = ys[k], y1 = ys[k + 1];
    // Rectangles that have ended leave before new ones enter. Every top and bottom is an edge in
    // ys, so what remains in active spans the full height from y0 to y1.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const win::RECT& r) { return r.bottom <= y0; }),
                 active.end());
    while (next < live.size() && live[next].top <= y0) active.push_back(live[next++]);
    sorted.clear();
    for (const win::RECT& r : active) sorted.push_back({r.left, r.right});
    std::sort(sorted.begin(), sorted.end(), [](const Interval& a, const Interval& b) { return a.left < b.left; });
    merged.clear();
    for (const Interval& i : sorted) {
      // The <= also joins intervals that merely touch, and the max handles one that lies inside
      // its predecessor: [0,10) followed by [2,5) stays [0,10).
      if (!merged.empty() && i.left <= merged.back().right) {
        merged.back().right = std::max(merged.back().right, i.right);
      } else {
        merged.push_back(i);
      }
    }
    AppendBand(out.rects_, last_band, y0, y1, merged);
  }
  return out;
}

Region Region::Combine(const Region& a, const Region& b, RegionOp op) {
  if (op == RegionOp::kCopy) return a;
  std::vector<std::int32_t> ys;
  ys.reserve(2 * (a.rects_.size() + b.rects_.size()));
  for (const win::RECT& r : a.rects_) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const win::RECT& r : b.rects_) ys.push_back(r.top), ys.push_back(r.bottom);
  SortUniqueEdges(ys);
  Region out;
  std::size_t last_band = std::numeric_limits<std::size_t>::max();
  std::vector<Interval> ca, cb, combined;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    // Looking at the first row of the slab is enough: the edges of both regions are in ys, so no
    // band starts or ends inside it.
    ColumnsAt(a.rects_, ys[k], ca);
    ColumnsAt(b.rects_, ys[k], cb);
    CombineColumns(ca, cb, op, combined);
    AppendBand(out.rects_, last_band, ys[k], ys[k + 1], combined);
  }
  return out;
}

win::RECT Region::Bounds() const {
  if (rects_.empty()) return {0, 0, 0, 0};
  // Band order puts the smallest top first and the largest bottom last. Left and right need the
  // full pass, since any band may reach furthest.
  win::RECT box{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const win::RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

// One rectangle counts as simple. This holds because touching bands with equal columns are merged,
// so a rectangle assembled from an upper and a lower half still gives 2.
int Region::Kind() const { return rects_.empty() ? 1 : rects_.size() == 1 ? 2 : 3; }

// Equal first and last mean that no band holds row y, so a loop over the range simply does not
// run.
void Region::BandOf(int y, std::size_t* first, std::size_t* last) const {
  auto it = std::lower_bound(rects_.begin(), rects_.end(), y,
                             [](const win::RECT& r, int row) { return r.bottom <= row; });
  if (it == rects_.end() || it->top > y) {
    *first = *last = 0;
    return;
  }
  *first = static_cast<std::size_t>(it - rects_.begin());
  const std::int32_t top = it->top;
  while (it != rects_.end() && it->top == top) ++it;
  *last = static_cast<std::size_t>(it - rects_.begin());
}

bool Region::Contains(int x, int y) const {
  std::size_t first = 0, last = 0;
  BandOf(y, &first, &last);
  for (std::size_t i = first; i < last; ++i) {
    if (x >= rects_[i].left && x < rects_[i].right) return true;
  }
  return false;
}

bool Region::Offset(std::int64_t dx, std::int64_t dy) {
  if (rects_.empty()) return true;
  const win::RECT box = Bounds();
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  // The box holds the extreme coordinates of all rectangles, so checking it before the loop covers
  // each of them and a refusal comes before anything has moved.
  if (box.left + dx < lo || box.right + dx > hi || box.top + dy < lo || box.bottom + dy > hi) return false;
  for (win::RECT& r : rects_) {
    r.left = static_cast<std::int32_t>(r.left + dx);
    r.right = static_cast<std::int32_t>(r.right + dx);
    r.top = static_cast<std::int32_t>(r.top + dy);
    r.bottom = static_cast<std::int32_t>(r.bottom + dy);
  }
  return true;
}

// Comparing the lists in order is enough, since equal pixel sets have equal lists.
bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const win::RECT &a = rects_[i], &b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

}  // namespace platform::gdi
