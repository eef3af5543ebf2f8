// The object classes behind the handles and the helpers the calls share. Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/base/last_error.h"
#include "platform/gdi/gdi_table.h"
#include "platform/gdi/pixel_image.h"
#include "platform/gdi/pixel_storage.h"
#include "platform/gdi/region.h"

namespace platform::gdi {

class Bitmap : public GdiObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kBitmap;
  Bitmap() : GdiObject(kKind) {}

  // Guards the pixels and the colour table.
  std::mutex pixels_lock;
  PixelStorage storage;
  PixelImage image;
  ColourTable colours;
  std::int64_t pitch = 0;           // bytes per stored row
  std::int32_t reported_pitch = 0;  // bmWidthBytes
  bool dib_section = false;
  win::BITMAPINFOHEADER header{};  // DIB sections: as created (biSizeImage filled)
  std::uint32_t masks[3] = {};     // DIB sections with BI_BITFIELDS
  bool from_palette_indices = false;  // made with DIB_PAL_COLORS
  std::uint8_t* bits = nullptr;     // lowest address of the pixels
  // The part of the pixels that drawing changed since a display last took it (see TakeTouched);
  // empty when none did. Guarded by pixels_lock.
  win::RECT touched{0, 0, 0, 0};

  // Adds an area (bitmap coordinates, right and bottom exclusive, cut to the bitmap). Pixel lock
  // held.
  void NoteTouched(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  // The touched area, forgotten. Pixel lock held.
  win::RECT TakeTouched();

  void SetUp(int width, int height, Layout layout, bool bottom_up, std::uint8_t* memory, std::int64_t row_pitch);
};

// A 0x00BBGGRR COLORREF with 0x01 (palette index) or 0x02 (palette-relative) in the top byte.
struct Pen : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kPen;
  Pen() : GdiObject(kKind) {}
  win::UINT style = 0;
  int width = 0;
  win::COLORREF colour = 0;
};

struct Brush : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kBrush;
  Brush() : GdiObject(kKind) {}
  win::UINT style = 0;
  win::COLORREF colour = 0;
};

struct RegionObject : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kRegion;
  RegionObject() : GdiObject(kKind) {}
  std::mutex lock;
  Region region;
};

struct Palette : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kPalette;
  Palette() : GdiObject(kKind) {}
  std::vector<win::PALETTEENTRY> entries;
};

struct Icon : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::kIcon;
  Icon() : GdiObject(kKind) {}
  bool is_icon = true;
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, top row first
};

enum class DcKind {
  kMemory,       // SelectObject chooses the bitmap
  kOverBitmap,   // a fixed DIB section with an origin and a clip region
  kPlaceholder,  // stands for a window or the screen without pixels: drawing does nothing
};

class FontObject;

class DeviceContext : public GdiObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kDC;
  DeviceContext() : GdiObject(kKind) {}

  std::mutex lock;  // guards everything below
  DcKind dc_kind = DcKind::kMemory;
  bool owned_by_layer = false;  // window and screen DCs: released by their owner, not DeleteDC

  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<FontObject> font;  // SYSTEM_FONT until another is selected

  win::POINT window_org{0, 0};
  win::POINT device_origin{0, 0};  // where device (0, 0) lies in the bitmap
  int extent_width = 0;            // placeholders: the area they stand for
  int extent_height = 0;
  std::optional<Region> visible;   // bitmap coordinates; none = the whole bitmap
  std::optional<Region> clip;      // device coordinates; none = no clip region
  Region effective;                // bitmap coordinates: what drawing may touch

  int bk_mode = 2;  // OPAQUE
  win::COLORREF bk_colour = 0xFFFFFF;
  win::COLORREF text_colour = 0;
  win::UINT text_align = 0;
  int poly_fill_mode = 1;  // ALTERNATE
  win::POINT position{0, 0};

  // Recomputes the effective clip region. Lock held.
  void UpdateEffectiveLocked();
  // The device area: the bitmap's size (less the origin) or the placeholder's extent.
  win::RECT DeviceBoundsLocked() const;
  // Logical to bitmap coordinates, kept in 64 bits.
  std::int64_t ToBitmapX(std::int64_t x) const { return x - window_org.x + device_origin.x; }
  std::int64_t ToBitmapY(std::int64_t y) const { return y - window_org.y + device_origin.y; }
  bool HasPixels() const { return dc_kind != DcKind::kPlaceholder && bitmap != nullptr; }
};

// The stock objects, made on first use.
struct StockObjects {
  std::shared_ptr<Brush> brushes[6];
  std::shared_ptr<Pen> pens[3];
  std::shared_ptr<Palette> default_palette;
  std::shared_ptr<Bitmap> mono_bitmap;  // the 1 x 1 bitmap of a new memory DC
};
const StockObjects& Stock();

// The colour table of a monochrome bitmap: black, white.
const ColourTable& MonochromeColours();

// Makes a memory DC with the default objects selected. Null when memory runs out.
std::shared_ptr<DeviceContext> NewMemoryDC();
// Ends every selection of a DC (on deletion). Lock held.
void ReleaseSelectionsLocked(DeviceContext& dc);

// A COLORREF (with its palette flags) as the stored value of the DC's bitmap. Lock held; the
// bitmap's pixel lock is not needed.
std::uint32_t StoredValueLocked(const DeviceContext& dc, win::COLORREF colour);
// The colour the DC's palette (or the default palette) gives an index (black past its end).
std::uint32_t PaletteRgbLocked(const DeviceContext& dc, std::uint32_t index);
std::uint32_t DefaultPaletteRgb(std::uint32_t index);
// The table GetDIBits writes for a bit count the bitmap does not have: black and white at 1 bit,
// the 16 VGA colours at 4, and at 8 the 20 static colours at 0-9 and 246-255 around a 6 x 6 x 6
// colour cube and 20 greys.
const ColourTable& DefaultTable(int bits);

// Sets the last error and answers the value.
template <class T>
T Fail(win::DWORD error, T value) {
  win::SetLastError(error);
  return value;
}

// Keeps a value inside the 32-bit range.
inline std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Pixel limits of every bitmap: sides up to 32767, at most 2^26 pixels.
inline constexpr std::int64_t kMaxSide = 32767;
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
inline bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The desktop's layout for compatible bitmaps.
Layout DesktopLayout();

}  // namespace platform::gdi
