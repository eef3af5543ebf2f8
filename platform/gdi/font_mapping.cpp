/*
 * Turns a font request into an ordered list of font files to try. FaceCandidates looks the face
 * name up in a fixed table, asks fontconfig for the family found there or for the name itself,
 * then adds a general sans face and fixed install paths. The table lookups also stand alone, for
 * callers that need a name's family, its spelling or the whole list. No file is opened here, so a
 * candidate may name one that does not exist.
 */
#include "platform/gdi/font_mapping.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace platform::fonts {
namespace {

// Maps a requested face name to the family that draws it. Both point to string literals, so the
// pointers handed out by the lookups stay valid.
struct TableRow {
  const char* name;
  const char* family;
};

constexpr const char* kSans = "Liberation Sans";
constexpr const char* kSerif = "Liberation Serif";
constexpr const char* kMono = "Liberation Mono";

// TableNames keeps this row order, and a lookup takes the first row that matches.
constexpr TableRow kFaceTable[] = {
    {"Arial", kSans},          {"Helvetica", kSans},  {"MS Sans Serif", kSans},  {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans}, {"System", kSans},     {"Tahoma", kSans},         {"Times New Roman", kSerif},
    {"Times", kSerif},         {"MS Serif", kSerif},  {"Courier New", kMono},    {"Courier", kMono},
    {"Fixedsys", kMono},       {"Terminal", kMono},   {"Verdana", "DejaVu Sans"},
};

// Install folders of the Liberation fonts, newest package first.
constexpr const char* kLiberationFolders[] = {
    "/usr/share/fonts/truetype/liberation2/",
    "/usr/share/fonts/truetype/liberation/",
};

// Folds ASCII letters alone, independent of the locale; other bytes must match exactly.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  // At least one string has ended here, so they are equal only if both have: "Times" does not
  // match "Times New Roman".
  return *a == *b;
}

// fontconfig's weight for the face asked for: only regular and bold faces are chosen.
int FcWeightFor(bool bold) { return bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR; }

// The configuration's best file for the families (in order of preference), weight and slant.
// With requireFamily the match must be of the first family. False when nothing matches.
bool MatchFace(FcConfig* config, const std::vector<std::string>& families, bool bold, bool italic, bool requireFamily,
               FaceChoice* choice) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  for (const std::string& family : families)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFor(bold));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  bool found = false;
  // fontconfig expects both substitution steps, the configuration's rules and then the defaults,
  // before FcFontMatch.
  if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      bool familyOk = !requireFamily;
      // FcFontMatch answers with the nearest font even when the family is not installed, so the
      // name has to be compared. A font can carry several family names; the loop tries each until
      // one fits or they run out.
      for (int i = 0; !familyOk; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, i, &family) != FcResultMatch) break;
        familyOk = SameNameIgnoringCase(reinterpret_cast<const char*>(family), families.front().c_str());
      }
      if (familyOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) != FcResultMatch) slant = FC_SLANT_ROMAN;
        // The string belongs to match, so it is copied before the pattern is destroyed.
        choice->file = reinterpret_cast<const char*>(file);
        choice->index = index & 0xFFFF;  // the upper bits name a variation instance
        // Bold is synthesised when the best file is lighter than demibold, for example medium.
        // Italic is synthesised only for an upright file, so an oblique one is used as it is.
        choice->synthetic_bold = bold && weight < FC_WEIGHT_DEMIBOLD;
        choice->synthetic_italic = italic && slant == FC_SLANT_ROMAN;
        found = true;
      }
      FcPatternDestroy(match);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

// The scan stops one short of the field's size, so a name without a terminator is cut there and
// not read past.
std::string FaceNameOf(const win::LOGFONTA& font) {
  std::size_t length = 0;
  while (length < static_cast<std::size_t>(win::LF_FACESIZE - 1) && font.lfFaceName[length] != '\0') ++length;
  return std::string(font.lfFaceName, length);
}

// Null means the name is not in the table, which sends FaceCandidates to ask fontconfig for the
// name itself.
const char* TableFamily(const std::string& faceName) {
  for (const TableRow& row : kFaceTable)
    if (SameNameIgnoringCase(row.name, faceName.c_str())) return row.family;
  return nullptr;
}

// Gives the table's own spelling, so "arial" yields "Arial".
const char* TableName(const std::string& faceName) {
  for (const TableRow& row : kFaceTable)
    if (SameNameIgnoringCase(row.name, faceName.c_str())) return row.name;
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> TableNames() {
  std::vector<std::pair<std::string, std::string>> names;
  for (const TableRow& row : kFaceTable) names.emplace_back(row.name, row.family);
  return names;
}

// Candidates run from the closest match to the most general. An empty name skips the name lookup
// and starts with the sans family.
std::vector<FaceChoice> FaceCandidates(FcConfig* config, const win::LOGFONTA& font) {
  const bool bold = WantsBold(font);
  const bool italic = font.lfItalic != 0;
  std::vector<FaceChoice> candidates;
  if (config != nullptr) {
    const std::string name = FaceNameOf(font);
    // Reused for the matches below: MatchFace writes to it only on success, and each success is
    // copied into the list at once.
    FaceChoice choice;
    if (const char* family = TableFamily(name)) {
      // A table face must be the family itself: a stand-in of other metrics would not do.
      if (MatchFace(config, {family}, bold, italic, true, &choice)) candidates.push_back(choice);
    } else if (!name.empty() && MatchFace(config, {name, kSans}, bold, italic, false, &choice)) {
      candidates.push_back(choice);
    }
    // Added after a successful match too, so a name such as Arial can list the same file twice.
    if (MatchFace(config, {kSans}, bold, italic, true, &choice)) candidates.push_back(choice);
  }
  static constexpr const char* kStyles[2][2] = {{"Regular", "Italic"}, {"Bold", "BoldItalic"}};
  // Needs no fontconfig, so the list has at least these two entries even with a null
  // configuration.
  for (const char* folder : kLiberationFolders) {
    FaceChoice choice;
    // The style is chosen by file name: bold and italic together give
    // LiberationSans-BoldItalic.ttf.
    choice.file = std::string(folder) + "LiberationSans-" + kStyles[bold ? 1 : 0][italic ? 1 : 0] + ".ttf";
    candidates.push_back(choice);
  }
  return candidates;
}

}  // namespace platform::fonts
