// cDCSurface: a surface that draws straight into a device context somebody else owns (a window's
// or the screen's). It has no pixels of its own: width, height and depth stay 0, the drawable area
// is the DC's clip box, and everything is drawn with GDI.
#pragma once

#include "graphics/surface/surface.h"

class cDCSurface : public cSurface {
 public:
  // A surface over the DC (never released by the surface); with null, over the screen DC, which
  // the surface releases. Null when the screen DC cannot be had or memory runs out.
  static cDCSurface* Create(win::HDC dc);
  ~cDCSurface() override;

  cSurface* CreateCompatible(int width, int height) override;
  int Init(int bpp) override;
  int GetKind() override;
  void SetOrigin(int x, int y) override;
  std::uint32_t GetOrigin() override;
  int HasDC() override;
  int IsForeignDC() override;
  win::HDC GetDC() override;
  void GetClipRect(int* left, int* top, int* width, int* height) override;
  void SetClipRect(int left, int top, int width, int height) override;
  void ResetClipRect() override;
  void SetPixelIndex(int x, int y, std::uint32_t value) override;
  void SetPixel(int x, int y, win::COLORREF colour) override;
  int GetPixelRaw(int x, int y, std::uint32_t* value) override;
  int GetPixel(int x, int y, win::COLORREF* colour) override;
  int BlitFromDC(int dx, int dy, win::HDC source, int sx, int sy, int w, int h, int transparent, int type,
                 std::uint32_t parameter) override;
  int BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
             std::uint32_t parameter, int antialias) override;
  int BlitWithCallback(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent,
                       PixelCallback callback, std::uintptr_t user) override;
  int StretchFromDC(int dx, int dy, int dw, int dh, win::HDC source, int sx, int sy, int sw, int sh, int unused,
                    int type, std::uint32_t parameter) override;
  int MirrorX(int x, int y, int w, int h) override;
  int FlipY(int x, int y, int w, int h) override;
  int FillRectRaw(int x, int y, int w, int h, std::uint32_t value) override;
  int FillRect(int x, int y, int w, int h, win::COLORREF colour) override;
  int ReplaceColor(win::COLORREF newColour, win::COLORREF target) override;
  int SetPaletteFromEntries(const win::LOGPALETTE* entries, int mode) override;
  int GetLogPalette(win::LOGPALETTE* out) override;
  int GdiStretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                   int transparent, int type, std::uint32_t parameter) override;

 private:
  cDCSurface() = default;

  win::HDC m_dc = nullptr;
  win::HWND m_releaseWindow = nullptr;  // the screen DC is released against no window
  int m_release = 0;                    // 1 when the DC came from GetDC of the screen
  int m_originX = 0;
  int m_originY = 0;
};
