// cSurface: the abstract drawing surface of the graphics layer. Its base behaviour is the software
// implementation over the pixel kernels; the memory, DIB-view and null kinds keep most of it.
#pragma once

#include <cstdint>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/rectangle.h"
#include "graphics/surface/bitmap_desc.h"
#include "graphics/surface/pixel_ops.h"
#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/gdi/font_types.h"
#include "platform/window/window_types.h"

class cPalette;

// (destination block, source block, user value) answers the new colour; each block holds kernel width x
// kernel height colours row by row around the pixel.
using BlockCallback = win::COLORREF (*)(const win::COLORREF* dstBlock, const win::COLORREF* srcBlock,
                                        std::uintptr_t user);

// One screen mode handed to an EnumDisplayModes callback; the callback answers 0 to end.
struct DisplayModeInfo {
  int width;
  int height;
  int bpp;
};
using DisplayModeCallback = int (*)(const DisplayModeInfo* mode, std::uintptr_t user);

// Kind numbers that GetKind answers.
inline constexpr int SURFACE_KIND_MEMORY = 1;
inline constexpr int SURFACE_KIND_DC = 2;
inline constexpr int SURFACE_KIND_DIB_SECTION = 3;
inline constexpr int SURFACE_KIND_DIB_SECTION_DC = 4;
inline constexpr int SURFACE_KIND_DIRECTDRAW = 5;

class cSurface {
 public:
  cSurface();
  virtual ~cSurface();
  cSurface(const cSurface&) = delete;
  cSurface& operator=(const cSurface&) = delete;

