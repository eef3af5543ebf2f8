// Stock objects, pens and brushes, selection and the calls common to every object.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/error_codes.h"
#include "platform/gdi/font_objects.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"

namespace platform::gdi {
namespace {

// The 20 static colours of the default palette.
constexpr win::PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The object enters the table with default fields and the caller fills them in afterwards through
// the returned reference. The handle is not kept here, as it can be read back with handle().
template <class T>
std::shared_ptr<T> MakeStock() {
  auto object = std::make_shared<T>();
  AddObject(object, true);
  return object;
}

// Runs inside the initialisation of the static in Stock(), so nothing called from here may call
// Stock() again. The array positions matter: GetStockObject indexes brushes directly with the
// stock number and pens with the number less WHITE_PEN.
StockObjects* BuildStock() {
  auto* s = new StockObjects;
  const win::COLORREF greys[6] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
  for (int i = 0; i < 6; ++i) {
    s->brushes[i] = MakeStock<Brush>();
    s->brushes[i]->style = i == win::NULL_BRUSH ? win::BS_NULL : win::BS_SOLID;
    s->brushes[i]->colour = greys[i];
  }
  const win::COLORREF pen_colours[3] = {0xFFFFFF, 0x000000, 0};
  for (int i = 0; i < 3; ++i) {
    s->pens[i] = MakeStock<Pen>();
    s->pens[i]->style = i == 2 ? win::PS_NULL : win::PS_SOLID;
    s->pens[i]->colour = pen_colours[i];
  }
  s->default_palette = MakeStock<Palette>();
  s->default_palette->entries.assign(std::begin(kStaticColours), std::end(kStaticColours));
  s->mono_bitmap = MakeStock<Bitmap>();
  PixelStorage memory = AllocatePixels(4);
  // SetUp stores only the raw pointer; the storage member assigned next is what keeps the pixel
  // memory alive.
  s->mono_bitmap->SetUp(1, 1, Layout::kIndexed1, false, memory.get(), 4);
  s->mono_bitmap->storage = std::move(memory);
  s->mono_bitmap->colours = MonochromeColours();
  // Must follow SetUp, which sets the reported pitch to the real one, here 4. GetObjectA then
  // answers 2 as the row width while the pixel code goes on using 4.
  s->mono_bitmap->reported_pitch = 2;
  return s;
}

}  // namespace

// The first call builds the objects, and the language makes concurrent first calls wait for it.
// The set is never freed, so references to it stay valid until the process ends.
const StockObjects& Stock() {
  static StockObjects* stock = BuildStock();
  return *stock;
}

const ColourTable& MonochromeColours() {
  static const ColourTable table = [] {
    ColourTable t;
    t.count = 2;
    t.rgb[0] = 0x000000;
    t.rgb[1] = 0xFFFFFF;
    return t;
  }();
  return table;
}

// Describes the pixel memory without taking ownership of it. For a bottom-up bitmap, top points at
// the last row in memory and step is negative: with 3 rows of pitch 8, top is memory + 16 and step
// is -8, so row 2 lands on memory itself. For indexed layouts image.colours points at this
// object's own table, which can therefore be filled after the call.
void Bitmap::SetUp(int width, int height, Layout layout, bool bottom_up, std::uint8_t* memory,
                   std::int64_t row_pitch) {
  pitch = row_pitch;
  bits = memory;
  image.width = width;
  image.height = height;
  image.layout = layout;
  image.step = bottom_up ? -static_cast<std::ptrdiff_t>(row_pitch) : static_cast<std::ptrdiff_t>(row_pitch);
  image.top = bottom_up ? memory + (height - 1) * row_pitch : memory;
  image.colours = IsIndexed(layout) ? &colours : nullptr;
  reported_pitch = static_cast<std::int32_t>(row_pitch);
}

// Grows one bounding box, half-open at right and bottom, over everything drawn since the last
// TakeTouched. The 64-bit arguments may lie far outside the bitmap; they are clipped to it first,
// so the casts to LONG lose nothing. Adding (10,0,12,3) to (2,2,4,4) gives (2,0,12,4), which also
// covers pixels that were not touched.
void Bitmap::NoteTouched(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  right = std::min<std::int64_t>(right, image.width);
  bottom = std::min<std::int64_t>(bottom, image.height);
  if (left >= right || top >= bottom) return;
  // An empty box is replaced, not merged: a union with the reset value 0,0,0,0 would stretch the
  // area to the top left corner.
  if (touched.left >= touched.right || touched.top >= touched.bottom) {
    touched = {static_cast<win::LONG>(left), static_cast<win::LONG>(top), static_cast<win::LONG>(right),
               static_cast<win::LONG>(bottom)};
    return;
  }
  touched.left = std::min<win::LONG>(touched.left, static_cast<win::LONG>(left));
  touched.top = std::min<win::LONG>(touched.top, static_cast<win::LONG>(top));
  touched.right = std::max<win::LONG>(touched.right, static_cast<win::LONG>(right));
  touched.bottom = std::max<win::LONG>(touched.bottom, static_cast<win::LONG>(bottom));
}

// Reading also resets the area, so a second call with no drawing in between answers an empty
// rectangle. It takes no lock itself.
win::RECT Bitmap::TakeTouched() {
  const win::RECT area = touched;
  touched = {0, 0, 0, 0};
  return area;
}

namespace {

// Answers 0xRRGGBB, the reverse byte order of a COLORREF: the entry {192, 220, 192} becomes
// 0xC0DCC0. An index past the end gives black.
std::uint32_t EntryRgb(const Palette& p, std::uint32_t index) {
  if (index >= p.entries.size()) return 0;
  const win::PALETTEENTRY& e = p.entries[index];
  return (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
}

// Builds the table for 1 or 4 bits; any other value gets the 256-entry one.
ColourTable MakeDefaultTable(int bits) {
  ColourTable t;
  auto rgb = [](const win::PALETTEENTRY& e) {
    return (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
  };
  if (bits == 1) {
    t.count = 2;
    t.rgb[1] = 0xFFFFFF;
  } else if (bits == 4) {
    t.count = 16;
    for (int i = 0; i < 8; ++i) t.rgb[i] = rgb(kStaticColours[i]);
    // Skips static colours 8 to 11, so that index 8 takes entry 12, the dark grey, and index 15
    // takes entry 19, white.
    for (int i = 8; i < 16; ++i) t.rgb[i] = rgb(kStaticColours[i + 4]);
  } else {
    t.count = 256;
    for (int i = 0; i < 10; ++i) t.rgb[i] = rgb(kStaticColours[i]);
    for (int i = 0; i < 10; ++i) t.rgb[246 + i] = rgb(kStaticColours[10 + i]);
    // The static colours fill both ends, 0 to 9 and 246 to 255. Between them a 6x6x6 colour cube
    // takes 10 to 225, with red 5, green 0, blue 0 at 10 + 5 * 36 = 190, and twenty greys from 8
    // to 236 take 226 to 245. The counts must add up exactly, or k would run into the upper static
    // colours.
    int k = 10;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.rgb[k++] = (static_cast<std::uint32_t>(r * 51) << 16) | (g * 51 << 8) | (b * 51);
    for (int i = 0; i < 20; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(8 + i * 12);
      t.rgb[k++] = (v << 16) | (v << 8) | v;
    }
  }
  return t;
}

}  // namespace

std::uint32_t DefaultPaletteRgb(std::uint32_t index) { return EntryRgb(*Stock().default_palette, index); }

// The caller holds the lock of the device context, since SelectPalette replaces dc.palette under
// it.
std::uint32_t PaletteRgbLocked(const DeviceContext& dc, std::uint32_t index) {
  return EntryRgb(dc.palette ? *dc.palette : *Stock().default_palette, index);
}

// All three tables are built on the first call, whichever depth is asked for, and the reference
// stays valid from then on.
const ColourTable& DefaultTable(int bits) {
  static const ColourTable one = MakeDefaultTable(1), four = MakeDefaultTable(4), eight = MakeDefaultTable(8);
  return bits == 1 ? one : bits == 4 ? four : eight;
}

// Answers the raw pixel value for a colour in the layout of the selected bitmap, or of the desktop
// when there is none.
std::uint32_t StoredValueLocked(const DeviceContext& dc, win::COLORREF colour) {
  const Layout layout = dc.bitmap ? dc.bitmap->image.layout : DesktopLayout();
  const ColourTable* table = dc.bitmap ? dc.bitmap->image.colours : nullptr;
  // A top byte of 1 marks a palette index. On an indexed bitmap it is used as the pixel value
  // without any matching: 0x01000005 gives 5 in a 256-entry table but 0 in a 2-entry one. On other
  // layouts the index is looked up in the palette and that colour is converted.
  if ((colour >> 24) == 0x01) {
    const std::uint32_t index = colour & 0xFFFF;
    if (IsIndexed(layout)) return table && index < static_cast<std::uint32_t>(table->count) ? index : 0;
    return RgbToValue(layout, table, PaletteRgbLocked(dc, index));
  }
  // Dropping the top byte makes a PALETTERGB value behave like the plain colour.
  return RgbToValue(layout, table, RgbOf(colour & 0xFFFFFF));
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

HGDIOBJ GetStockObject(int index) {
  const StockObjects& s = Stock();
  GdiObject* object = nullptr;
  // The stock number is checked against the brush and pen ranges first; only numbers that match
  // nothing here are passed on to StockFont.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH) {
    object = s.brushes[index].get();
  } else if (index >= WHITE_PEN && index <= NULL_PEN) {
    object = s.pens[index - WHITE_PEN].get();
  } else if (index == DEFAULT_PALETTE) {
    object = s.default_palette.get();
  } else if (std::shared_ptr<FontObject> font = StockFont(index)) {
    object = font.get();
  }
  return object ? object->handle() : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) { return DeleteGdiObject(object) ? TRUE : FALSE; }

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style != static_cast<int>(PS_SOLID) && style != static_cast<int>(PS_NULL) &&
      style != static_cast<int>(PS_INSIDEFRAME)) {
    return Fail<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
  }
  auto pen = std::shared_ptr<Pen>(new (std::nothrow) Pen);
  if (!pen) return Fail<HPEN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  pen->style = static_cast<UINT>(style);
  // A negative width is stored as 0 and does not fail the call.
  pen->width = std::max(width, 0);
  pen->colour = colour;
  return static_cast<HPEN>(AddObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto brush = std::shared_ptr<Brush>(new (std::nothrow) Brush);
  if (!brush) return Fail<HBRUSH>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  brush->style = BS_SOLID;
  // Kept exactly as passed, with any flag in the top byte, and GetObjectA hands the same value
  // back.
  brush->colour = colour;
  return static_cast<HBRUSH>(AddObject(brush));
}

namespace {

// Replaces a selection: the new object is taken before the old one is let go.
template <class T>
HGDIOBJ Reselect(std::shared_ptr<T>& slot, std::shared_ptr<T> object, bool exclusive) {
  // Selecting the current object again must not count twice. For a bitmap it would even fail,
  // since its own selection makes the exclusive TakeSelection refuse it.
  if (slot == object) return object->handle();
  // On failure the slot is untouched and the old object stays selected.
  if (!TakeSelection(*object, exclusive)) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  std::shared_ptr<T> old = std::move(slot);
  slot = std::move(object);
  if (!old) return nullptr;
  // Read before DropSelection: if the old object has a deletion pending, the drop takes it out of
  // the table and its handle becomes null.
  const HGDIOBJ old_handle = old->handle();
  DropSelection(*old);
  return old_handle;
}

}  // namespace

HGDIOBJ SelectObject(HDC dc_handle, HGDIOBJ object_handle) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return nullptr;
  std::shared_ptr<GdiObject> object = FindObject(object_handle);
  // A window keeps the font of a deleted script Font and goes on drawing with it.
  if (!object) object = FontForDeletedHandle(object_handle);
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(dc->lock);
  switch (object->kind()) {
    case ObjectKind::kFont: return Reselect(dc->font, std::static_pointer_cast<FontObject>(object), false);
    case ObjectKind::kBitmap: {
      // Only a memory device context can have its bitmap replaced.
      if (dc->dc_kind != DcKind::kMemory) return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
      HGDIOBJ old = Reselect(dc->bitmap, std::static_pointer_cast<Bitmap>(object), true);
      // Follows the bitmap change because the effective area has to be worked out again for the
      // new selection.
      dc->UpdateEffectiveLocked();
      return old;
    }
    case ObjectKind::kPen: return Reselect(dc->pen, std::static_pointer_cast<Pen>(object), false);
    case ObjectKind::kBrush: return Reselect(dc->brush, std::static_pointer_cast<Brush>(object), false);
    case ObjectKind::kRegion: {
      auto region = std::static_pointer_cast<RegionObject>(object);
      {
        std::lock_guard<std::mutex> region_guard(region->lock);
        // The region is copied, not selected: no selection is counted, and the caller may change
        // or delete the region object afterwards without affecting the clip. The result is the
        // kind of region, cast to a handle, and not a previous object.
        dc->clip = region->region;
      }
      dc->UpdateEffectiveLocked();
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(dc->clip->Kind()));
    }
    // Palettes end here too; they are selected through SelectPalette.
    default: return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  }
}

