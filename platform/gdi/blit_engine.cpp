/*
 * Carries out one raster operation on the bitmap selected into a DC, with an optional source image
 * and a solid brush colour as pattern. RunBlit settles the geometry first: it normalises the
 * areas, copies an overlapping source aside and works out which destination columns have a source.
 * It then walks the DC's effective region band by band and row by row. Each clipped span takes the
 * shortest route that fits: constant fill, direct copy, column gather, or unpacking, converting
 * and repacking ahead of the rop kernel. Scratch buffers sized once for the widest span carry
 * pixel values between those stages.
 */
#include "platform/gdi/blit_engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/rop_kernel.h"
#include "platform/gdi/row_kernels.h"

namespace platform::gdi {
namespace {

// Asks for the cache line holding p. The compiler may drop a loop of plain prefetch builtins as
// having no effect, hence the instruction itself.
inline void PrefetchLine(const std::uint8_t* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*p));
#else
  __builtin_prefetch(p);
#endif
}

// One axis of an area with its direction split off: start is the lowest coordinate, length is not
// negative, and mirror remembers that the extent was.
struct Span1D {
  std::int64_t start, length;
  bool mirror;
};

// A negative length runs down from start: start 10 with length -4 becomes start 6, length 4,
// mirrored, which covers 6 to 9.
Span1D Normalise(std::int64_t start, std::int64_t length) {
  if (length < 0) return {start + length, -length, true};
  return {start, length, false};
}

// With a negative step the top row has the highest address, so the last row is the lowest one:
// height 3 and step -8 give top - 16.
std::uintptr_t LowAddress(const PixelImage& i) {
  const auto top = reinterpret_cast<std::uintptr_t>(i.top);
  return i.step >= 0 ? top : top + static_cast<std::uintptr_t>(static_cast<std::ptrdiff_t>(i.height - 1) * i.step);
}
// One past the last byte of the highest row, which makes the ranges compared in Overlaps half
// open.
std::uintptr_t HighAddress(const PixelImage& i) {
  const auto top = reinterpret_cast<std::uintptr_t>(i.top);
  const auto row = static_cast<std::uintptr_t>(DwordPitch(i.width, i.Bits()));
  return i.step >= 0 ? top + static_cast<std::uintptr_t>(static_cast<std::ptrdiff_t>(i.height - 1) * i.step) + row
                     : top + row;
}
// Compares the extents of whole images, not of the areas transferred, so two separate areas of one
// bitmap also count as overlapping.
bool Overlaps(const PixelImage& a, const PixelImage& b) {
  return LowAddress(a) < HighAddress(b) && LowAddress(b) < HighAddress(a);
}

// Whether equal pixel values mean equal colours in both images. Only a's layout is looked at, so
// the caller must have found the layouts equal first.
bool SameTables(const PixelImage& a, const PixelImage& b) {
  if (!IsIndexed(a.layout)) return true;
  if (!a.colours || !b.colours) return a.colours == b.colours;
  if (a.colours == b.colours) return true;
  if (a.colours->count != b.colours->count) return false;
  return std::equal(a.colours->rgb.begin(), a.colours->rgb.begin() + a.colours->count, b.colours->rgb.begin());
}

// The value of an operation that reads neither source nor destination.
std::uint32_t ConstantResult(std::uint8_t index, Layout layout, std::uint32_t pattern) {
  // Source and destination do not matter here, so the truth table is read at 0 for both, once for
  // a set and once for a clear pattern bit, and each answer is widened to a mask. For PATCOPY the
  // masks are all ones and zero, which leaves the pattern itself.
  const std::uint32_t when_p = RopBit(index, 1, 0, 0) ? 0xFFFFFFFFu : 0;
  const std::uint32_t when_not_p = RopBit(index, 0, 0, 0) ? 0xFFFFFFFFu : 0;
  const std::uint32_t v = (pattern & when_p) | (~pattern & when_not_p);
  const int bits = BitsOf(layout);
  // kX888 keeps its unused top byte zero; the other layouts keep as many low bits as a pixel has,
  // such as 0xFF for 8 bits.
  return layout == Layout::kX888 ? v & 0xFFFFFF : v & ((std::uint32_t{1} << bits) - 1);
}

