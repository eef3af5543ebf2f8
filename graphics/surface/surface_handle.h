// cSurfaceHandle: the value object through which everything outside the surface layer owns and draws
// pixels. It always points at a surface: the shared null surface when it is empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/result_code.h"
#include "graphics/surface/surface.h"
#include "platform/base/gdi_types.h"

class cFillStyle;
class cPalette;

// ImportDIB flags.
inline constexpr std::uint32_t DIB_KEEP_PALETTE = 1;     // keep the surface's palette, remap the pixels to it
inline constexpr std::uint32_t DIB_INSTALL_PALETTE = 4;  // install the image's palette as it is
// ExportDIB flag: the header (and colour table) only.
inline constexpr std::uint32_t DIB_HEADER_ONLY = 1;

struct SurfacePoint {
  std::int32_t x;
  std::int32_t y;
};

class cSurfaceHandle {
 public:
  cSurfaceHandle();
  ~cSurfaceHandle();
  cSurfaceHandle(const cSurfaceHandle&) = delete;
  cSurfaceHandle& operator=(const cSurfaceHandle&) = delete;

  // Creation, ownership and state.
  void Release();
  cSurface* Create(int width, int height, const cSurfaceHandle* prototype);
  // Wraps a device context (null: the screen's, released again with the surface) in a DC surface.
  cSurface* CreateFromDC(win::HDC dc);
  void CopyFrom(const cSurfaceHandle* other, int width, int height);
  void Attach(cSurface* surface);
  // Gives the surface up to the caller (null for the null surface); the handle is empty after.
  cSurface* Detach();
  cSurface* GetSurface() const { return m_surface; }
  int IsValid() const;
  int GetCreationKind() const;
  int GetCreationOption() const;
  void SetOrigin(int x, int y);
  void GetOrigin(SurfacePoint* point) const;
  ResultCode GetLastError() const { return m_lastError; }
  void SetLastError(ResultCode code) { m_lastError = code; }

  // Simple forwarders; "origin applied" means the handle's origin is subtracted from the coordinates.
  int QueryCapability(int index);
  void* Lock();
  void Unlock();
  win::HDC GetDC();
  void ReleaseDC(win::HDC dc);
  int AttachWindow(win::HWND window);
  int RestoreDisplayMode(win::HWND window);
  int WaitVerticalBlank();
  void GetClipRect(int* left, int* top, int* width, int* height);
  void SetClipRect(int left, int top, int width, int height);
  int GetPixel(int x, int y, win::COLORREF* colour);
  int GetPixelRaw(int x, int y, std::uint32_t* value);
  int BlitTo(cSurfaceHandle* destination, int dx, int dy, int sx, int sy, int w, int h, int transparent, int type,
             std::uint32_t parameter, int antialias);
  int BlitAllTo(cSurfaceHandle* destination, int dx, int dy, int transparent, int type, std::uint32_t parameter,
                int antialias);
  int CopyTo(cSurfaceHandle* destination);
  int CopyRectWithin(int dx, int dy, int sx, int sy, int w, int h);

  // Packed DIBs. headerLength: bytes readable (or writable) at the header, which hold the colour table
  // or masks and, without separate bits, the pixels; bitsLength: bytes at bits when bits are given.
  std::size_t GetDIBSize() const;
  int ImportDIB(const win::BITMAPINFOHEADER* header, std::size_t headerLength, const void* bits,
                std::size_t bitsLength, std::uint32_t flags);
  int ExportDIB(win::BITMAPINFOHEADER* header, std::size_t headerLength, void* bits, std::size_t bitsLength,
                std::uint32_t flags);

  // Stretch, mirror, fill, line and flood-fill forwarders.
  int StretchTo(cSurfaceHandle* destination, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                int transparent, int type, std::uint32_t parameter, int filter);
  int StretchAllTo(cSurfaceHandle* destination, int dx, int dy, int dw, int dh, int transparent, int type,
                   std::uint32_t parameter, int filter);
  int StretchToFit(cSurfaceHandle* destination, int filter);
  int MirrorX(int x, int y, int w, int h);
  int FlipY(int x, int y, int w, int h);
  int MirrorAllX();
  int FlipAllY();
  int FillRect(int x, int y, int w, int h, win::COLORREF colour);
  int Clear(win::COLORREF colour);
  // Width 1 is drawn in software; other widths need a device context.
  int DrawLine(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF colour);
  int FloodFill(int x, int y, win::COLORREF colour, int antialias, int tolerance, int unused, int type,
                std::uint32_t parameter);

