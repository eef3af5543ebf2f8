// The filter base: header fields, common answers and the output format.
#include "player/imagefiles/image_filter.h"

#include <cstring>

#include "platform/base/string_resources.h"
#include "player/imagefiles/image_result.h"

// Gives the format filters their shared defaults and decides how decoded pixels reach the caller's
// depth and palette. SetOutputFormat checks the request and keeps its own copy of an 8-bit
// palette, then PrepareConversion settles whether pixels need converting and builds the lookup
// table: 256 entries for an 8-bit image, 65536 for a deeper one. The flag output_palette_changed_
// links the two: it is raised when the palette differs and lowered when the tables are brought up
// to date, so repeating a request costs little. A filter must have its depth and palette filled in
// before an output format is set.
std::uint32_t WritableDepthBit(int depth) {
  switch (depth) {
    case 8: return kWritableDepth8;
    case 15: return kWritableDepth15;
    case 16: return kWritableDepth16;
    case 24: return kWritableDepth24;
    case 32: return kWritableDepth32;
    default: return 0;
  }
}

bool IsPixelDepth(int depth) { return WritableDepthBit(depth) != 0; }

CImageFlt::CImageFlt(int name_id, int extension_id, int description_id)
    : name_id_(name_id), extension_id_(extension_id), description_id_(description_id) {}

CImageFlt::~CImageFlt() = default;

// The filter deletes itself, so it must have been created with new, and the pointer is dead after
// the call.
void CImageFlt::Release() { delete this; }

// An id of 0 means the filter has no such string; the answer is then 0 and the buffer stays
// untouched.
static int LoadFilterString(win::HANDLE module, int id, char* buffer, int size) {
  if (id == 0 || buffer == nullptr) return 0;
  return win::LoadString(module, static_cast<win::UINT>(id), buffer, size);
}

int CImageFlt::LoadName(win::HANDLE module, char* buffer, int size) {
  return LoadFilterString(module, name_id_, buffer, size);
}
int CImageFlt::LoadDescription(win::HANDLE module, char* buffer, int size) {
  return LoadFilterString(module, description_id_, buffer, size);
}
int CImageFlt::LoadExtension(win::HANDLE module, char* buffer, int size) {
  return LoadFilterString(module, extension_id_, buffer, size);
}

// The answer of a format that can only be read; a filter that saves stills overrides it.
int CImageFlt::WriteImage(COutputStream&, const std::uint8_t*, int, int, int, int,
                          const win::LOGPALETTE*, int) {
  return IMAGE_CANNOT_DO;
}

// Reports the whole image, with right and bottom one past the last pixel: 320 by 200 gives 0, 0,
// 320, 200. Filters that know a frame's changed area override it.
void CImageFlt::GetFrameRect(CRectangle& rect) {
  rect.left = 0;
  rect.top = 0;
  rect.right = width_;
  rect.bottom = height_;
}

int CImageFlt::BeginAnimation(COutputStream&, int, int, int, int, int, int, int, const void*, int) {
  return IMAGE_CANNOT_DO;
}

int CImageFlt::WriteAnimationFrame(COutputStream&, const std::uint8_t*, const std::uint8_t*, int, int,
                                   int, int, const win::LOGPALETTE*, int, int) {
  return IMAGE_CANNOT_DO;
}

// Adding 1 before the division makes depth 15 take 2 bytes like 16, while 8, 24 and 32 still give
// 1, 3 and 4; depths 1 and 4 give 0 and get their own formulas. A 1-bit row fills whole 16-bit
// words, so 17 pixels take 4 bytes; a 4-bit row of 5 pixels takes 3. The stride is left to the
// filter.
void CImageFlt::ComputeRowBytes() {
  bytes_per_pixel_ = (depth_ + 1) / 8;
  std::int64_t bytes;
  if (depth_ == 1) {
    bytes = ((static_cast<std::int64_t>(width_) + 15) & ~std::int64_t{15}) / 8;
  } else if (depth_ == 4) {
    bytes = ((static_cast<std::int64_t>(width_) + 1) & ~std::int64_t{1}) / 2;
  } else {
    bytes = static_cast<std::int64_t>(width_) * bytes_per_pixel_;
  }
  // Sizes reach here only after the filters' own checks; keep a bogus one from wrapping anyway.
  row_bytes_ = bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
}

bool CImageFlt::ResetPalette(int count) { return palette_.Reset(count); }

