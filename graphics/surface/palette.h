// Shared, reference-counted 256-colour palettes of the threads that use the graphics layer.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/gdi_types.h"

struct ThreadPaletteRecord;

class cPalette {
 public:
  win::LOGPALETTE log{};  // version 0x300, 256 entries; the object starts with it
  // 32768 bytes, null until first needed: byte k is the index for the 15-bit key k, 0 = not known yet.
  std::atomic<std::uint8_t*> inverseTable{nullptr};
  void* gdiPalette = nullptr;  // made by the GDI layer on first use
  std::int32_t blackIndex = 0;
  std::int32_t refCount = 0;
  ThreadPaletteRecord* owner = nullptr;  // the registering thread, null once that thread has detached

  const win::PALETTEENTRY* Entries() const { return log.palPalEntry; }
  int EntryCount() const { return log.palNumEntries > 256 ? 256 : log.palNumEntries; }
};

inline constexpr int INVERSE_TABLE_SIZE = 32768;

// Key of the inverse table for a colour.
constexpr int InverseKey(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// The calling thread's shared palette with these colours, one reference added for the caller; null when the
// thread has no palette record or memory runs out.
cPalette* AcquirePalette(const win::LOGPALETTE* entries);
cPalette* AddRefPalette(cPalette* palette);
// Drops a reference; at zero the palette is destroyed, whichever thread holds the last reference.
void ReleasePalette(cPalette* palette);
void ReleaseSharedPalette(cPalette* palette);
// The calling thread's first registered palette with a reference added; null when the thread has none.
cPalette* AcquireDefaultPalette();
// A palette whose static colours sit at 0-9 and 246-255, reference added for the caller.
cPalette* AcquireIdentityPalette(cPalette* palette, std::uint8_t* table);
// Builds the entries of an identity palette; answers whether any entry moved.
bool MakeIdentityPalette(win::PALETTEENTRY* destination, const win::PALETTEENTRY* source, std::uint8_t* table);
// 1 when the inverse table exists (made now when missing); 0 for null or when memory runs out.
int EnsureInverseTable(cPalette* palette);
// The index of the entry nearest to the colour; black answers 0 (and so does a null palette).
int PaletteNearestIndex(cPalette* palette, win::COLORREF colour);
// A palette of the calling thread with the same colours, or null (no reference added).
cPalette* FindSharedPalette(const win::LOGPALETTE* entries);
// Registers the calling thread (or counts it up); answers the default palette acquired for it.
cPalette* RegisterThreadPalettes();
// Ends the calling thread's registration; its palettes live on while references to them remain.
void ReleaseThreadPalettes();
ThreadPaletteRecord* FindThreadPaletteRecord();
// Number of palettes registered to the calling thread.
int ThreadPaletteCount();
// Number of palettes alive in the process (registered or orphaned).
int LivePaletteCount();

void RGBQuadsToPaletteEntries(win::PALETTEENTRY* out, const win::RGBQUAD* in, int count);
void PaletteEntriesToRGBQuads(win::RGBQUAD* out, const win::PALETTEENTRY* in, int count);

// The built-in default palette that 8-bit prototype surfaces start with.
const win::LOGPALETTE& BuiltInDefaultPalette();
// The static colours of a palette display replace entries 0-9 and 246-255 (flags 0).
void SetDefaultStaticColours(const win::PALETTEENTRY* low, const win::PALETTEENTRY* high);
