// cNullSurface: the 0 x 0 surface of every empty handle; every operation does nothing and answers 0.
#pragma once

#include "graphics/surface/surface.h"

// Only the operations declared here are made inert; whatever else cSurface offers runs its own
// code, so a virtual added there needs an override here too if it must do nothing. The class adds
// no fields of its own.
class cNullSurface : public cSurface {
 public:
  cNullSurface() = default;

  // The depth is dropped, so it does not matter whether SetDepth or Init comes before the other
  // calls declared here.
  void SetDepth(int bpp) override;
  int Init(int bpp) override;
  int QueryCapability(int index) override;
  void* Lock() override;
  void Unlock() override;
  void SetClipRect(int left, int top, int width, int height) override;
  void ResetClipRect() override;
  void SetPixelIndex(int x, int y, std::uint32_t value) override;
  void SetPixel(int x, int y, win::COLORREF colour) override;
  int GetPixelRaw(int x, int y, std::uint32_t* value) override;
  int GetPixel(int x, int y, win::COLORREF* colour) override;
  // The destination is left as it is: a blit from this surface neither clears nor paints it.
  int BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
             std::uint32_t parameter, int antialias) override;
  int CopyRectWithin(int dx, int dy, int sx, int sy, int w, int h) override;
  int BlitWithCallback(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent,
                       PixelCallback callback, std::uintptr_t user) override;
  int FilteredBlit(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int kernelWidth,
                   int kernelHeight, int left, int top, int right, int bottom, BlockCallback callback,
                   std::uintptr_t user) override;
  int MirrorX(int x, int y, int w, int h) override;
  int FlipY(int x, int y, int w, int h) override;
  int GetBoundingBox(CRectangle* rect) override;
  int FillRectRaw(int x, int y, int w, int h, std::uint32_t value) override;
  int FillRect(int x, int y, int w, int h, win::COLORREF colour) override;
  int IsEmpty() override;
  int ReplaceColor(win::COLORREF newColour, win::COLORREF target) override;
  void RemapToPalette(cPalette* palette) override;
  void ApplyRemapTable(const std::uint8_t* table) override;
  // No reference to the palette is taken, so the caller still has to release its own.
  int SetPalette(cPalette* palette, int mode) override;
  int SetPaletteFromEntries(const win::LOGPALETTE* entries, int mode) override;
  int CopyPalette(cSurface* other, int mode) override;
  int GetPaletteEntries(win::PALETTEENTRY* buffer, int first, int count) override;
  // Answers null, so test the result before reading entries through it.
  cPalette* GetPaletteObject() override;
  int GetLogPalette(win::LOGPALETTE* out) override;
  // The 0 is also a valid palette index and cannot serve as a sign of failure.
  int GetNearestIndex(win::COLORREF colour) override;
  win::COLORREF GetPaletteColor(int index) override;
  int GetBlackIndex() override;
  int AttachWindow(win::HWND window) override;
};
