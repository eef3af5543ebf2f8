// cDibSectionSurface keeps its pixels in a GDI DIB section and makes a memory DC only while one is
// asked for; cDibSectionDCSurface is the same with the memory DC kept for the surface's life (the
// default for window surfaces and the mask and brush surfaces of the drawing primitives). Both
// store their rows bottom-up with 32-bit aligned pitches, and switch and restore the screen mode
// for full-screen windows.
#pragma once

#include "graphics/surface/surface.h"
#include "platform/gdi/display_modes.h"

class cDibSectionSurface : public cSurface {
 public:
  cDibSectionSurface();
  ~cDibSectionSurface() override;

  cSurface* CreateCompatible(int width, int height) override;
  int EnumDisplayModes(DisplayModeCallback callback, std::uintptr_t user) override;
  int SetDisplayMode(win::HWND window, int width, int height, int bpp) override;
  int RestoreDisplayMode(win::HWND window) override;
  void CopyDisplayState(cSurface* other) override;
  int Init(int bpp) override;
  int GetKind() override;
  void SetOrigin(int x, int y) override;
  std::uint32_t GetOrigin() override;
  int HasDC() override;
  win::HDC GetDC() override;
  void ReleaseDC(win::HDC dc) override;
  int BlitFromDC(int dx, int dy, win::HDC source, int sx, int sy, int w, int h, int transparent, int type,
                 std::uint32_t parameter) override;
  int BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
             std::uint32_t parameter, int antialias) override;
  int StretchFromDC(int dx, int dy, int dw, int dh, win::HDC source, int sx, int sy, int sw, int sh, int unused,
                    int type, std::uint32_t parameter) override;
  int SetPalette(cPalette* palette, int mode) override;
  int AttachWindow(win::HWND window) override;
  int GdiStretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                   int transparent, int type, std::uint32_t parameter) override;

  // The section and its header, for tests.
  win::HBITMAP Section() const { return m_section; }
  const win::BITMAPINFOHEADER& Header() const { return m_header; }
  int DisplayModeChanged() const { return m_modeChanged; }

 protected:
  explicit cDibSectionSurface(bool keepDC);

 private:
  // A surface of this class without pixels.
  cDibSectionSurface* NewOfSameClass() const;
  // Loads the section's colour table from the palette (8 bits and fewer, with a palette).
  void LoadColourTable(win::HDC dc);
  void DropMemoryDC();

  const bool m_keepDC;
  win::HDC m_memoryDC = nullptr;
  int m_originX = 0;
  int m_originY = 0;
  win::HWND m_window = nullptr;  // whose DC the memory DC is made compatible with; null: the screen
  win::BITMAPINFOHEADER m_header{};
  win::HBITMAP m_section = nullptr;
  win::HGDIOBJ m_previous = nullptr;  // what the memory DC held before the section
  int m_modeChanged = 0;
  win::RECT m_savedRect{};
  win::DEVMODE m_savedMode{};
  win::LONG m_savedStyle = 0;
};

class cDibSectionDCSurface : public cDibSectionSurface {
 public:
  cDibSectionDCSurface() : cDibSectionSurface(true) {}
};
