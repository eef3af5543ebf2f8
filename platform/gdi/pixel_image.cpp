/*
 * Moves pixels between their stored form and 0x00RRGGBB colours, one at a time or a row at a time.
 * A row copy with conversion runs in four steps: ReadValues unpacks stored values, ValuesToRgb
 * turns them into colours, RgbToValues finds the target's values, and PackValues lays those out as
 * bytes in a separate buffer. Where pixels share a byte, that buffer's edge bytes must be merged
 * under SpanFirstMask and SpanLastMask. Coordinates are not checked against the image's width or
 * height, so callers clip first. The state kept between calls is the cache inside NearestIndex.
 */
#include "platform/gdi/pixel_image.h"

#include "platform/gdi/row_kernels.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {
namespace {

// The copy through memcpy lets p have any alignment; a direct cast to a 16-bit pointer would be
// undefined for an odd address.
std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(std::uint8_t* p, std::uint32_t v) {
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}
std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

std::uint32_t Expand555(std::uint32_t v) {
  return (((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3);
}
// Green has six bits here, so it moves up by 10 where the five-bit green of 5-5-5 moves by 11;
// both end at bit 15.
std::uint32_t Expand565(std::uint32_t v) {
  return (((v >> 11) & 31) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3);
}
std::uint32_t Pack555(std::uint32_t rgb) {
  return (((rgb >> 19) & 31) << 10) | (((rgb >> 11) & 31) << 5) | ((rgb >> 3) & 31);
}
// For example 0x123456 gives red 0x12 >> 3 = 2, green 0x34 >> 2 = 13 and blue 0x56 >> 3 = 10,
// packed as 0x11AA. The masks also drop anything above bit 23.
std::uint32_t Pack565(std::uint32_t rgb) {
  return (((rgb >> 19) & 31) << 11) | (((rgb >> 10) & 63) << 5) | ((rgb >> 3) & 31);
}

// A stored index can exceed the table, since a 4-bit pixel may hold 15 while count is smaller.
// Such an index, or a null table, reads as black.
std::uint32_t TableRgb(const ColourTable* table, std::uint32_t index) {
  if (!table || index >= static_cast<std::uint32_t>(table->count)) return 0;
  return table->rgb[index];
}

}  // namespace

// A linear scan over the table. The largest possible distance is 3 * 255 * 255 = 195075, which
// fits an int, and an empty table yields index 0.
std::uint32_t NearestTableIndex(const ColourTable& table, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  std::uint32_t best = 0;
  int best_distance = 0x7FFFFFFF;
  for (int i = 0; i < table.count; ++i) {
    const std::uint32_t e = table.rgb[i];
    const int dr = r - static_cast<int>((e >> 16) & 0xFF);
    const int dg = g - static_cast<int>((e >> 8) & 0xFF);
    const int db = b - static_cast<int>(e & 0xFF);
    const int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earlier of two equally near entries, so stopping at an exact
    // match cannot change the result.
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<std::uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Remembers earlier answers, so a table must not change while a NearestIndex over it is in use: a
// cached index would still be returned for the old entries.
std::uint32_t NearestIndex::operator()(std::uint32_t rgb) {
  if (!table_ || table_->count == 0) return 0;
  rgb &= 0xFFFFFF;
  // The multiplication spreads the colour over 32 bits and its top 9 bits pick one of 512 slots.
  // Colours that share a slot overwrite each other, which costs a new scan but never a wrong
  // index.
  const std::size_t slot = ((rgb * 2654435761u) >> 23) & 511;
  // A zeroed key looks the same as black, so the value decides whether the slot is filled. Storing
  // index + 1 keeps index 0 distinct from an empty slot.
  if (values_[slot] != 0 && keys_[slot] == rgb) return values_[slot] - 1u;
  const std::uint32_t index = NearestTableIndex(*table_, rgb);
  keys_[slot] = rgb;
  values_[slot] = static_cast<std::uint16_t>(index + 1);
  return index;
}

std::uint32_t LoadValue(const PixelImage& image, int x, int y) {
  const std::uint8_t* row = image.Row(y);
  switch (image.layout) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    case Layout::kIndexed1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // An even x is the high half of the byte, an odd x the low half.
    case Layout::kIndexed4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    case Layout::kIndexed8: return row[x];
    case Layout::k555:
    case Layout::k565: return Load16(row + 2 * static_cast<std::ptrdiff_t>(x));
    case Layout::k888: {
      const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    }
    case Layout::kX888: return Load32(row + 4 * static_cast<std::ptrdiff_t>(x));
  }
  return 0;
}

void StoreValue(const PixelImage& image, int x, int y, std::uint32_t value) {
  std::uint8_t* row = image.Row(y);
  switch (image.layout) {
    // Eight pixels share this byte, so it is read, changed in one bit and written back. Writers of
    // neighbouring pixels therefore touch the same memory.
    case Layout::kIndexed1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>((value & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case Layout::kIndexed4: {
      std::uint8_t& b = row[x >> 1];
      b = static_cast<std::uint8_t>((x & 1) ? (b & 0xF0) | (value & 15) : (b & 0x0F) | ((value & 15) << 4));
      break;
    }
    case Layout::kIndexed8: row[x] = static_cast<std::uint8_t>(value); break;
    case Layout::k555:
    case Layout::k565: Store16(row + 2 * static_cast<std::ptrdiff_t>(x), value); break;
    case Layout::k888: {
      std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      p[2] = static_cast<std::uint8_t>(value >> 16);
      break;
    }
    case Layout::kX888: Store32(row + 4 * static_cast<std::ptrdiff_t>(x), value & 0xFFFFFF); break;
  }
}

std::uint32_t ValueToRgb(const PixelImage& image, std::uint32_t value) {
  switch (image.layout) {
    case Layout::kIndexed1:
    case Layout::kIndexed4:
    case Layout::kIndexed8: return TableRgb(image.colours, value);
    case Layout::k555: return Expand555(value);
    case Layout::k565: return Expand565(value);
    case Layout::k888:
    case Layout::kX888: return value & 0xFFFFFF;
  }
  return 0;
}

// Scans the whole table on each call for an indexed layout; RgbToValues with a NearestIndex suits
// long rows better. The index is not fitted to the layout: StoreValue and PackValues keep just its
// low 1 or 4 bits for the smaller ones.
std::uint32_t RgbToValue(Layout layout, const ColourTable* colours, std::uint32_t rgb) {
  switch (layout) {
    case Layout::kIndexed1:
    case Layout::kIndexed4:
    case Layout::kIndexed8: return colours ? NearestTableIndex(*colours, rgb & 0xFFFFFF) : 0;
    case Layout::k555: return Pack555(rgb);
    case Layout::k565: return Pack565(rgb);
    case Layout::k888:
    case Layout::kX888: return rgb & 0xFFFFFF;
  }
  return 0;
}

void ReadValues(const PixelImage& image, int x, int y, int n, std::uint32_t* values) {
  const std::uint8_t* row = image.Row(y);
  switch (image.layout) {
    case Layout::kIndexed8:
      for (int i = 0; i < n; ++i) values[i] = row[x + i];
      return;
    case Layout::k555:
    case Layout::k565: {
      const std::uint8_t* p = row + 2 * static_cast<std::ptrdiff_t>(x);
      // Bit 15 of a 5-5-5 pixel is still present in these values; it is dropped later, in
      // Expand555.
      for (int i = 0; i < n; ++i) values[i] = Load16(p + 2 * i);
      return;
    }
    case Layout::k888: {
      const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      for (int i = 0; i < n; ++i, p += 3) values[i] = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
      return;
    }
    case Layout::kX888: {
      const std::uint8_t* p = row + 4 * static_cast<std::ptrdiff_t>(x);
      for (int i = 0; i < n; ++i) values[i] = Load32(p + 4 * i);
      return;
    }
    default:
      for (int i = 0; i < n; ++i) values[i] = LoadValue(image, x + i, y);
      return;
  }
}

// Unlike StoreValue this ignores what out held before. In the 1- and 4-bit layouts, bits outside
// the span come out as zero, so copying the edge bytes unmasked would wipe neighbouring pixels.
void PackValues(Layout layout, int x, const std::uint32_t* values, int n, std::uint8_t* out) {
  switch (layout) {
    case Layout::kIndexed1: {
      // The phase keeps the pixels at the bit positions they have in the real row. With x = 13 and
      // n = 6 the phase is 5, two bytes are cleared, and the first pixel lands on bit 0x04 of
      // out[0], the fourth on 0x80 of out[1].
      const int phase = x & 7;
      std::memset(out, 0, (static_cast<std::size_t>(phase) + n + 7) / 8);
      for (int i = 0; i < n; ++i) {
        const int p = phase + i;
        if (values[i] & 1) out[p >> 3] = static_cast<std::uint8_t>(out[p >> 3] | (0x80 >> (p & 7)));
      }
      return;
    }
    case Layout::kIndexed4: {
      const int phase = x & 1;
      std::memset(out, 0, (static_cast<std::size_t>(phase) + n + 1) / 2);
      for (int i = 0; i < n; ++i) {
        const int p = phase + i;
        const auto v = static_cast<std::uint8_t>(values[i] & 15);
        out[p >> 1] = static_cast<std::uint8_t>(out[p >> 1] | ((p & 1) ? v : v << 4));
      }
      return;
    }
    case Layout::kIndexed8:
      for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(values[i]);
      return;
    case Layout::k555:
    case Layout::k565:
      for (int i = 0; i < n; ++i) Store16(out + 2 * i, values[i]);
      return;
    case Layout::k888:
      for (int i = 0; i < n; ++i, out += 3) {
        out[0] = static_cast<std::uint8_t>(values[i]);
        out[1] = static_cast<std::uint8_t>(values[i] >> 8);
        out[2] = static_cast<std::uint8_t>(values[i] >> 16);
      }
      return;
    case Layout::kX888:
      for (int i = 0; i < n; ++i) Store32(out + 4 * i, values[i] & 0xFFFFFF);
      return;
  }
}

// Each element is read before its result is written, so values and rgb may be the same array.
void ValuesToRgb(const PixelImage& image, const std::uint32_t* values, int n, std::uint32_t* rgb) {
  switch (image.layout) {
    case Layout::k555:
      for (int i = 0; i < n; ++i) rgb[i] = Expand555(values[i]);
      return;
    case Layout::k565:
      for (int i = 0; i < n; ++i) rgb[i] = Expand565(values[i]);
      return;
    case Layout::k888:
    case Layout::kX888:
      for (int i = 0; i < n; ++i) rgb[i] = values[i] & 0xFFFFFF;
      return;
    default:
      for (int i = 0; i < n; ++i) rgb[i] = TableRgb(image.colours, values[i]);
      return;
  }
}

// The NearestIndex must have been built on the target image's table, as no other table is passed
// in; the other layouts leave it untouched.
void RgbToValues(Layout layout, NearestIndex& nearest, const std::uint32_t* rgb, int n, std::uint32_t* values) {
  switch (layout) {
    case Layout::k555:
      for (int i = 0; i < n; ++i) values[i] = Pack555(rgb[i]);
      return;
    case Layout::k565:
      for (int i = 0; i < n; ++i) values[i] = Pack565(rgb[i]);
      return;
    case Layout::k888:
    case Layout::kX888:
      for (int i = 0; i < n; ++i) values[i] = rgb[i] & 0xFFFFFF;
      return;
    default:
      for (int i = 0; i < n; ++i) values[i] = nearest(rgb[i]);
      return;
  }
}

std::uint8_t SpanFirstMask(Layout layout, int x) {
  if (layout == Layout::kIndexed1) return static_cast<std::uint8_t>(0xFF >> (x & 7));
  if (layout == Layout::kIndexed4) return (x & 1) ? 0x0F : 0xFF;
  return 0xFF;
}

// Expects n of at least 1. For 1-bit pixels with x = 10 and n = 3, end is 13 and the mask 0xF8;
// the first mask is 0x3F, and their overlap 0x38 is exactly pixels 10 to 12.
std::uint8_t SpanLastMask(Layout layout, int x, int n) {
  const int end = x + n;  // one past the last pixel
  if (layout == Layout::kIndexed1) {
    // Going through end - 1 gives 8 used bits when the span ends on a byte boundary, where end & 7
    // would give 0 and lose the whole last byte.
    const int used = ((end - 1) & 7) + 1;
    return static_cast<std::uint8_t>(0xFF << (8 - used));
  }
  if (layout == Layout::kIndexed4) return (end & 1) ? 0xF0 : 0xFF;
  return 0xFF;
}

void FillPattern(Layout layout, std::uint32_t value, std::uint8_t* pattern, std::size_t n) {
  switch (layout) {
    case Layout::kIndexed1: std::memset(pattern, (value & 1) ? 0xFF : 0x00, n); return;
    // Multiplying by 0x11 copies the four bits into both halves: 0xA becomes 0xAA.
    case Layout::kIndexed4: std::memset(pattern, static_cast<int>((value & 15) * 0x11), n); return;
    case Layout::kIndexed8: std::memset(pattern, static_cast<int>(value & 0xFF), n); return;
    default: {
      const int bytes = BitsOf(layout) / 8;
      std::uint8_t one[4];
      for (int i = 0; i < 4; ++i) one[i] = static_cast<std::uint8_t>(value >> (8 * i));
      if (layout == Layout::kX888) one[3] = 0;
      // Repeats the pixel's bytes, lowest first, and may stop inside a pixel if n is no multiple
      // of its size. A 5-6-5 value of 0x11AA gives AA 11 AA 11.
      for (std::size_t i = 0; i < n; ++i) pattern[i] = one[i % bytes];
      return;
    }
  }
}

void FillSpan(const PixelImage& image, int y, int x, int n, std::uint32_t value) {
  // The casts to size_t below would turn a negative count into a huge one.
  if (n <= 0) return;
  std::uint8_t* row = image.Row(y);
  switch (image.layout) {
    case Layout::kIndexed8: std::memset(row + x, static_cast<int>(value & 0xFF), static_cast<std::size_t>(n)); return;
    case Layout::k555:
    case Layout::k565:
      FillRow16(row + 2 * static_cast<std::ptrdiff_t>(x), static_cast<std::uint16_t>(value), static_cast<std::size_t>(n));
      return;
    case Layout::kX888:
      FillRow32(row + 4 * static_cast<std::ptrdiff_t>(x), value & 0xFFFFFF, static_cast<std::size_t>(n));
      return;
    case Layout::k888: {
      std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
        p[2] = static_cast<std::uint8_t>(value >> 16);
      }
      return;
    }
    default: {
      // Only the 1- and 4-bit layouts get here. For 4-bit pixels with x = 3 and n = 4 the span is
      // bytes 1 to 3: the low half of the first, all of the second and the high half of the third.
      const std::size_t first = SpanFirstByte(image.layout, x), bytes = SpanBytes(image.layout, x, n);
      std::uint8_t pattern = 0;
      FillPattern(image.layout, value, &pattern, 1);
      const std::uint8_t m0 = SpanFirstMask(image.layout, x), m1 = SpanLastMask(image.layout, x, n);
      std::uint8_t* b = row + first;
      // Start and end fall in the same byte, so both masks must apply at once; two separate masked
      // writes would also set pixels beside the span.
      if (bytes == 1) {
        const std::uint8_t m = m0 & m1;
        b[0] = static_cast<std::uint8_t>((b[0] & ~m) | (pattern & m));
        return;
      }
      b[0] = static_cast<std::uint8_t>((b[0] & ~m0) | (pattern & m0));
      if (bytes > 2) std::memset(b + 1, pattern, bytes - 2);
      b[bytes - 1] = static_cast<std::uint8_t>((b[bytes - 1] & ~m1) | (pattern & m1));
      return;
    }
  }
}

}  // namespace platform::gdi
