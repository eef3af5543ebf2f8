// The RTF reader of the rich edit control: the subset that the control's own writer writes and
// the common documents of Windows-1252 text need. Groups are kept on an explicit stack of at most
// kRtfMaxDepth levels; font and colour indexes that the tables do not hold take the defaults;
// sizes stay within 1-1638 half-points; \binN data is skipped within the input's bounds.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/controls/richedit_document.h"

namespace platform::controls {

inline constexpr std::size_t kRtfMaxDepth = 256;

// Whether the bytes start as an RTF document does ("{\rtf").
bool LooksLikeRtf(std::string_view data);

// Reads a document; the text starts in `base` (also what \plain returns to). False for input that
// is no RTF, groups nested deeper than kRtfMaxDepth or more closing braces than opening ones; the
// output then holds what was read before the fault.
bool ReadRtf(std::string_view data, const CharFormat& base, RichText* out);

// Windows-1252 byte of a Unicode character, '?' when the code page has none.
char UnicodeTo1252(long code);

}  // namespace platform::controls