// Each handle() call takes the table lock while the device context lock is held, which is the
// documented order. Null means that nothing of that type is selected or that the object has left
// the table.
HGDIOBJ GetCurrentObject(HDC dc_handle, UINT type) {
  auto dc = Find<DeviceContext>(dc_handle);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> guard(dc->lock);
  switch (type) {
    case OBJ_PEN: return dc->pen ? dc->pen->handle() : nullptr;
    case OBJ_BRUSH: return dc->brush ? dc->brush->handle() : nullptr;
    case OBJ_PAL: return dc->palette ? dc->palette->handle() : nullptr;
    case OBJ_BITMAP: return dc->bitmap ? dc->bitmap->handle() : nullptr;
    case OBJ_FONT: return dc->font ? dc->font->handle() : nullptr;
    default: return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  }
}

DWORD GetObjectType(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return 0;
  switch (object->kind()) {
    case ObjectKind::kDC:
      return static_cast<DeviceContext&>(*object).dc_kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
    case ObjectKind::kBitmap: return OBJ_BITMAP;
    case ObjectKind::kPen: return OBJ_PEN;
    case ObjectKind::kBrush: return OBJ_BRUSH;
    case ObjectKind::kRegion: return OBJ_REGION;
    case ObjectKind::kPalette: return OBJ_PAL;
    // A live icon gives the same 0 as a bad handle, but without setting an error.
    case ObjectKind::kIcon: return 0;
    case ObjectKind::kFont: return OBJ_FONT;
  }
  return 0;
}

