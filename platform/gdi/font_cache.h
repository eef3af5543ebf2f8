// The faces and sizes the text calls use, found once and kept: a logical font resolves to a face
// (face table, fontconfig, fallback) and a pixel size, and to the instance of that face at that
// size, style and quality. Lock held for every call (FontEngineMutex).
#pragma once

#include "platform/gdi/font_instance.h"
#include "platform/gdi/font_types.h"

namespace platform::fonts {

// The pixels per em of a logical font's height on a face: below 0 the character height, above 0
// the cell height, 0 a cell of 16; kept to 1 .. 1000.
int PpemForHeight(const FaceTables& tables, win::LONG height);

// One-bit glyphs for every quality but the antialiased ones.
inline bool IsMonoQuality(win::BYTE quality) {
  return quality != win::ANTIALIASED_QUALITY && quality != win::CLEARTYPE_QUALITY;
}

// The instance of a logical font; null only when no face at all can be opened.
FontInstance* InstanceForLogFont(const win::LOGFONTA& font);

// The instance of a face at a size; the face stays the caller's and must outlive the instance,
// which the caller owns too (used for faces that did not come from a logical font).
std::unique_ptr<FontInstance> MakeInstance(FontFace* face, int ppem, bool synthetic_bold, bool synthetic_italic,
                                           bool mono);

}  // namespace platform::fonts
