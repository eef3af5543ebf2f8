// Byte-driven region operations and rectangle data: after every step each region is compared with
// a set of pixels kept by brute force, and its rectangles are checked to be y-banded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Right and bottom are exclusive: (0, 0, 2, 1) gives the pixels (0, 0) and (1, 0). Reversed or
// equal edges give an empty set.
Pixels RectPixels(int l, int t, int r, int b) {
  Pixels p;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) p.insert({x, y});
  return p;
}

// Comparing each rectangle with the one before it is enough, because the order then carries
// through the whole list. Empty rectangles are not allowed.
void CheckBanded(const std::vector<win::RECT>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const win::RECT& r = rects[i];
    if (r.left >= r.right || r.top >= r.bottom) std::abort();
    if (i == 0) continue;
    const win::RECT& p = rects[i - 1];
    if (p.top == r.top) {
      // Rectangles that merely touch fail too: 0 to 4 followed by 4 to 8 in one band has to be a
      // single rectangle.
      if (p.bottom != r.bottom || p.right >= r.left) std::abort();  // same band: ordered, apart
    } else if (p.bottom > r.top || p.top > r.top) {
      std::abort();  // bands do not overlap
    }
  }
}

// Holds a region against its model in three ways: the pixels its rectangles cover, the point test
// for each expected pixel, and the kind GetRgnBox reports. The point test is not tried on pixels
// outside the set.
void Check(win::HRGN region, const Pixels& expected) {
  std::vector<win::RECT> rects;
  if (!platform::gdi::GetRegionRects(region, &rects)) std::abort();
  CheckBanded(rects);
  Pixels actual;
  for (const win::RECT& r : rects) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) actual.insert({x, y});
  }
  if (actual != expected) std::abort();
  for (const auto& [x, y] : expected) {
    if (!win::PtInRegion(region, x, y)) std::abort();
  }
  win::RECT box{};
  const int kind = win::GetRgnBox(region, &box);
  if (kind != (expected.empty() ? win::NULLREGION : rects.size() == 1 ? win::SIMPLEREGION : win::COMPLEXREGION)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kRegions = 3;
  win::HRGN regions[kRegions];
  Pixels sets[kRegions];
  // The regions start empty, which matches the empty sets beside them.
  for (int i = 0; i < kRegions; ++i) regions[i] = win::CreateRectRgn(0, 0, 0, 0);
  std::size_t at = 0;
  auto next = [&]() -> int { return at < size ? data[at++] : 0; };
  // Coordinates run from -8 to 31, small enough for the pixel sets to stay cheap and for shapes to
  // overlap often.
  auto coordinate = [&] { return static_cast<int>(next() % 40) - 8; };
  int steps = 0;
  while (at < size && steps++ < 64) {
    const int op = next() % 4, target = next() % kRegions;
    if (op == 0) {
      const int l = coordinate(), t = coordinate(), r = coordinate(), b = coordinate();
      win::DeleteObject(regions[target]);
      regions[target] = win::CreateRectRgn(l, t, r, b);
      // CreateRectRgn accepts its corners in either order, so the model sorts them: l = 5 and r =
      // 2 cover columns 2 to 4. Rectangle data further down is not sorted this way.
      sets[target] = RectPixels(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    } else if (op == 1) {
      const int a = next() % kRegions, b = next() % kRegions, mode = 1 + next() % 5;
      // The target may also be a or b, so the result is built apart and replaces the target's set
      // only after the call.
      const Pixels pa = sets[a], pb = sets[b];
      Pixels out;
      if (mode == win::RGN_COPY) {
        out = pa;
      } else {
        Pixels all = pa;
        // No mode can yield a pixel that lies in neither source, so the union holds every
        // candidate.
        all.insert(pb.begin(), pb.end());
        for (const auto& p : all) {
          const bool ia = pa.count(p) != 0, ib = pb.count(p) != 0;
          // The last arm is the difference, pixels in a but not in b.
          const bool in = mode == win::RGN_AND ? ia && ib : mode == win::RGN_OR ? ia || ib : mode == win::RGN_XOR ? ia != ib : ia && !ib;
          if (in) out.insert(p);
        }
      }
      if (win::CombineRgn(regions[target], regions[a], regions[b], mode) == win::ERROR) std::abort();
      sets[target] = std::move(out);
    } else if (op == 2) {
      const int dx = next() % 9 - 4, dy = next() % 9 - 4;
      if (win::OffsetRgn(regions[target], dx, dy) == win::ERROR) std::abort();
      // Set elements cannot be changed in place, so the shifted pixels go into a new set.
      Pixels moved;
      for (const auto& [x, y] : sets[target]) moved.insert({x + dx, y + dy});
      sets[target] = std::move(moved);
    } else {
      // Rectangle data: a header and up to 8 rectangles of small coordinates, or raw bytes.
      const int count = next() % 9;
      struct {
        win::RGNDATAHEADER header;
        win::RECT rects[8];
      } rgn{};
      rgn.header = {sizeof(win::RGNDATAHEADER), win::RDH_RECTANGLES, static_cast<win::DWORD>(count), 0, {}};
      Pixels expected;
      for (int i = 0; i < count; ++i) {
        const int l = coordinate(), t = coordinate(), r = coordinate(), b = coordinate();
        rgn.rects[i] = {l, t, r, b};
        const Pixels p = RectPixels(l, t, r, b);  // empty unless left < right and top < bottom
        // Overlapping rectangles merge in the set, so the region must equal their union however
        // they are ordered.
        expected.insert(p.begin(), p.end());
      }
      // The length covers just the rectangles in use: with count 3 it is 32 + 48 = 80 bytes.
      const win::DWORD bytes = static_cast<win::DWORD>(sizeof(win::RGNDATAHEADER) + count * sizeof(win::RECT));
      win::HRGN made = win::ExtCreateRegion(nullptr, bytes, reinterpret_cast<const win::RGNDATA*>(&rgn));
      if (!made) std::abort();
      win::DeleteObject(regions[target]);
      regions[target] = made;
      sets[target] = std::move(expected);
      // The rest of the input as data of its own: it may be refused, never misread.
      if (size - at >= sizeof(win::RGNDATAHEADER)) {
        // Words of 64 bits give the header its alignment, and the count rounds up: 33 bytes take 5
        // words. The call still gets the exact byte length.
        std::vector<std::uint64_t> raw((size - at + 7) / 8);
        // at does not move here, so the same bytes go on to drive the following steps.
        std::memcpy(raw.data(), data + at, size - at);
        auto* header = reinterpret_cast<win::RGNDATAHEADER*>(raw.data());
        if (header->nCount < 64) {
          if (win::HRGN other = win::ExtCreateRegion(nullptr, static_cast<win::DWORD>(size - at),
                                                     reinterpret_cast<const win::RGNDATA*>(raw.data()))) {
            std::vector<win::RECT> rects;
            // There is no pixel set for this region, so only the banding of its rectangles can be
            // checked.
            platform::gdi::GetRegionRects(other, &rects);
            CheckBanded(rects);
            win::DeleteObject(other);
          }
        }
      }
    }
    // The target is the one region a step is meant to change, so its set is the one compared.
    Check(regions[target], sets[target]);
  }
  for (win::HRGN r : regions) win::DeleteObject(r);
  return 0;
}
