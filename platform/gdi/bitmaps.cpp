// Bitmaps, DIB sections and the DIB transfers.
#include "platform/gdi/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/gdi/blit_engine.h"
#include "platform/gdi/dib_info.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {
namespace {

// A bitmap of zeroed pixels; null when memory runs out.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, Layout layout, bool bottom_up) {
  // Rows in storage are padded to 32 bits whatever pitch the bitmap reports. The 64-bit type keeps
  // pitch times height from overflowing an int.
  const std::int64_t pitch = DwordPitch(width, BitsOf(layout));
  auto bitmap = std::shared_ptr<Bitmap>(new (std::nothrow) Bitmap);
  if (!bitmap) return nullptr;
  const auto bytes = static_cast<std::size_t>(pitch * height);
  bitmap->storage = AllocatePixels(bytes);
  if (!bitmap->storage) return nullptr;
  bitmap->SetUp(width, height, layout, bottom_up, bitmap->storage.get(), pitch);
  return bitmap;
}

// Bytes in a row padded to 16 bits. For 9 pixels of 1 bit, (9 + 15) / 16 = 1 word, so 2 bytes,
// where the stored row takes 4.
std::int32_t WordPitch(int width, int bits) { return static_cast<std::int32_t>(((std::int64_t{width} * bits + 15) / 16) * 2); }

win::HBITMAP Enter(const std::shared_ptr<Bitmap>& bitmap) { return static_cast<win::HBITMAP>(AddObject(bitmap)); }

// Converts a row of one image into another's layout at the same size.
void ConvertRow(const PixelImage& from, int from_y, const PixelImage& to, int to_y, std::vector<std::uint32_t>& values,
                std::vector<std::uint32_t>& rgb, NearestIndex& nearest) {
  // The caller sizes values and rgb to at least this width; they are passed in so that a transfer
  // of many rows allocates them once.
  const int n = from.width;
  ReadValues(from, 0, from_y, n, values.data());
  // Raw values may be copied when the layouts agree and, for indexed ones, both tables hold the
  // same colours. This also keeps indices apart that share one colour, which a nearest-colour
  // search could merge. Otherwise the row goes through RGB.
  const bool same = from.layout == to.layout &&
                    (!IsIndexed(from.layout) ||
                     (from.colours && to.colours && from.colours->count == to.colours->count &&
                      std::equal(from.colours->rgb.begin(), from.colours->rgb.begin() + from.colours->count,
                                 to.colours->rgb.begin())));
  if (!same) {
    ValuesToRgb(from, values.data(), n, rgb.data());
    RgbToValues(to.layout, nearest, rgb.data(), n, values.data());
  }
  PackValues(to.layout, 0, values.data(), n, to.Row(to_y));
}

void WriteTable(win::BITMAPINFO* info, const DibLayout& layout, win::UINT usage, const ColourTable& table,
                std::size_t info_length) {
  if (!IsIndexed(layout.layout)) return;
  // A table that would run past the caller's stated length is left out altogether, not cut short.
  if (info_length != win::kUnknownLength && layout.table_offset + layout.table_bytes > info_length) return;
  auto* p = reinterpret_cast<std::uint8_t*>(info) + layout.table_offset;
  for (int i = 0; i < layout.table_entries; ++i) {
    // With palette indices the table is simply 0, 1, 2 and so on, so a pixel value is directly an
    // index into the DC's palette.
    if (usage == win::DIB_PAL_COLORS) {
      const auto index = static_cast<std::uint16_t>(i);
      std::memcpy(p + 2 * i, &index, 2);
    } else {
      // Entries the header promises beyond the table's own count are written as black. The colour
      // is 0xRRGGBB and RGBQUAD stores blue first, so the low byte goes in first.
      const std::uint32_t c = i < table.count ? table.rgb[i] : 0;
      const win::RGBQUAD q{static_cast<win::BYTE>(c), static_cast<win::BYTE>(c >> 8), static_cast<win::BYTE>(c >> 16), 0};
      std::memcpy(p + 4 * i, &q, 4);
    }
  }
}

// Locks a DC when one is given.
std::unique_lock<std::mutex> LockIf(const std::shared_ptr<DeviceContext>& dc) {
  // Without a DC the lock is empty and releases nothing, so callers can hold the result either
  // way.
  return dc ? std::unique_lock<std::mutex>(dc->lock) : std::unique_lock<std::mutex>();
}

}  // namespace

