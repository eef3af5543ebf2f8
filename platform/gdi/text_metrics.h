// The metrics the text calls answer for a logical font: TEXTMETRICA, the 212-byte
// OUTLINETEXTMETRICA with the names after it, and the face name. Font engine lock held.
#pragma once

#include <string>

#include "platform/gdi/font_instance.h"
#include "platform/gdi/font_types.h"

namespace platform::fonts {

void FillTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::TEXTMETRICA* out);

// The bytes of the whole outline metrics (the structure and its four names); with a buffer, as
// many of them as fit in size are copied into it. Answers the bytes of the whole block, or the
// bytes copied when a buffer is given.
win::UINT CopyOutlineTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::UINT size, void* buffer);

// The name the font answers to: a face-table name for the face that stands in for it, else the
// family name of the face.
std::string TextFaceName(const FontInstance& font, const win::LOGFONTA& logFont);

}  // namespace platform::fonts