  // Shapes in plain colours through the device context (corners in any order; the outer edge of a
  // frame lies on the rectangle), and the same shapes painted with fill styles through a mask and a
  // brush surface. The brush tail is (antialias, unused, draw type, parameter) of the final copy.
  int DrawEllipse(int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth, win::COLORREF pen, int filled);
  int FrameEllipse(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF pen);
  int DrawRectangle(int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth, win::COLORREF pen, int filled);
  int FrameRectangle(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF pen);
  int DrawPolygon(const SurfacePoint* points, int count, win::COLORREF fill, int penWidth, win::COLORREF pen,
                  int filled);
  int FramePolygon(const SurfacePoint* points, int count, int penWidth, win::COLORREF pen);
  int DrawEllipseBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth, cFillStyle* pen,
                       int antialias, int unused, int type, std::uint32_t parameter, int filled);
  int FrameEllipseBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen, int antialias, int unused,
                        int type, std::uint32_t parameter);
  int FillEllipseBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int antialias, int unused, int type,
                       std::uint32_t parameter);
  int DrawRectangleBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth, cFillStyle* pen,
                         int antialias, int unused, int type, std::uint32_t parameter, int filled);
  int FrameRectangleBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* pen, int antialias, int unused,
                          int type, std::uint32_t parameter);
  int FillRectangleBrush(int x1, int y1, int x2, int y2, cFillStyle* fill, int antialias, int unused, int type,
                         std::uint32_t parameter);
  int DrawPolygonBrush(const SurfacePoint* points, int count, cFillStyle* fill, int penWidth, cFillStyle* pen,
                       int antialias, int unused, int type, std::uint32_t parameter, int filled);
  int FramePolygonBrush(const SurfacePoint* points, int count, int penWidth, cFillStyle* pen, int antialias,
                        int unused, int type, std::uint32_t parameter);
  int FillPolygonBrush(const SurfacePoint* points, int count, cFillStyle* fill, int antialias, int unused, int type,
                       std::uint32_t parameter);
  int DrawLineBrush(int x1, int y1, int x2, int y2, int penWidth, cFillStyle* brush, int antialias, int unused,
                    int type, std::uint32_t parameter);

  // Text forwarders (no origin applied).
  int TextOut(const char* text, int length, int x, int y, win::UINT alignment, const win::RECT* clip,
              win::COLORREF colour, win::HFONT font, int unused, int type, std::uint32_t parameter, int antialias);
  int DrawText(const char* text, int length, win::RECT* rect, win::UINT format, win::COLORREF colour, win::HFONT font,
               int unused, int type, std::uint32_t parameter, int antialias, int leftMargin, int rightMargin,
               int tabLength);

  // An icon (a cursor when a hot spot is given) of width x height (0: the system's icon size) made
  // from the image, centred and shrunk to fit; pixels of the transparent colour are transparent and
  // the hot spot is kept inside the image. Null on failure.
  win::HICON MakeIcon(int width, int height, win::COLORREF transparent, const SurfacePoint* hotSpot);

  // Rotation, colour replacement, collision and palette forwarders.
  int RotateTo(cSurfaceHandle* destination, int degrees, int bilinear, win::COLORREF background);
  int RotateInto(cSurfaceHandle* destination, int degrees, int bilinear, win::COLORREF background);
  int RotateRadians(cSurfaceHandle* destination, double angle, int bilinear, win::COLORREF background);
  int ReplaceColor(win::COLORREF newColour, win::COLORREF target);
  int Collides(const cSurfaceHandle* other, int ox, int oy, int x, int y, int w, int h);
  int IsPalettized() const;
  int SetPaletteEntries(const win::LOGPALETTE* entries, int mode);
  int SetPalette(cPalette* palette, int mode);
  cPalette* GetPaletteObject();
  int GetPaletteEntries(win::PALETTEENTRY* buffer, int first, int count);
  int GetNearestIndex(win::COLORREF colour);
  win::COLORREF GetPaletteColor(int index);

 private:
  enum class ShapeKind { kEllipse, kRectangle };
  int GdiShape(ShapeKind kind, int x1, int y1, int x2, int y2, win::COLORREF fill, int penWidth, win::COLORREF pen,
               int filled);
  int GdiLine(int x1, int y1, int x2, int y2, int penWidth, win::COLORREF colour);
  int BrushShape(ShapeKind kind, int x1, int y1, int x2, int y2, cFillStyle* fill, int penWidth, cFillStyle* pen,
                 int antialias, int type, std::uint32_t parameter, int filled);

  cSurface* m_surface;
  std::int32_t m_originX = 0;
  std::int32_t m_originY = 0;
  ResultCode m_lastError = RESULT_OK;
};

// A handle on the heap; null when out of memory.
cSurfaceHandle* NewSurfaceHandle();

// Angles in whole degrees taken into 0..359.
int NormalizeDegrees(int degrees);
// The size of a w x h image rotated by the angle.
void GetRotatedSize(int w, int h, int degrees, int* width, int* height);
