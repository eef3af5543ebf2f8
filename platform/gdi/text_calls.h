// The GDI text calls: fonts made from a LOGFONTA, their metrics and extents in a device context,
// and text drawn into it with the context's text colour, background mode and colour, alignment,
// window origin and clip region.
//
// Characters are bytes of Windows-1252. An extent is the sum of the hinted advances (no kerning)
// and the font's tmHeight high. One-bit fonts (every quality but ANTIALIASED_QUALITY and
// CLEARTYPE_QUALITY) draw their glyphs in exactly the text colour; antialiased fonts blend grey
// coverage over the pixels (on 8-bit bitmaps only colour-table colours are written). A DC asked to
// select a font that was deleted selects DEFAULT_GUI_FONT instead.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"

namespace win {

// lfWidth, lfEscapement and lfOrientation are not used. Null for a null pointer.
HFONT CreateFontIndirectA(const LOGFONTA* font);

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// With a null buffer the bytes of the whole block (the structure and the names after it); else
// as much of it as size allows is copied and the bytes copied are answered. 0 on failure.
UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// Copies the face name (at most count - 1 bytes and a 0); answers the bytes copied, or the
// length of the name plus 1 with a null buffer.
int GetTextFaceA(HDC dc, int count, char* name);

UINT GetTextAlign(HDC dc);

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// Options ETO_OPAQUE (the rectangle filled with the background colour) and ETO_CLIPPED (drawing
// kept inside the rectangle); advances, when given, move the pen instead of the font's own.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* advances);
// A count of -1 takes the text up to its 0. Answers the height of the text (with DT_VCENTER or
// DT_BOTTOM the offset of its bottom from the rectangle's top), 0 on failure. DT_CALCRECT sets
// the rectangle's right and bottom instead of drawing. A tab length of 0 or less counts as 8.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);
int DrawTextExA(HDC dc, const char* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);

}  // namespace win