bool DescribeBitmap(win::HBITMAP handle, BitmapFacts* facts) {
  auto bitmap = Find<Bitmap>(handle);
  if (!bitmap || !facts) return false;
  std::lock_guard<std::mutex> guard(bitmap->pixels_lock);
  facts->width = bitmap->image.width;
  facts->height = bitmap->image.height;
  facts->bits_per_pixel = BitsOf(bitmap->image.layout);
  // A negative step means that going one row down the picture goes backwards in memory.
  facts->bottom_up = bitmap->image.step < 0;
  facts->dib_section = bitmap->dib_section;
  facts->from_palette_indices = bitmap->from_palette_indices;
  facts->colour_count = IsIndexed(bitmap->image.layout) ? bitmap->colours.count : 0;
  return true;
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  // Just the monochrome format is made here; any other product of planes and depth is refused.
  if (planes * bits_per_pixel != 1 || !SizeAllowed(width, height)) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  auto bitmap = NewBitmap(width, height, Layout::kIndexed1, false);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  bitmap->colours = MonochromeColours();
  bitmap->reported_pitch = WordPitch(width, 1);
  if (bits) {
    const auto* source = static_cast<const std::uint8_t*>(bits);
    // Copied row by row because the two pitches differ: at width 9 the source rows lie 2 bytes
    // apart and the stored rows 4. Without bits the pixels stay zero.
    for (int y = 0; y < height; ++y) {
      std::memcpy(bitmap->image.Row(y), source + static_cast<std::ptrdiff_t>(y) * bitmap->reported_pitch,
                  static_cast<std::size_t>((width + 7) / 8));
    }
  }
  return Enter(bitmap);
}

HBITMAP CreateCompatibleBitmap(HDC dc_handle, int width, int height) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return nullptr;
  if (!SizeAllowed(width, height)) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  // These hold for a DC without pixels of its own; a DC with a bitmap replaces both below.
  Layout layout = DesktopLayout();
  ColourTable colours = DefaultTable(8);
  {
    // The DC is locked before the bitmap's pixels, as in the other functions here that take both;
    // the reverse order could deadlock with them. The block ends before the new bitmap is
    // allocated, so neither lock is held during that.
    std::lock_guard<std::mutex> guard(dc->lock);
    if (dc->HasPixels()) {
      std::lock_guard<std::mutex> pixels(dc->bitmap->pixels_lock);
      layout = dc->bitmap->image.layout;
      colours = dc->bitmap->colours;
    }
  }
  auto bitmap = NewBitmap(width, height, layout, false);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (IsIndexed(layout)) bitmap->colours = colours;
  bitmap->reported_pitch = WordPitch(width, BitsOf(layout));
  return Enter(bitmap);
}

HBITMAP CreateDIBSection(HDC dc_handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD,
                         std::size_t info_length) {
  // Cleared first, so each failure below leaves the caller with a null pointer and not a stale
  // one.
  if (bits) *bits = nullptr;
  if (section) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  std::shared_ptr<DeviceContext> dc;
  if (dc_handle && !(dc = Find<DeviceContext>(dc_handle))) return nullptr;
  DibLayout layout;
  if (!ReadDibLayout(info, info_length, usage, &layout)) return nullptr;
  auto bitmap = NewBitmap(layout.width, layout.height, layout.layout, layout.bottom_up);
  if (!bitmap) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  {
    // With DIB_PAL_COLORS the colours come from the DC's palette, so the DC has to stay locked
    // while they are read.
    auto guard = LockIf(dc);
    ReadDibColours(info, layout, usage, dc.get(), &bitmap->colours);
  }
  // No lock is needed on the new bitmap: its handle is not given out until Enter, so no other
  // thread can reach it yet.
  bitmap->dib_section = true;
  bitmap->from_palette_indices = usage == DIB_PAL_COLORS && IsIndexed(layout.layout);
  // Keeps the first 40 bytes of the caller's header. A longer header is accepted too, so biSize is
  // set back to the part really kept, and biSizeImage to the computed size whatever the caller
  // wrote.
  std::memcpy(&bitmap->header, info, sizeof bitmap->header);
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->header.biSizeImage = static_cast<DWORD>(layout.image_bytes);
  if (layout.compression == BI_BITFIELDS) std::memcpy(bitmap->masks, layout.masks, sizeof bitmap->masks);
  // This memory belongs to the bitmap, so the pointer must not be used once the bitmap is gone.
  if (bits) *bits = bitmap->bits;
  return Enter(bitmap);
}