  virtual cSurface* CreateCompatible(int width, int height);
  virtual cSurface* CreateBackBuffer();
  virtual int IsBackBuffer();
  // Screen modes: the base lists none, switches nothing (0) and restores nothing (0).
  virtual int EnumDisplayModes(DisplayModeCallback callback, std::uintptr_t user);
  virtual int SetDisplayMode(win::HWND window, int width, int height, int bpp);
  virtual int RestoreDisplayMode(win::HWND window);
  virtual void CopyDisplayState(cSurface* other);
  virtual int WaitVerticalBlank();
  virtual int Resize(int width, int height);
  virtual void SetDepth(int bpp);
  virtual int Init(int bpp);
  virtual int GetKind();
  virtual void SetOrigin(int x, int y);
  // Origin packed as y << 16 | x.
  virtual std::uint32_t GetOrigin();
  virtual int HasDC();
  virtual int QueryCapability(int index);
  // The top row when the pixels are addressable, else null; calls nest.
  virtual void* Lock();
  virtual void Unlock();
  virtual int IsForeignDC();
  // The device context of the surface (null: none) and its return.
  virtual win::HDC GetDC();
  virtual void ReleaseDC(win::HDC dc);
  virtual void GetClipRect(int* left, int* top, int* width, int* height);
  virtual void SetClipRect(int left, int top, int width, int height);
  virtual void ResetClipRect();
  virtual void SetPixelIndex(int x, int y, std::uint32_t value);
  virtual void SetPixel(int x, int y, win::COLORREF colour);
  virtual int GetPixelRaw(int x, int y, std::uint32_t* value);
  virtual int GetPixel(int x, int y, win::COLORREF* colour);
  // Copies the rectangle (sx, sy, w, h) of a device context to (dx, dy) of this surface; 0 in the base.
  virtual int BlitFromDC(int dx, int dy, win::HDC source, int sx, int sy, int w, int h, int transparent, int type,
                         std::uint32_t parameter);
  virtual int BlitTo(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
                     std::uint32_t parameter, int antialias);
  virtual int CopyRectWithin(int dx, int dy, int sx, int sy, int w, int h);
  virtual int BlitWithCallback(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent,
                               PixelCallback callback, std::uintptr_t user);
  virtual int FilteredBlit(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h, int kernelWidth,
                           int kernelHeight, int left, int top, int right, int bottom, BlockCallback callback,
                           std::uintptr_t user);
  // The stretching counterpart of BlitFromDC; 0 in the base.
  virtual int StretchFromDC(int dx, int dy, int dw, int dh, win::HDC source, int sx, int sy, int sw, int sh,
                            int unused, int type, std::uint32_t parameter);
  virtual int StretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                        int transparent, int type, std::uint32_t parameter, int filter);
  virtual int MirrorX(int x, int y, int w, int h);
  virtual int FlipY(int x, int y, int w, int h);
  virtual int GetBoundingBox(CRectangle* rect);
  virtual int FillRectRaw(int x, int y, int w, int h, std::uint32_t value);
  virtual int FillRect(int x, int y, int w, int h, win::COLORREF colour);
  virtual int RotateTo(cSurface* destination, int degrees, int filter, win::COLORREF background);
  // Text through the surface's device context (black drawn as the nearest colour that is not the
  // transparent zero), directly or, for a draw type or antialias, through a work surface of the
  // rectangle's size that is then blitted transparently. The GDI call's answer; 0 without a device
  // context or for an empty rectangle.
  virtual int TextOut(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
                      win::COLORREF colour, win::HFONT font, int unused, int type, std::uint32_t parameter,
                      int antialias);
  virtual int DrawText(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour,
                       win::HFONT font, int unused, int type, std::uint32_t parameter, int antialias, int leftMargin,
                       int rightMargin, int tabLength);
  virtual int IsEmpty();
  virtual int ReplaceColor(win::COLORREF newColour, win::COLORREF target);
  virtual void RemapToPalette(cPalette* palette);
  virtual void ApplyRemapTable(const std::uint8_t* table);
  virtual int SetPalette(cPalette* palette, int mode);
  virtual int SetPaletteFromEntries(const win::LOGPALETTE* entries, int mode);
  virtual int CopyPalette(cSurface* other, int mode);
  virtual int GetPaletteEntries(win::PALETTEENTRY* buffer, int first, int count);
  virtual cPalette* GetPaletteObject();
  virtual int GetLogPalette(win::LOGPALETTE* out);
  virtual int GetNearestIndex(win::COLORREF colour);
  virtual win::COLORREF GetPaletteColor(int index);
  virtual int GetBlackIndex();
  // 1 in the base.
  virtual int AttachWindow(win::HWND window);
  // The pixels read from or written to an open file; 0 in the base.
  virtual int LoadBits(FileHandle file);
  virtual int SaveBits(FileHandle file);
  virtual void Present();
  // The stretch of the device kinds, between device contexts where it must; 0 in the base.
  virtual int GdiStretchTo(cSurface* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                           int transparent, int type, std::uint32_t parameter);

  // Makes this surface a not-yet-allocated surface of the prototype's format.
  int InitFromPrototype(const cSurface* prototype, int width, int height, int pitch);
  // 1 when some pixel is non-zero in both surfaces over the w x h area at (ox, oy) of other and (x, y)
  // of this surface; the area is clipped to both surfaces.
  int Collide(cSurface* other, int ox, int oy, int x, int y, int w, int h);

  const BitmapDesc& Desc() const { return m_desc; }
  int Width() const { return m_desc.width; }
  int Height() const { return m_desc.height; }
  int Bpp() const { return m_desc.bpp; }
  int Pitch() const { return m_desc.pitch; }
  int SignedPitch() const { return m_desc.signedPitch; }
  cPalette* Palette() const { return m_desc.palette; }

 protected:
  // The plain depth conversion of an already clipped rectangle into a surface of another depth.
  int ConvertInto(cSurface* destination, int dx, int dy, int sx, int sy, int w, int h);
  // Drops the palette reference of the surface.
  void DropPalette();
  // The colour text is drawn in for a COLORREF: black becomes red 8 above 8 bits, and the
  // palette-relative colour of the palette's black index at 8 bits.
  win::COLORREF TextColourFor(win::COLORREF colour);
  int TextOutDirect(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
                    win::COLORREF colour, win::HFONT font);
  int DrawTextDirect(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour,
                     win::HFONT font, int leftMargin, int rightMargin, int tabLength);

  BitmapDesc m_desc;
};

// Unlocks a surface on every way out of a scope.
class cSurfaceLock {
 public:
  explicit cSurfaceLock(cSurface* surface) : m_surface(surface), m_bits(surface ? surface->Lock() : nullptr) {}
  ~cSurfaceLock() {
    if (m_bits) m_surface->Unlock();
  }
  cSurfaceLock(const cSurfaceLock&) = delete;
  cSurfaceLock& operator=(const cSurfaceLock&) = delete;
  explicit operator bool() const { return m_bits != nullptr; }

 private:
  cSurface* m_surface;
  void* m_bits;
};

// The weighted neighbourhood averages of the antialias pass (3 x 3 blocks).
win::COLORREF AntialiasAverage(const win::COLORREF* dstBlock, const win::COLORREF* srcBlock, std::uintptr_t user);
win::COLORREF AntialiasAverageKeyed(const win::COLORREF* dstBlock, const win::COLORREF* srcBlock, std::uintptr_t user);
