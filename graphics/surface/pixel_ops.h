// The per-depth pixel kernels of the software surfaces, the draw types and the whole-surface scans.
// Kernels never check coordinates: callers clip first and call them only on locked surfaces.
#pragma once

#include <cstdint>

#include "graphics/surface/bitmap_desc.h"
#include "platform/base/gdi_types.h"

enum DrawType : std::int32_t {
  DRAW_COPY = 0,
  DRAW_BLEND = 1,
  DRAW_INVERT = 2,
  DRAW_XOR = 3,
  DRAW_AND = 4,
  DRAW_OR = 5,
  DRAW_BLEND_KEYED = 6,
  DRAW_ROP = 7,
  DRAW_MASK_OUT = 8,
  DRAW_ADD = 9,
};

inline constexpr std::int32_t DRAW_TYPE_COUNT = 10;
inline constexpr std::int32_t BLEND_LEVEL_MAX = 128;

// (destination colour, source colour, user value) answers the new colour.
using PixelCallback = win::COLORREF (*)(win::COLORREF dst, win::COLORREF src, std::uintptr_t user);

struct PixelOps {
  void (*SetPixel)(const BitmapDesc* dst, int x, int y, win::COLORREF colour);
  win::COLORREF (*GetPixel)(const BitmapDesc* dst, int x, int y);
  // The 8-bit entry takes a stored index instead of a colour.
  void (*FillRect)(const BitmapDesc* dst, int x, int y, int step, int w, int h, win::COLORREF colour);
  void (*CopyTransparent)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h);
  void (*CopyTransparentEffect)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w,
                                int h, int type, std::uint32_t parameter);
  void (*CopyOpaque)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h);
  void (*CopyOpaqueEffect)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h,
                           int type, std::uint32_t parameter);
  void (*CallbackTransparent)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w,
                              int h, PixelCallback callback, std::uintptr_t user);
  void (*CallbackOpaque)(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int w, int h,
                         PixelCallback callback, std::uintptr_t user);
  void (*MirrorRows)(const BitmapDesc* dst, int x, int y, int step, int w, int h);
  // The 8-bit entry takes the new and the target index in place of the colours.
  void (*ReplaceColor)(const BitmapDesc* dst, int x, int y, int w, int h, int rowBytes, win::COLORREF newColour,
                       win::COLORREF target);
  // Converts w x h pixels of this table's depth in src into the depth of dst.
  void (*ConvertFrom)(const BitmapDesc* dst, int dx, int dy, int rowBytes, const BitmapDesc* src, int sx, int sy,
                      int w, int h);
};

// The table of a depth index 0..4 (8, 15, 16, 24, 32 bits).
const PixelOps* GetPixelOps(int depthIndex);

// Clamps a blend level to the supported weights 0..128.
constexpr int ClampBlendLevel(std::int64_t level) {
  return level < 0 ? 0 : level > BLEND_LEVEL_MAX ? BLEND_LEVEL_MAX : static_cast<int>(level);
}

// Moves a rectangle within one surface, correct for overlapping areas.
void MoveRect(const BitmapDesc* dst, int dx, int dy, int sx, int sy, int w, int h);
// Exchanges row y + i with row y + h - 1 - i for i below h / 2 over rowBytes bytes from column x.
void SwapRows(const BitmapDesc* dst, int x, int y, int step, int w, int h, int rowBytes);
// 1 when every pixel byte of the whole surface is zero.
int ScanEmpty(const BitmapDesc* dst);
// The box of the non-zero pixels of the whole surface (right and bottom exclusive); 0 for a surface
// without columns or rows.
int ScanBoundingBox(const BitmapDesc* dst, std::int32_t* left, std::int32_t* top, std::int32_t* right,
                    std::int32_t* bottom);
// Every stored byte p of the whole surface becomes table[p]; nothing for a null table.
void ApplyRemapTable(const BitmapDesc* dst, int step, int width, int height, const std::uint8_t* table);
// Nearest-neighbour resize; both rectangles lie inside their surfaces, which have the same depth.
void StretchNearest(const BitmapDesc* dst, int dx, int dy, const BitmapDesc* src, int sx, int sy, int dw, int dh,
                    int sw, int sh);

// The index of the palette entry nearest to the colour (see the tie and black rules in the source).
int FindNearestColor(const win::PALETTEENTRY* entries, int count, win::COLORREF colour);
// Maps each index of palette source to an index of palette target; 0 when both hold the same colours.
int BuildRemapTable(std::uint8_t* table, const cPalette* target, const cPalette* source, int keepZero);
// 1 when the processor offers MMX; processor class 0 is the 386/486 class.
int DetectMMX(int processorClass);
