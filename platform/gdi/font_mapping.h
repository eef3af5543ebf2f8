// From a logical font to a font file: the player's face table first (the Liberation fonts stand
// in, metric for metric, for the faces Windows applications name most), any other name through
// fontconfig, and Liberation Sans when nothing usable is found.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/font_types.h"

typedef struct _FcConfig FcConfig;

namespace platform::fonts {

struct FaceChoice {
  std::string file;
  int index = 0;
  // The family has no face of the weight or slant asked for: FreeType makes one.
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

// The face name of a logical font: the bytes up to the first 0, at most 31 of them.
std::string FaceNameOf(const win::LOGFONTA& font);

// The family the face table gives a name (compared ignoring case), or null when the name is not
// in the table.
const char* TableFamily(const std::string& faceName);
// The table's own spelling of a name in it, or null.
const char* TableName(const std::string& faceName);
// Every name of the table, in its order, with the family behind it.
std::vector<std::pair<std::string, std::string>> TableNames();

// A weight of 600 and up takes the bold face.
inline bool WantsBold(const win::LOGFONTA& font) { return font.lfWeight >= win::FW_SEMIBOLD; }

// The candidates for a logical font, best first: the face the table or fontconfig gives, then
// Liberation Sans through fontconfig, then Liberation Sans from its usual install folders. The
// caller takes the first one FreeType can open. A null configuration skips the fontconfig steps.
std::vector<FaceChoice> FaceCandidates(FcConfig* config, const win::LOGFONTA& font);

}  // namespace platform::fonts
