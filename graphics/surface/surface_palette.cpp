// Palette operations of surfaces: installing shared palettes, remapping pixels and reading entries.
#include <cstdint>
#include <cstring>

#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"

// Installs the palette and, with mode 1, first converts the pixels so that they index the new one.
// The table must be built before the swap, while both palettes are at hand. Installing the current
// palette again succeeds at once, whatever the depth.
int cSurface::SetPalette(cPalette* palette, int mode) {
  if (palette == m_desc.palette) return 1;
  if (m_desc.bpp != 8) return 0;
  if (mode == 1 && m_desc.width > 0 && m_desc.height > 0) {
    if (!m_desc.palette) return 0;
    if (palette) {
      std::uint8_t table[256];
      if (BuildRemapTable(table, palette, m_desc.palette, 1) == 1) {
        cSurfaceLock lock(this);
        // The leading :: selects the free function; the plain name would find the member, which
        // takes only a table.
        if (lock) ::ApplyRemapTable(&m_desc, m_desc.signedPitch, m_desc.width, m_desc.height, table);
      }
    }
  }
  cPalette* previous = m_desc.palette;
  // The surface holds its own reference. The new one is taken and stored before the old one is
  // given up, so m_desc.palette does not point to a released palette in between.
  m_desc.palette = AddRefPalette(palette);
  ReleasePalette(previous);
  return 1;
}

// Rewrites the pixels but leaves the installed palette as it is. The surface's own palette is the
// first argument of BuildRemapTable here and the second in SetPalette.
void cSurface::RemapToPalette(cPalette* palette) {
  if (m_desc.bpp != 8 || !m_desc.palette || !palette || palette == m_desc.palette) return;
  std::uint8_t table[256];
  if (BuildRemapTable(table, m_desc.palette, palette, 1) != 1) return;
  cSurfaceLock lock(this);
  if (lock) ::ApplyRemapTable(&m_desc, m_desc.signedPitch, m_desc.width, m_desc.height, table);
}

void cSurface::ApplyRemapTable(const std::uint8_t* table) {
  if (m_desc.bpp != 8 || !table) return;
  cSurfaceLock lock(this);
  if (lock) ::ApplyRemapTable(&m_desc, m_desc.signedPitch, m_desc.width, m_desc.height, table);
}

int cSurface::SetPaletteFromEntries(const win::LOGPALETTE* entries, int mode) {
  cPalette* palette = AcquirePalette(entries);
  if (!palette) return 0;
  const int result = SetPalette(palette, mode);
  // SetPalette takes a reference of its own, so the one from AcquirePalette is returned whether or
  // not it succeeded.
  ReleasePalette(palette);
  return result;
}

// Both surfaces share one palette object afterwards; the entries are not duplicated.
int cSurface::CopyPalette(cSurface* other, int mode) {
  if (!other || other->m_desc.bpp != 8 || !other->m_desc.palette) return 0;
  return SetPalette(other->m_desc.palette, mode);
}

int cSurface::GetPaletteEntries(win::PALETTEENTRY* buffer, int first, int count) {
  if (m_desc.bpp > 8 || !m_desc.palette) return 0;
  const int entryCount = m_desc.palette->EntryCount();
  if (!buffer) return entryCount;
  if (first < 0 || first >= entryCount) return 0;
  // Cuts the copy at the end of the palette: with 256 entries, first = 250 and count = 10 copy 6.
  const int n = count < entryCount - first ? count : entryCount - first;
  if (n > 0) std::memcpy(buffer, m_desc.palette->Entries() + first, static_cast<std::size_t>(n) * 4);
  return count;
}

cPalette* cSurface::GetPaletteObject() { return m_desc.palette; }

// The caller must provide room for every palette entry behind the header, since the whole palette
// is copied.
int cSurface::GetLogPalette(win::LOGPALETTE* out) {
  if (!out || m_desc.bpp > 8 || !m_desc.palette) return 0;
  out->palVersion = m_desc.palette->log.palVersion;
  out->palNumEntries = m_desc.palette->log.palNumEntries;
  return GetPaletteEntries(out->palPalEntry, 0, m_desc.palette->EntryCount());
}

int cSurface::GetNearestIndex(win::COLORREF colour) {
  return m_desc.palette ? PaletteNearestIndex(m_desc.palette, colour) : 0;
}

// A missing palette or an index out of range gives 0, which is also the value of black.
win::COLORREF cSurface::GetPaletteColor(int index) {
  if (!m_desc.palette || index < 0 || index >= m_desc.palette->EntryCount()) return 0;
  const win::PALETTEENTRY& e = m_desc.palette->log.palPalEntry[index];
  return win::RGB(e.peRed, e.peGreen, e.peBlue);
}

int cSurface::GetBlackIndex() { return m_desc.palette ? m_desc.palette->blackIndex : 4; }