namespace {

// Finds the DIB section selected into the DC and runs f on its colour table with both locks held.
// Answers 0 without calling f when the DC is unknown, has no pixels, holds another kind of bitmap
// or one without a table.
template <class F>
UINT WithSectionTable(HDC dc_handle, F f) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return 0;
  std::lock_guard<std::mutex> guard(dc->lock);
  if (!dc->HasPixels() || !dc->bitmap->dib_section || !IsIndexed(dc->bitmap->image.layout)) return 0;
  std::lock_guard<std::mutex> pixels(dc->bitmap->pixels_lock);
  // The table size the depth allows: 2, 16 or 256 for 1, 4 or 8 bits.
  const UINT size = 1u << BitsOf(dc->bitmap->image.layout);
  return f(dc->bitmap->colours, size);
}

}  // namespace

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  if (!colours) return 0;
  return WithSectionTable(dc, [&](ColourTable& table, UINT size) -> UINT {
    if (start >= size) return 0;
    // The check above keeps size - start from wrapping. In a 16-entry table, start 14 and count 5
    // set 2 entries.
    const UINT n = std::min(count, size - start);
    for (UINT i = 0; i < n; ++i) {
      const RGBQUAD& q = colours[i];
      table.rgb[start + i] = (static_cast<std::uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
    }
    // Setting entries can lengthen the table but not shorten it: writing entries 0 to 3 of a table
    // of 16 leaves the count at 16.
    table.count = std::max(table.count, static_cast<int>(start + n));
    return n;
  });
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  if (!colours) return 0;
  return WithSectionTable(dc, [&](ColourTable& table, UINT size) -> UINT {
    // Reading stops at the entries the table really holds, not at the size its depth allows. With
    // 10 entries held, start 8 and count 5 read 2.
    const UINT have = std::min(static_cast<UINT>(table.count), size);
    if (start >= have) return 0;
    const UINT n = std::min(count, have - start);
    for (UINT i = 0; i < n; ++i) {
      const std::uint32_t c = table.rgb[start + i];
      colours[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    return n;
  });
}

int GetDIBits(HDC dc_handle, HBITMAP bitmap_handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage,
              std::size_t info_length, std::size_t bits_length) {
  auto bitmap = Find<Bitmap>(bitmap_handle);
  if (!bitmap) return 0;
  std::shared_ptr<DeviceContext> dc;
  if (dc_handle && !(dc = Find<DeviceContext>(dc_handle))) return 0;
  // Tested before the bit count is looked at, since that field lies inside these 40 bytes.
  if (!info || info_length < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_PARAMETER, 0);
  auto dc_guard = LockIf(dc);
  std::lock_guard<std::mutex> pixels(bitmap->pixels_lock);
  const PixelImage& image = bitmap->image;
  // Null bits ask for the header alone. A bit count of 0 then asks what the bitmap is; any other
  // count goes on below, where the image size and colour table are filled in for the format the
  // caller named.
  if (!bits && info->bmiHeader.biBitCount == 0) {
    // Describe the bitmap.
    if (info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return Fail(ERROR_INVALID_PARAMETER, 0);
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int bit_count = BitsOf(image.layout);
    h.biWidth = image.width;
    h.biHeight = image.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bit_count);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(DwordPitch(image.width, bit_count) * image.height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The three masks follow the header, so they are written just when the caller has stated that
    // 12 more bytes are there. Otherwise the header keeps BI_RGB.
    if (image.layout == Layout::k565 && info_length != kUnknownLength && info_length >= sizeof h + 12) {
      h.biCompression = BI_BITFIELDS;
      const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(reinterpret_cast<std::uint8_t*>(info) + sizeof h, masks, sizeof masks);
    }
    return 1;
  }
  DibLayout layout;
  if (!ReadDibLayout(info, info_length, usage, &layout)) return 0;
  // Lines are copied without scaling, so the DIB must have exactly the bitmap's size.
  if (layout.width != image.width || layout.height != image.height) return Fail(ERROR_INVALID_PARAMETER, 0);
  ColourTable table;
  if (IsIndexed(layout.layout)) {
    // The output table decides what the copied indices mean. Palette mode uses the DC's palette,
    // or the default one without a DC. At equal depth the bitmap's own table is taken, which lets
    // ConvertRow copy indices unchanged. Any other indexed depth gets the default table.
    if (usage == DIB_PAL_COLORS) {
      table.count = layout.table_entries;
      for (int i = 0; i < table.count; ++i) {
        table.rgb[i] = dc ? PaletteRgbLocked(*dc, static_cast<std::uint32_t>(i)) : DefaultPaletteRgb(static_cast<std::uint32_t>(i));
      }
    } else if (IsIndexed(image.layout) && BitsOf(image.layout) == BitsOf(layout.layout)) {
      table = bitmap->colours;
    } else {
      table = DefaultTable(BitsOf(layout.layout));
    }
    // The caller's header may ask for fewer colours than the table has. Trimming keeps indices
    // within the table written out; the counts then differ, so ConvertRow matches by colour
    // instead of copying indices.
    table.count = std::min(table.count, layout.table_entries);
  }
  // Header and table are written before start and the buffer length are checked, so the caller
  // gets them even if no line is copied.
  info->bmiHeader.biSizeImage = static_cast<DWORD>(layout.image_bytes);
  WriteTable(info, layout, usage, table, info_length);
  const UINT rows = static_cast<UINT>(layout.height);
  if (start >= rows) return bits ? 0 : 1;
  const UINT count = std::min(lines, rows - start);
  if (!bits) return count ? static_cast<int>(count) : 1;
  // The buffer has to hold just the lines asked for, not the whole image. The product is taken in
  // 64 bits so that it cannot wrap.
  if (bits_length != kUnknownLength && static_cast<std::uint64_t>(layout.pitch) * count > bits_length) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  PixelImage out;
  out.width = layout.width;
  out.height = static_cast<int>(count);
  out.layout = layout.layout;
  // The buffer is treated as count rows running forward from its first byte; the loop below deals
  // with bottom-up order.
  out.top = static_cast<std::uint8_t*>(bits);
  out.step = static_cast<std::ptrdiff_t>(layout.pitch);
  out.colours = &table;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(image.width)), rgb(static_cast<std::size_t>(image.width));
  NearestIndex nearest(&table);
  for (UINT k = 0; k < count; ++k) {
    const UINT line = start + k;
    const int row = layout.bottom_up ? static_cast<int>(rows - 1 - line) : static_cast<int>(line);
    ConvertRow(image, row, out, static_cast<int>(k), values, rgb, nearest);
  }
  return static_cast<int>(count);
}

int SetDIBits(HDC dc_handle, HBITMAP bitmap_handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage, std::size_t info_length, std::size_t bits_length) {
  auto bitmap = Find<Bitmap>(bitmap_handle);
  if (!bitmap) return 0;
  std::shared_ptr<DeviceContext> dc;
  if (dc_handle && !(dc = Find<DeviceContext>(dc_handle))) return 0;
  if (!bits) return Fail(ERROR_INVALID_PARAMETER, 0);
  DibLayout layout;
  if (!ReadDibLayout(info, info_length, usage, &layout)) return 0;
  auto dc_guard = LockIf(dc);
  std::lock_guard<std::mutex> pixels(bitmap->pixels_lock);
  const PixelImage& image = bitmap->image;
  if (layout.width != image.width || layout.height != image.height) return Fail(ERROR_INVALID_PARAMETER, 0);
  const UINT rows = static_cast<UINT>(layout.height);
  if (start >= rows) return 0;
  const UINT count = std::min(lines, rows - start);
  if (bits_length != kUnknownLength && static_cast<std::uint64_t>(layout.pitch) * count > bits_length) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  ColourTable table;
  ReadDibColours(info, layout, usage, dc.get(), &table);
  PixelImage in;
  in.width = layout.width;
  in.height = static_cast<int>(count);
  in.layout = layout.layout;
  in.top = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(bits));  // only read
  in.step = static_cast<std::ptrdiff_t>(layout.pitch);
  in.colours = &table;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(image.width)), rgb(static_cast<std::size_t>(image.width));
  // Colours are matched against the bitmap's own table, since here the bitmap is the destination.
  NearestIndex nearest(image.colours);
  for (UINT k = 0; k < count; ++k) {
    const UINT line = start + k;
    const int row = layout.bottom_up ? static_cast<int>(rows - 1 - line) : static_cast<int>(line);
    ConvertRow(in, static_cast<int>(k), image, row, values, rgb, nearest);
  }
  return static_cast<int>(count);
}