int GetObjectA(HGDIOBJ handle, int size, void* buffer) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return 0;
  // A null buffer asks for the size needed. A buffer that is too small gets nothing written, and a
  // larger one is filled only up to the size of the structure.
  auto put = [&](const void* data, int bytes) {
    if (!buffer) return bytes;
    if (size < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(buffer, data, static_cast<std::size_t>(bytes));
    return bytes;
  };
  switch (object->kind()) {
    case ObjectKind::kBitmap: {
      auto& b = static_cast<Bitmap&>(*object);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b.image.width;
      ds.dsBm.bmHeight = b.image.height;
      ds.dsBm.bmWidthBytes = b.reported_pitch;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(BitsOf(b.image.layout));
      ds.dsBm.bmBits = b.dib_section ? b.bits : nullptr;
      // A DIB section answers the long structure to a size query or when the buffer can hold it.
      // With a smaller buffer it falls through to the plain BITMAP, so callers that know only that
      // structure still succeed.
      if (b.dib_section && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
        ds.dsBmih = b.header;
        std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
        return put(&ds, sizeof(DIBSECTION));
      }
      return put(&ds.dsBm, sizeof(BITMAP));
    }
    case ObjectKind::kPen: {
      auto& p = static_cast<Pen&>(*object);
      const LOGPEN log{p.style, POINT{p.width, 0}, p.colour};
      return put(&log, sizeof log);
    }
    case ObjectKind::kBrush: {
      auto& b = static_cast<Brush&>(*object);
      const LOGBRUSH log{b.style, b.colour, 0};
      return put(&log, sizeof log);
    }
    case ObjectKind::kFont: {
      const LOGFONTA log = static_cast<FontObject&>(*object).log_font;
      return put(&log, sizeof log);
    }
    case ObjectKind::kPalette: {
      // For a palette the answer is only the number of entries, as a WORD.
      const WORD count = static_cast<WORD>(static_cast<Palette&>(*object).entries.size());
      return put(&count, sizeof count);
    }
    default: return Fail(ERROR_INVALID_HANDLE, 0);
  }
}

}  // namespace win