// Source values at the mapped columns of a row.
void Gather(const PixelImage& src, int y, const std::int32_t* columns, int n, std::uint32_t* values) {
  // No column is checked against the width; RunBlit hands over only the part of its map that lies
  // inside the source.
  const std::uint8_t* row = src.Row(y);
  switch (src.layout) {
    case Layout::kX888:
      for (int j = 0; j < n; ++j) std::memcpy(&values[j], row + 4 * static_cast<std::ptrdiff_t>(columns[j]), 4);
      return;
    case Layout::kIndexed8:
      for (int j = 0; j < n; ++j) values[j] = row[columns[j]];
      return;
    default:
      for (int j = 0; j < n; ++j) values[j] = LoadValue(src, columns[j], y);
      return;
  }
}

}  // namespace

// Anything that leaves no pixel to draw (no pixels, no usable brush, an empty area, no source in
// reach) ends the call quietly, without an error.
void RunBlit(DeviceContext& dc, const BlitArea& to, const PixelImage* source, const BlitArea& from, std::uint32_t rop) {
  const std::uint8_t index = RopIndex(rop);
  const bool uses_s = RopUsesSource(index), uses_p = RopUsesPattern(index), uses_d = RopUsesDestination(index);
  if (!dc.HasPixels() || (uses_s && !source)) return;
  std::uint32_t pattern = 0;
  if (uses_p) {
    if (!dc.brush || dc.brush->style == win::BS_NULL) return;
    // The brush colour is turned into the destination's stored pixel value, so the kernel can work
    // on raw bits.
    pattern = StoredValueLocked(dc, dc.brush->colour);
  }
  const PixelImage& dst = dc.bitmap->image;
  const Layout layout = dst.layout;
  const Span1D dx = Normalise(to.x, to.width), dy = Normalise(to.y, to.height);
  if (dx.length == 0 || dy.length == 0) return;
  // The box is noted before clipping and before the later returns, so it can be larger than what
  // is drawn.
  dc.bitmap->NoteTouched(dx.start, dy.start, dx.start + dx.length, dy.start + dy.length);
  Span1D sx{0, dx.length, false}, sy{0, dy.length, false};
  bool stretch = false;
  const PixelImage* src = source;
  std::vector<std::uint8_t> snapshot;
  PixelImage snapshot_image;
  if (uses_s) {
    sx = Normalise(from.x, from.width);
    sy = Normalise(from.y, from.height);
    if (sx.length == 0 || sy.length == 0) return;
    // Mirroring on both sides cancels out; only a difference in direction or size needs the column
    // and row maps.
    stretch = sx.length != dx.length || sy.length != dy.length || sx.mirror != dx.mirror || sy.mirror != dy.mirror;
    if (Overlaps(*src, dst)) {
      // Reading and writing the same pixels: the source rows are copied first.
      const std::int64_t y0 = std::max<std::int64_t>(sy.start, 0);
      // Only rows that are both asked for and present are copied, which keeps the snapshot small
      // when a small part of a tall image is used.
      const std::int64_t y1 = std::min<std::int64_t>(sy.start + sy.length, src->height);
      if (y0 >= y1) return;
      const std::size_t row_bytes = static_cast<std::size_t>(DwordPitch(src->width, src->Bits()));
      snapshot.resize(row_bytes * static_cast<std::size_t>(y1 - y0));
      for (std::int64_t y = y0; y < y1; ++y) {
        std::memcpy(snapshot.data() + row_bytes * static_cast<std::size_t>(y - y0), src->Row(static_cast<int>(y)),
                    row_bytes);
      }
      snapshot_image = *src;
      snapshot_image.height = static_cast<int>(y1 - y0);
      snapshot_image.top = snapshot.data();
      snapshot_image.step = static_cast<std::ptrdiff_t>(row_bytes);
      src = &snapshot_image;
      // Row y0 is now row 0 of the snapshot: a start of 5 becomes 0, while a start of -3 (y0 is 0)
      // stays, and its first three rows are skipped in the loop below.
      sy.start -= y0;
    }
  }

  // Source column of each destination column, and the run of columns whose source exists.
  std::int64_t j0 = 0, j1 = dx.length;
  std::vector<std::int32_t> columns;
  if (uses_s) {
    if (!stretch) {
      // Destination column j reads source column sx.start + j. A start of -3 gives j0 = 3; a start
      // of 4 in a source 10 wide leaves at most 6 columns.
      j0 = std::max<std::int64_t>(0, -sx.start);
      j1 = std::min<std::int64_t>(dx.length, src->width - sx.start);
    } else {
      // Only the columns inside the bitmap's width are ever drawn.
      const std::int64_t first = std::max<std::int64_t>(0, -dx.start);
      const std::int64_t last = std::min<std::int64_t>(dx.length, dst.width - dx.start);
      if (first >= last) return;
      columns.resize(static_cast<std::size_t>(last - first));
      // The run starts inside out, so it stays empty (j0 >= j1) unless a valid column is found.
      j0 = last;
      j1 = first;
      for (std::int64_t j = first; j < last; ++j) {
        // Samples at the centre of each destination pixel: 2 source columns over 4 destination
        // columns give 0, 0, 1, 1. The product is formed in 128 bits because both factors are
        // 64-bit, and k stays below sx.length.
        const auto k = static_cast<std::int64_t>((static_cast<__int128>(2 * j + 1) * sx.length) / (2 * dx.length));
        const std::int64_t s = (sx.mirror != dx.mirror) ? sx.start + sx.length - 1 - k : sx.start + k;
        // Clamping keeps the value within 32 bits; -1 and the width both lie outside the source,
        // and the test below leaves them out of the run.
        columns[static_cast<std::size_t>(j - first)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(s, -1, src->width));
        if (s >= 0 && s < src->width) {
          j0 = std::min(j0, j);
          j1 = std::max(j1, j + 1);
        }
      }
      // Re-base the map at j = 0 of the valid run's frame.
      if (j0 >= j1) return;
      // The source column only rises or only falls with j, so the valid ones form a single run.
      // After the trim, entry 0 belongs to destination column left, hence the x0 - left lookups
      // below.
      std::vector<std::int32_t> valid(columns.begin() + (j0 - first), columns.begin() + (j1 - first));
      columns = std::move(valid);
    }
    if (j0 >= j1) return;
  }
  // Rows use the same centre sampling as columns, but are worked out one at a time and may fall
  // outside the source; the main loop checks.
  auto source_row = [&](std::int64_t i) -> std::int64_t {
    if (!stretch) return sy.start + i;
    const auto k = static_cast<std::int64_t>((static_cast<__int128>(2 * i + 1) * sy.length) / (2 * dy.length));
    return (sy.mirror != dy.mirror) ? sy.start + sy.length - 1 - k : sy.start + k;
  };

  const bool same_format = uses_s && src->layout == layout && SameTables(*src, dst);
  const bool byte_pixels = BitsOf(layout) >= 8;
  const int pixel_bytes = BitsOf(layout) / 8;
  const bool copy = (rop == win::SRCCOPY) || (index == 0xCC);
  const RopRows kernel(index, layout, pattern);
  NearestIndex nearest(dst.colours);
  const std::size_t max_span = static_cast<std::size_t>(std::max<std::int64_t>(0, j1 - j0));
  std::vector<std::uint32_t> values(uses_s ? max_span : 0), rgb(uses_s && !same_format ? max_span : 0);
  std::vector<std::uint8_t> packed(uses_s ? max_span * 4 + 8 : 0);

  const std::int64_t left = dx.start + j0, right = dx.start + j1;
  const std::int64_t top = dy.start, bottom = dy.start + dy.length;
  // Large copies stream past the cache; what counts is what the clip lets through, not the bounds
  // (scattered small spans written past the cache would each be a partial line).
  const auto& rects = dc.effective.Rects();
  std::uint64_t clipped_bytes = 0;
  // The unclipped area is an upper bound, so small transfers skip the walk over the clip
  // rectangles.
  if (static_cast<std::uint64_t>(j1 - j0) * static_cast<std::uint64_t>(dy.length) * 4 > kStreamingBytes) {
    for (const win::RECT& c : rects) {
      const std::int64_t w = std::min<std::int64_t>(c.right, right) - std::max<std::int64_t>(c.left, left);
      const std::int64_t h = std::min<std::int64_t>(c.bottom, bottom) - std::max<std::int64_t>(c.top, top);
      if (w > 0 && h > 0) clipped_bytes += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4;
    }
  }
  const bool streaming = clipped_bytes > kStreamingBytes;
  // Band by band, and within a band row by row across its rectangles, so that memory is walked in
  // order.
  const bool plain_copy = uses_s && copy && !stretch && same_format && byte_pixels;
  // A clip region of many small rectangles (a refresh of scattered changes) makes every span of a
  // row a cache miss on both sides; asking for a band's lines before copying it lets the misses
  // overlap. Bands of many lines or wide spans are left to the hardware prefetcher.
  auto prefetch_band = [&](std::size_t first_rect, std::size_t end_rect, std::int64_t y0, std::int64_t y1) {
    // Limits per band: 100 rectangles over 5 lines (500 spans) are prefetched, over 6 lines (600)
    // they are not.
    constexpr std::int64_t kMostSpans = 512, kWidestSpan = 256;
    if (static_cast<std::int64_t>(end_rect - first_rect) * (y1 - y0) > kMostSpans) return;
    for (std::int64_t yy = y0; yy < y1; ++yy) {
      const std::int64_t row = sy.start + (yy - dy.start);
      if (row < 0 || row >= src->height) continue;
      for (std::size_t r = first_rect; r < end_rect; ++r) {
        const std::int64_t x0 = std::max<std::int64_t>(rects[r].left, left);
        const std::int64_t x1 = std::min<std::int64_t>(rects[r].right, right);
        if (x0 >= x1 || (x1 - x0) * pixel_bytes > kWidestSpan) continue;
        const std::int64_t bytes = (x1 - x0) * pixel_bytes;
        const std::uint8_t* d = dst.Row(static_cast<int>(yy)) + x0 * pixel_bytes;
        const std::uint8_t* s = src->Row(static_cast<int>(row)) + (sx.start + (x0 - dx.start)) * pixel_bytes;
        PrefetchLine(s);
        // A short span can still straddle two cache lines, so both its ends are asked for.
        PrefetchLine(s + bytes - 1);
        PrefetchLine(d);
        PrefetchLine(d + bytes - 1);
      }
    }
  };
  // Depends on the region listing rectangles of equal top next to each other and with equal
  // bottoms, since the first one's bottom serves for the whole band.
  for (std::size_t band = 0; band < rects.size();) {
    std::size_t band_end = band;
    while (band_end < rects.size() && rects[band_end].top == rects[band].top) ++band_end;
    const std::int64_t y0 = std::max<std::int64_t>(rects[band].top, top);
    const std::int64_t y1 = std::min<std::int64_t>(rects[band].bottom, bottom);
    if (plain_copy && band_end - band > 1) prefetch_band(band, band_end, y0, y1);
    // Reset for each band, because the row above a band's first row may have been clipped to other
    // spans; -1 matches no valid row.
    std::int64_t previous_source = -1;
    for (std::int64_t yy = y0; yy < y1; ++yy) {
      const int y = static_cast<int>(yy);
      std::int64_t row = 0;
      if (uses_s) {
        row = source_row(yy - dy.start);
        if (row < 0 || row >= src->height) {
          previous_source = -1;
          continue;
        }
      }
      // When a stretch enlarges vertically, neighbouring rows often share a source row, and the
      // row just drawn can be copied instead of sampled again. This holds only for plain copies,
      // as other operations may depend on what each destination row held.
      const bool repeat = uses_s && copy && byte_pixels && stretch && row == previous_source;
      previous_source = row;
      for (std::size_t r = band; r < band_end; ++r) {
        const win::RECT& c = rects[r];
        const std::int64_t x0 = std::max<std::int64_t>(c.left, left), x1 = std::min<std::int64_t>(c.right, right);
        if (x0 >= x1) continue;
        const int x = static_cast<int>(x0), n = static_cast<int>(x1 - x0);
        const std::size_t first = SpanFirstByte(layout, x), bytes = SpanBytes(layout, x, n);
        std::uint8_t* d = dst.Row(y) + first;
        if (!uses_s && !uses_d) {
          FillSpan(dst, y, x, n, ConstantResult(index, layout, pattern));
          continue;
        }
        const std::uint8_t* s = nullptr;
        if (uses_s) {
          if (repeat) {
            std::memcpy(d, dst.Row(y - 1) + first, bytes);
            continue;
          }
          const int sxx = static_cast<int>(sx.start + (x0 - dx.start));
          if (!stretch && same_format && byte_pixels) {
            s = src->Row(static_cast<int>(row)) + static_cast<std::ptrdiff_t>(sxx) * pixel_bytes;
            if (copy) {
              if (layout == Layout::kX888) {
                CopyRowX888(d, s, static_cast<std::size_t>(n), streaming);
              } else {
                std::memmove(d, s, bytes);
              }
              continue;
            }
          } else if (stretch && copy && same_format && layout == Layout::kX888) {
            GatherRowX888(d, src->Row(static_cast<int>(row)), columns.data() + (x0 - left), static_cast<std::size_t>(n));
            continue;
          } else {
            if (stretch) {
              Gather(*src, static_cast<int>(row), columns.data() + (x0 - left), n, values.data());
            } else {
              ReadValues(*src, sxx, static_cast<int>(row), n, values.data());
            }
            // Values mean nothing across formats, so they go through RGB: the source's table or
            // layout decodes them, then the destination's encodes them.
            if (!same_format) {
              ValuesToRgb(*src, values.data(), n, rgb.data());
              RgbToValues(layout, nearest, rgb.data(), n, values.data());
            }
            // Narrower pixels cannot be packed straight into the bitmap, because their edge bytes
            // may hold neighbours outside the span.
            if (copy && byte_pixels) {
              PackValues(layout, x, values.data(), n, d);
              continue;
            }
            PackValues(layout, x, values.data(), n, packed.data());
            s = packed.data();
          }
        }
        if (byte_pixels) {
          kernel.Apply(d, s, bytes);
        } else {
          // The kernel rewrites whole bytes, so the edge bytes are saved first and the bits
          // outside the span put back. At 1 bit per pixel, x = 3 and n = 10 touch two bytes, and
          // three pixels at each end must survive.
          const std::uint8_t m0 = SpanFirstMask(layout, x), m1 = SpanLastMask(layout, x, n);
          const std::uint8_t before0 = d[0], before1 = d[bytes - 1];
          kernel.Apply(d, s, bytes);
          if (bytes == 1) {
            // A span within one byte is bounded on both sides, so both masks apply: x = 2, n = 3
            // keeps pixels 0, 1 and 5 to 7.
            const std::uint8_t m = m0 & m1;
            d[0] = static_cast<std::uint8_t>((before0 & ~m) | (d[0] & m));
          } else {
            d[0] = static_cast<std::uint8_t>((before0 & ~m0) | (d[0] & m0));
            d[bytes - 1] = static_cast<std::uint8_t>((before1 & ~m1) | (d[bytes - 1] & m1));
          }
        }
      }
    }
    band = band_end;
  }
  if (streaming) StreamingDone();
}

}  // namespace platform::gdi
