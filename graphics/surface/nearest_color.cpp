// Nearest palette colour search, palette-to-palette remap tables and the processor feature test.
#include <cstdint>

#include "graphics/surface/palette.h"
#include "graphics/surface/pixel_ops.h"

// Compares squared RGB distances, at most 3 x 255 x 255 = 195075, so 32 bits are enough. An exact
// match ends the search at its first occurrence; with inexact distances 12, 5, 5 the last entry is
// answered. A count of 0 gives 0.
int FindNearestColor(const win::PALETTEENTRY* entries, int count, win::COLORREF colour) {
  const int r = win::GetRValue(colour), g = win::GetGValue(colour), b = win::GetBValue(colour);
  int first = 0;
  if (count == 256) {
    // In a full palette black is index 0, and index 0 is never chosen for any other colour.
    if (r == 0 && g == 0 && b == 0) return 0;
    first = 1;
  }
  int best = 0;
  std::int32_t bestDistance = INT32_MAX;
  for (int i = first; i < count; ++i) {
    const int er = entries[i].peRed - r, eg = entries[i].peGreen - g, eb = entries[i].peBlue - b;
    const std::int32_t d = er * er + eg * eg + eb * eb;
    if (d == 0) return i;
    if (d <= bestDistance) best = i, bestDistance = d;  // the later of equally near entries wins
  }
  return best;
}

// Answers 0 with the table untouched for a null argument or when two full palettes hold equal
// colours; the table may be applied only after a 1.
int BuildRemapTable(std::uint8_t* table, const cPalette* target, const cPalette* source, int keepZero) {
  if (!table || !target || !source) return 0;
  const int targetCount = target->EntryCount();
  const int sourceCount = source->EntryCount();
  if (targetCount == 256 && sourceCount == 256) {
    bool same = true;
    for (int i = 0; i < 256 && same; ++i) {
      const win::PALETTEENTRY& a = target->log.palPalEntry[i];
      const win::PALETTEENTRY& b = source->log.palPalEntry[i];
      same = a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
    }
    if (same) return 0;
  }
  // Indices at or above the source count keep this identity mapping.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
  const win::PALETTEENTRY* t = target->Entries();
  for (int i = 0; i < sourceCount; ++i) {
    const win::PALETTEENTRY& e = source->log.palPalEntry[i];
    const win::COLORREF c = win::RGB(e.peRed, e.peGreen, e.peBlue);
    if (keepZero && i > 0) {
      // Searching from t + 1 keeps target index 0 out of reach, and the added 1 turns the result
      // back into a palette index: position 4 of the shortened list is entry 5.
      table[i] = static_cast<std::uint8_t>(targetCount > 1 ? 1 + FindNearestColor(t + 1, targetCount - 1, c) : 0);
    } else {
      table[i] = static_cast<std::uint8_t>(FindNearestColor(t, targetCount, c));
    }
  }
  return 1;
}

int DetectMMX(int processorClass) {
  if (processorClass == 0) return 0;
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("mmx") ? 1 : 0;
#else
  return 0;
#endif
}
