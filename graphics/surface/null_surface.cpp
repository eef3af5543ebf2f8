/*
 * Gives each overridden surface operation an inert body, so that code can call through a surface
 * pointer with no pixels or palette behind it. No body reads its arguments or touches a member, so
 * the calls may come in any order and leave no trace. Output pointers are not written, so a caller
 * must look at the answer before using what they point to.
 */
#include "graphics/surface/null_surface.h"

void cNullSurface::SetDepth(int) {}
int cNullSurface::Init(int) { return 0; }
int cNullSurface::QueryCapability(int) { return 0; }
// Null means there are no pixels to address; the matching Unlock has nothing to undo.
void* cNullSurface::Lock() { return nullptr; }
void cNullSurface::Unlock() {}
void cNullSurface::SetClipRect(int, int, int, int) {}
void cNullSurface::ResetClipRect() {}
void cNullSurface::SetPixelIndex(int, int, std::uint32_t) {}
void cNullSurface::SetPixel(int, int, win::COLORREF) {}
int cNullSurface::GetPixelRaw(int, int, std::uint32_t*) { return 0; }
int cNullSurface::GetPixel(int, int, win::COLORREF*) { return 0; }
int cNullSurface::BlitTo(cSurface*, int, int, int, int, int, int, int, int, std::uint32_t, int) { return 0; }
int cNullSurface::CopyRectWithin(int, int, int, int, int, int) { return 0; }
// The callback is not called, so any work a caller does inside it does not happen.
int cNullSurface::BlitWithCallback(cSurface*, int, int, int, int, int, int, int, PixelCallback, std::uintptr_t) {
  return 0;
}
int cNullSurface::FilteredBlit(cSurface*, int, int, int, int, int, int, int, int, int, int, int, int, BlockCallback,
                               std::uintptr_t) {
  return 0;
}
int cNullSurface::MirrorX(int, int, int, int) { return 0; }
int cNullSurface::FlipY(int, int, int, int) { return 0; }
int cNullSurface::GetBoundingBox(CRectangle*) { return 0; }
int cNullSurface::FillRectRaw(int, int, int, int, std::uint32_t) { return 0; }
int cNullSurface::FillRect(int, int, int, int, win::COLORREF) { return 0; }
int cNullSurface::IsEmpty() { return 0; }
int cNullSurface::ReplaceColor(win::COLORREF, win::COLORREF) { return 0; }
void cNullSurface::RemapToPalette(cPalette*) {}
void cNullSurface::ApplyRemapTable(const std::uint8_t*) {}
int cNullSurface::SetPalette(cPalette*, int) { return 0; }
int cNullSurface::SetPaletteFromEntries(const win::LOGPALETTE*, int) { return 0; }
int cNullSurface::CopyPalette(cSurface*, int) { return 0; }
int cNullSurface::GetPaletteEntries(win::PALETTEENTRY*, int, int) { return 0; }
cPalette* cNullSurface::GetPaletteObject() { return nullptr; }
int cNullSurface::GetLogPalette(win::LOGPALETTE*) { return 0; }
int cNullSurface::GetNearestIndex(win::COLORREF) { return 0; }
// 0 is also the COLORREF of black, so the answer alone does not show that there is no palette.
win::COLORREF cNullSurface::GetPaletteColor(int) { return 0; }
int cNullSurface::GetBlackIndex() { return 0; }
int cNullSurface::AttachWindow(win::HWND) { return 0; }