int CImageFlt::SetOutputFormat(int depth, const win::LOGPALETTE* palette) {
  switch (depth) {
    case 8: {
      output_bytes_per_pixel_ = 1;
      if (palette == nullptr || palette->palNumEntries > kPaletteMaxEntries) return IMAGE_BAD_ARGUMENT;
      // The same pointer means the caller wants the image's own indexes. Every table and the
      // palette copy are freed, so a different palette given later counts as new.
      if (depth_ == 8 && palette_ && palette == palette_.get()) {
        output_depth_ = 8;
        output_palette_.Free();
        remapped_palette_.Free();
        remap_.reset();
        inverse_.reset();
        converting_ = false;
        return IMAGE_OK;
      }
      // Four bytes of version and count, then four per entry: 16 entries make 68 bytes.
      std::size_t bytes = 4 + 4u * palette->palNumEntries;
      if (!output_palette_) {
        if (!output_palette_.Reset(0)) return IMAGE_NO_MEMORY;
        // A fresh block holds nothing worth comparing, so it is marked as changed and filled
        // below.
        output_palette_changed_ = true;
      }
      if (!output_palette_changed_ && std::memcmp(output_palette_.get(), palette, bytes) != 0) {
        output_palette_changed_ = true;
      }
      if (output_palette_changed_) std::memcpy(output_palette_.get(), palette, bytes);
      break;
    }
    case 15:
    case 16:
      output_bytes_per_pixel_ = 2;
      // With the copy gone, a return to depth 8 counts as a new palette and rebuilds the lookup
      // table.
      output_palette_.Free();
      break;
    case 24:
      output_bytes_per_pixel_ = 3;
      output_palette_.Free();
      break;
    case 32:
      output_bytes_per_pixel_ = 4;
      output_palette_.Free();
      break;
    default:
      return IMAGE_BAD_ARGUMENT;
  }
  output_depth_ = depth;
  return PrepareConversion() ? IMAGE_OK : IMAGE_NO_MEMORY;
}

// Ignores the version and the entries' flag bytes, which the memcmp in SetOutputFormat does
// compare.
static bool SameColours(const win::LOGPALETTE* a, const win::LOGPALETTE* b) {
  if (a->palNumEntries != b->palNumEntries) return false;
  const win::PALETTEENTRY* ea = PaletteEntries(a);
  const win::PALETTEENTRY* eb = PaletteEntries(b);
  for (int i = 0; i < a->palNumEntries; ++i) {
    if (ea[i].peRed != eb[i].peRed || ea[i].peGreen != eb[i].peGreen || ea[i].peBlue != eb[i].peBlue) {
      return false;
    }
  }
  return true;
}

// Returns false only when memory runs out. No table is built here unless the output is 8-bit.
bool CImageFlt::PrepareConversion() {
  converting_ = output_depth_ != depth_;
  if (output_depth_ != 8) return true;

  if (depth_ == 8) {
    if (!palette_) {
      // No colours to map from: indexes pass unchanged.
      converting_ = false;
      return true;
    }
    // The table depends on both palettes. With the output palette unchanged, it is still good if
    // the image palette has the colours it was built for; otherwise it is rebuilt, or dropped if
    // the two palettes now match.
    if (remapped_palette_ && !output_palette_changed_) {
      if (remapped_palette_.count() != palette_.count()) return BuildRemapTable();
      if (SameColours(remapped_palette_.get(), palette_.get())) {
        converting_ = true;
        return true;
      }
    }
    output_palette_changed_ = false;
    if (SameColours(output_palette_.get(), palette_.get())) {
      remapped_palette_.Free();
      remap_.reset();
      converting_ = false;
      return true;
    }
    return BuildRemapTable();
  }

  if (!inverse_) {
    inverse_.reset(new (std::nothrow) std::uint8_t[65536]);
    if (!inverse_) return false;
    // A new table has no contents yet, so it must be filled even if the palette is the same.
    output_palette_changed_ = true;
  }
  if (output_palette_changed_) {
    output_palette_changed_ = false;
    std::memset(inverse_.get(), 0xFD, 65536);
    const win::PALETTEENTRY* entries = output_palette_.entries();
    for (int i = 0; i < output_palette_.count(); ++i) {
      // Packs a colour into 5, 6 and 5 bits: 255, 128, 0 gives 63488 + 1024 + 0 = cell 64512. The
      // colour 248, 130, 7 lands in the same cell, and the later entry wins. Cells that no entry
      // hits keep the fill value.
      int cell = ((entries[i].peRed >> 3) << 11) | ((entries[i].peGreen >> 2) << 5) | (entries[i].peBlue >> 3);
      inverse_[cell] = static_cast<std::uint8_t>(i);
    }
  }
  return true;
}

bool CImageFlt::BuildRemapTable() {
  converting_ = true;
  // Records the image palette this table belongs to, which PrepareConversion compares before
  // reusing it.
  if (!remapped_palette_.CopyFrom(palette_.get())) return false;
  if (!remap_) {
    remap_.reset(new (std::nothrow) std::uint8_t[256]);
    if (!remap_) return false;
  }
  // Indexes past the image palette's count have no colour; they map to entry 0.
  std::memset(remap_.get(), 0, 256);
  const win::PALETTEENTRY* entries = palette_.entries();
  for (int i = 0; i < palette_.count(); ++i) {
    remap_[i] = static_cast<std::uint8_t>(
        NearestPaletteIndex(output_palette_.get(), entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  }
  return true;
}

// A linear scan; the largest possible distance is 765, so the first entry always beats the
// starting value. For 100, 100, 100 the entries 90, 100, 100 and 100, 110, 100 both lie 10 away,
// and the strict comparison keeps the first.
int NearestPaletteIndex(const win::LOGPALETTE* palette, int red, int green, int blue) {
  const win::PALETTEENTRY* entries = PaletteEntries(palette);
  int count = palette->palNumEntries > kPaletteMaxEntries ? kPaletteMaxEntries : palette->palNumEntries;
  int best = 0;
  int best_distance = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    int dr = entries[i].peRed - red;
    int dg = entries[i].peGreen - green;
    int db = entries[i].peBlue - blue;
    int distance = (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
    if (distance == 0) return i;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}
