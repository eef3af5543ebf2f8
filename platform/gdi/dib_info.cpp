/*
 * Turns a BITMAPINFO from a caller into a DibLayout, and from that into a colour table and a pixel
 * view. ReadDibLayout has to run first: it checks the header and works out sizes and offsets, and
 * ReadDibColours and DibImage use its result without checking it again. Header fields, masks and
 * palette indices are copied out with memcpy, so the record needs no particular alignment.
 */
#include "platform/gdi/dib_info.h"

#include <cstring>

#include "platform/base/error_codes.h"

namespace platform::gdi {
namespace {

// Headers larger than the largest Windows header are not known.
constexpr std::uint32_t kLargestHeader = 124;

std::uint32_t ReadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool Refuse() { return Fail(win::ERROR_INVALID_PARAMETER, false); }

}  // namespace

bool ReadDibLayout(const win::BITMAPINFO* info, std::size_t info_length, win::UINT usage, DibLayout* out) {
  if (!info || info_length < sizeof(win::BITMAPINFOHEADER)) return Refuse();
  if (usage != win::DIB_RGB_COLORS && usage != win::DIB_PAL_COLORS) return Refuse();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(info);
  win::BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  // biSize comes from the caller and later places the colour table, so it has to cover the basic
  // header and stay inside the given length.
  if (h.biSize < sizeof h || h.biSize > kLargestHeader || h.biSize > info_length) return Refuse();
  if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0) return Refuse();
  // Widened before negating, because a height of -2147483648 has no positive counterpart in 32
  // bits.
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
  if (!SizeAllowed(h.biWidth, rows)) return Refuse();
  // Filled as a local and copied out at the end, so a refused header leaves *out untouched.
  DibLayout d;
  d.width = h.biWidth;
  d.height = static_cast<int>(rows);
  d.bottom_up = h.biHeight > 0;
  d.compression = h.biCompression;
  std::size_t masks_end = 0;
  if (h.biCompression == win::BI_RGB) {
    switch (h.biBitCount) {
      case 1: d.layout = Layout::kIndexed1; break;
      case 4: d.layout = Layout::kIndexed4; break;
      case 8: d.layout = Layout::kIndexed8; break;
      case 16: d.layout = Layout::k555; break;
      case 24: d.layout = Layout::k888; break;
      case 32: d.layout = Layout::kX888; break;
      default: return Refuse();
    }
  } else if (h.biCompression == win::BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) {
    // The three masks follow the 40-byte basic header, so they end at byte 52.
    masks_end = sizeof h + 12;
    if (info_length < masks_end) return Refuse();
    for (int i = 0; i < 3; ++i) d.masks[i] = ReadU32(bytes + sizeof h + 4 * i);
    const std::uint32_t* m = d.masks;
    if (h.biBitCount == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) {
      d.layout = Layout::k565;
    } else if (h.biBitCount == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) {
      d.layout = Layout::k555;
    } else if (h.biBitCount == 32 && m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF) {
      d.layout = Layout::kX888;
    } else {
      return Refuse();
    }
  } else {
    return Refuse();
  }
  const int bits = BitsOf(d.layout);
  // The largest table the depth can address: 4 bits allow 16 colours, so biClrUsed of 17 is
  // refused.
  const std::uint64_t most = bits >= 32 ? UINT64_MAX : std::uint64_t{1} << bits;
  if (h.biClrUsed > most) return Refuse();
  d.table_offset = h.biSize;
  // With a 40-byte header the masks push the table to offset 52; a 108-byte header already
  // contains them and the offset stays 108.
  if (masks_end > d.table_offset) d.table_offset = masks_end;
  if (bits <= 8) {
    // A biClrUsed of 0 means the full table, 256 entries at 8 bits. Palette entries are 2-byte
    // indices, so that takes 512 bytes instead of 1024.
    d.table_entries = h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bits;
    d.table_bytes = static_cast<std::size_t>(d.table_entries) * (usage == win::DIB_PAL_COLORS ? 2 : 4);
    if (info_length != win::kUnknownLength && d.table_offset + d.table_bytes > info_length) return Refuse();
  }
  d.pitch = DwordPitch(d.width, bits);
  d.image_bytes = d.pitch * d.height;
  *out = d;
  return true;
}

void ReadDibColours(const win::BITMAPINFO* info, const DibLayout& layout, win::UINT usage, const DeviceContext* dc,
                    ColourTable* table) {
  // Cleared first, so a layout without a colour table leaves an empty one.
  table->count = 0;
  if (!IsIndexed(layout.layout)) return;
  const auto* p = reinterpret_cast<const std::uint8_t*>(info) + layout.table_offset;
  table->count = layout.table_entries;
  for (int i = 0; i < layout.table_entries; ++i) {
    if (usage == win::DIB_PAL_COLORS) {
      std::uint16_t index;
      std::memcpy(&index, p + 2 * i, 2);
      table->rgb[i] = dc ? PaletteRgbLocked(*dc, index) : DefaultPaletteRgb(index);
    } else {
      const std::uint8_t* q = p + 4 * i;
      // Entries are stored blue, green, red: the bytes 10 20 30 (hex) give 0x302010.
      table->rgb[i] = (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
    }
  }
}

PixelImage DibImage(const DibLayout& layout, const std::uint8_t* bits, const ColourTable* table) {
  PixelImage image;
  image.width = layout.width;
  image.height = layout.height;
  image.layout = layout.layout;
  auto* base = const_cast<std::uint8_t*>(bits);  // sources are only read
  // A bottom-up image starts at its last stored row and steps backwards: with 3 rows of pitch 8,
  // top is base + 16 and step is -8.
  image.top = layout.bottom_up ? base + (layout.height - 1) * layout.pitch : base;
  image.step = layout.bottom_up ? -static_cast<std::ptrdiff_t>(layout.pitch) : static_cast<std::ptrdiff_t>(layout.pitch);
  image.colours = IsIndexed(layout.layout) ? table : nullptr;
  return image;
}

}  // namespace platform::gdi
