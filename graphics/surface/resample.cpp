/*
 * Resizes by giving every destination position a weighted average of nearby source pixels.
 * BuildContributions works out the pixel range and weights for one axis, Pass reuses that list for
 * every row or column, and FilterLine applies it to one line through byte steps, so the same loop
 * serves both directions. ResampleRect runs the row pass before the column pass and leaves out an
 * axis whose size does not change. Depths other than 24 and 32 bits are converted by BlitTo on the
 * way in and out.
 */
#include "graphics/surface/resample.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "graphics/surface/memory_surface.h"
#include "graphics/surface/surface.h"

bool BuildContributions(int n, int m, double scale, ContributionList* list) {
  // Written as !(scale > 0) so that a NaN scale is refused too.
  if (n < 1 || m < 1 || !(scale > 0)) return false;
  const double f = scale < 1 ? scale : 1;
  // When shrinking, the filter widens to cover all source pixels that fall on one destination
  // pixel. Going from 4 pixels to 2 gives scale 0.5, support 2 and window 5.
  const double support = scale < 1 ? 1 / scale : 1;
  const int window = 2 * static_cast<int>(std::ceil(support)) + 1;
  try {
    list->count = n;
    list->window = window;
    list->weights.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(window), 0);
    list->first.assign(static_cast<std::size_t>(n), 0);
    // A last of -1 with a first of 0 marks an empty range.
    list->last.assign(static_cast<std::size_t>(n), -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<double> raw(static_cast<std::size_t>(window) + 1);
  for (int j = 0; j < n; ++j) {
    const double centre = j / scale;
    int first = static_cast<int>(std::max(0.0, std::floor(centre - support)));
    int last = static_cast<int>(std::min(std::ceil(centre + support), static_cast<double>(m - 1)));
    // Rounding outwards on both sides can give one pixel more than the window holds. With scale 2
    // and j = 3 the centre is 1.5 and the range 0..3, so pixel 0 goes; it lies beyond the support
    // and would weigh nothing.
    while (last - first + 1 > window) {
      if (first < m) {
        ++first;
      } else {
        --last;
      }
    }
    double sum = 0;
    int kept = 0;
    const int from = first;
    for (int k = from; k <= last; ++k) {
      const double t = std::fabs(centre - k) * f;
      // The weight falls from f at the centre to 0 at the edge of the support. The common factor f
      // cancels out in the division by sum.
      const double weight = t < 1 ? f * ((1 - t) + 2 * (1 - t) * (1 - t)) / 3 : 0;
      // Zero weights at the ends are trimmed, and first moves along so that slot 0 of the weights
      // still belongs to pixel first.
      if (weight == 0 && k == first) {
        ++first;
        continue;
      }
      if (weight == 0 && k == last) {
        --last;
        continue;
      }
      raw[static_cast<std::size_t>(kept++)] = weight;
      sum += weight;
    }
    list->first[static_cast<std::size_t>(j)] = first;
    list->last[static_cast<std::size_t>(j)] = first + kept - 1;
    std::int32_t* out = list->weights.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(window);
    for (int k = 0; k < kept; ++k) {
      // Dividing by sum makes the weights total 1 even where the surface edge cuts the range. From
      // 4 pixels to 2, position 1 gets 0.2, 0.6 and 0.2 over pixels 1..3, stored as 13107, 39321
      // and 13107.
      const double w = sum > 0 ? raw[static_cast<std::size_t>(k)] / sum : raw[static_cast<std::size_t>(k)];
      out[k] = static_cast<std::int32_t>(w * 65536);
    }
  }
  return true;
}

namespace {

// One line of samples: pixels step bytes apart, blue, green and red in their first three bytes.
struct Line {
  const std::uint8_t* in;
  // Negative when walking down the columns of a bottom-up surface.
  std::ptrdiff_t inStep;
  std::uint8_t* out;
  std::ptrdiff_t outStep;
  int outBytes;  // 3, or 4 when a fourth byte of 0 is written
};

// Input and output must not share memory, since results are written while later positions still
// read the source pixels.
void FilterLine(const Line& line, int count, const ContributionList& c) {
  for (int j = 0; j < count; ++j) {
    std::uint32_t channel[3] = {0, 0, 0};
    const int first = c.first[static_cast<std::size_t>(j)], last = c.last[static_cast<std::size_t>(j)];
    // An empty range leaves the channels at 0, so the pixel becomes black.
    if (last >= first) {
      const std::int32_t* w = c.WeightsOf(j);
      for (int ch = 0; ch < 3; ++ch) {
        // Starts at one half in 16.16 so the shift rounds to nearest. It also absorbs truncated
        // weights: white under a total of 65535 still comes out as 255.
        std::int64_t acc = 0x8000;
        for (int k = first; k <= last; ++k) acc += std::int64_t{w[k - first]} * line.in[k * line.inStep + ch];
        const std::uint64_t u = static_cast<std::uint64_t>(acc);
        channel[ch] = static_cast<std::uint32_t>((u > 0xFF0000 ? 0xFF0000 : u) >> 16);
      }
    }
    std::uint8_t* o = line.out + j * line.outStep;
    o[0] = static_cast<std::uint8_t>(channel[0]);
    o[1] = static_cast<std::uint8_t>(channel[1]);
    o[2] = static_cast<std::uint8_t>(channel[2]);
    if (line.outBytes == 4) o[3] = 0;
  }
}

bool IsTrueColour(const cSurface* s) { return s->Bpp() == 24 || s->Bpp() == 32; }

// Runs one pass over `lines` lines: rows (horizontal) or columns (vertical). Surfaces of 24 and 32 bits
// are read and written in place; other depths go through one-line 24-bit buffers.
bool Pass(cSurface* source, int sx, int sy, int inCount, int lines, cSurface* destination, int outCount,
          bool horizontal) {
  // An empty request counts as done and leaves the destination untouched.
  if (inCount < 1 || outCount < 1 || lines < 1) return true;
  ContributionList list;
  if (!BuildContributions(outCount, inCount, static_cast<double>(outCount) / inCount, &list)) return false;
  std::unique_ptr<cSurface> inBuffer, outBuffer;
  if (!IsTrueColour(source)) {
    // The buffer has the shape of the line, one row or one column, so BlitTo can fill it without
    // turning the pixels.
    inBuffer.reset(horizontal ? NewMemorySurface(inCount, 1, 24) : NewMemorySurface(1, inCount, 24));
    if (!inBuffer) return false;
  }
  if (!IsTrueColour(destination)) {
    outBuffer.reset(horizontal ? NewMemorySurface(outCount, 1, 24) : NewMemorySurface(1, outCount, 24));
    if (!outBuffer) return false;
  }
  // Both locks stay held during the BlitTo calls below, which relies on Lock calls nesting.
  cSurfaceLock sourceLock(source);
  cSurfaceLock destinationLock(destination);
  if (!sourceLock || !destinationLock) return false;
  for (int i = 0; i < lines; ++i) {
    Line line{};
    if (inBuffer) {
      if (horizontal) {
        source->BlitTo(inBuffer.get(), 0, 0, sx, sy + i, inCount, 1, 0, DRAW_COPY, 0, 0);
      } else {
        source->BlitTo(inBuffer.get(), 0, 0, sx + i, sy, 1, inCount, 0, DRAW_COPY, 0, 0);
      }
      const BitmapDesc& b = inBuffer->Desc();
      line.in = b.At(0, 0);
      // A column advances by the signed pitch rather than by 3, because buffer rows may be padded
      // or stored bottom-up.
      line.inStep = horizontal ? 3 : b.signedPitch;
    } else {
      const BitmapDesc& s = source->Desc();
      line.in = horizontal ? s.At(sx, sy + i) : s.At(sx + i, sy);
      line.inStep = horizontal ? s.bytesPerPixel : s.signedPitch;
    }
    if (outBuffer) {
      const BitmapDesc& b = outBuffer->Desc();
      line.out = b.At(0, 0);
      line.outStep = horizontal ? 3 : b.signedPitch;
      line.outBytes = 3;
    } else {
      const BitmapDesc& d = destination->Desc();
      line.out = horizontal ? d.At(0, i) : d.At(i, 0);
      line.outStep = horizontal ? d.bytesPerPixel : d.signedPitch;
      line.outBytes = d.bytesPerPixel;
    }
    FilterLine(line, outCount, list);
    if (outBuffer) {
      if (horizontal) {
        // The filtered line must be copied out now, as the next turn overwrites the buffer.
        outBuffer->BlitTo(destination, 0, i, 0, 0, outCount, 1, 0, DRAW_COPY, 0, 0);
      } else {
        outBuffer->BlitTo(destination, i, 0, 0, 0, 1, outCount, 0, DRAW_COPY, 0, 0);
      }
    }
  }
  return true;
}

}  // namespace

bool ResampleRows(cSurface* source, int sx, int sy, int sw, int rows, cSurface* destination, int dw) {
  return Pass(source, sx, sy, sw, rows, destination, dw, true);
}

bool ResampleColumns(cSurface* source, int sx, int sy, int sh, int columns, cSurface* destination, int dh) {
  return Pass(source, sx, sy, sh, columns, destination, dh, false);
}

bool ResampleRect(cSurface* source, int sx, int sy, int sw, int sh, cSurface* destination, int dw, int dh) {
  if (sw == dw) {
    if (sh == dh) return source->BlitTo(destination, 0, 0, sx, sy, sw, sh, 0, DRAW_COPY, 0, 0) != 0;
    return ResampleColumns(source, sx, sy, sh, sw, destination, dh);
  }
  // Here only the width changes, so one pass can write straight into the destination.
  if (sh == dh) return ResampleRows(source, sx, sy, sw, sh, destination, dw);
  // Between the passes the image is kept at the source's depth.
  std::unique_ptr<cSurface> work(source->CreateCompatible(dw, sh));
  if (!work) return false;
  if (!ResampleRows(source, sx, sy, sw, sh, work.get(), dw)) return false;
  return ResampleColumns(work.get(), 0, 0, sh, dw, destination, dh);
}