int StretchDIBits(HDC dc_handle, int x, int y, int width, int height, int source_x, int source_y, int source_width,
                  int source_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                  std::size_t info_length, std::size_t bits_length) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return 0;
  if (!bits) return Fail(ERROR_INVALID_PARAMETER, 0);
  DibLayout layout;
  if (!ReadDibLayout(info, info_length, usage, &layout)) return 0;
  // The source rectangle may lie anywhere in the image, so the whole image must be present, unlike
  // in SetDIBits.
  if (bits_length != kUnknownLength && static_cast<std::uint64_t>(layout.image_bytes) > bits_length) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  std::lock_guard<std::mutex> guard(dc->lock);
  ColourTable table;
  ReadDibColours(info, layout, usage, dc.get(), &table);
  const PixelImage source = DibImage(layout, static_cast<const std::uint8_t*>(bits), &table);
  // DIB coordinates of a bottom-up image count from its bottom row.
  const std::int64_t top = layout.bottom_up ? std::int64_t{layout.height} - source_y - source_height : source_y;
  const BlitArea to{dc->ToBitmapX(x), dc->ToBitmapY(y), width, height};
  // In a bottom-up DIB of height 100, source_y 10 and source_height 20 give a top of 100 - 10 - 20
  // = 70, counted from the picture's upper edge.
  const BlitArea from{source_x, top, source_width, source_height};
  // A DC without pixels draws nothing, yet the call still answers the source height as a success.
  if (dc->HasPixels()) {
    std::lock_guard<std::mutex> pixels(dc->bitmap->pixels_lock);
    RunBlit(*dc, to, &source, from, rop);
  }
  return source_height < 0 ? -source_height : source_height;
}

}  // namespace win
