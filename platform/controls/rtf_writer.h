// The RTF writer of the rich edit control: a font table and a colour table of the formats used,
// each change of format as \plain and the words that differ from it, links as HYPERLINK fields.
#pragma once

#include <string>

#include "platform/controls/richedit_document.h"

namespace platform::controls {

std::string WriteRtf(const RichText& text);

}  // namespace platform::controls
