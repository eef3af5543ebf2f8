/*
 * Lists font families for EnumFontFamiliesExA by merging the built-in name table with fontconfig's
 * scalable families, then calls the application back once per entry. An empty face name yields one
 * regular entry per family; a given name yields four styles of that family. The metrics reported
 * are fixed nominal values, not measurements, since no face is opened here. The engine mutex is
 * held only while fontconfig is queried, so it is free again when callbacks run.
 */
#include "platform/gdi/font_enumeration.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font_library.h"
#include "platform/gdi/font_mapping.h"

namespace platform::fonts {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the letters A to Z are folded; other bytes have to match exactly.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// The scalable families of fontconfig, sorted.
std::vector<std::string> FontconfigFamilies() {
  std::vector<std::string> families;
  std::lock_guard<std::mutex> guard(FontEngineMutex());
  FcConfig* config = ProcessFontConfig();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // Index 0 takes just the first of a family's names. The string belongs to the font set, so
      // it is copied before the set is destroyed.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
        const std::string name(reinterpret_cast<const char*>(family));
        // Names of 32 or more bytes are skipped, because lfFaceName has room for 31 and a
        // terminator and a shortened name would not match the family again.
        if (!name.empty() && name.size() < static_cast<std::size_t>(win::LF_FACESIZE)) families.push_back(name);
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // Repeated names may remain; AllFamilies removes them.
  std::sort(families.begin(), families.end());
  return families;
}

std::vector<std::string> AllFamilies() {
  std::vector<std::string> names;
  const auto add = [&names](const std::string& name) {
    for (const std::string& known : names)
      if (SameName(known, name)) return;
    names.push_back(name);
  };
  // The table goes first, so when both sources know a family in different letter case, the table's
  // spelling and place are kept.
  for (const auto& [name, family] : TableNames()) add(name);
  for (const std::string& family : FontconfigFamilies()) add(family);
  return names;
}

// Cuts the text to fit and terminates it; size must be at least 1. Bytes after the terminator are
// not cleared, so callers pass zeroed records.
void Copy(win::BYTE* target, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

}  // namespace
}  // namespace platform::fonts

namespace win {

int EnumFontFamiliesExA(HDC dc, const LOGFONTA* font, FONTENUMPROCA callback, LPARAM data, DWORD) {
  using namespace platform::fonts;
  if (dc == nullptr || font == nullptr || callback == nullptr) return 0;
  // Other character sets have no entries here. Returning 1 without a callback says that nothing
  // stopped the enumeration.
  if (font->lfCharSet != ANSI_CHARSET && font->lfCharSet != DEFAULT_CHARSET) return 1;
  const std::string face = FaceNameOf(*font);
  std::vector<std::string> families = AllFamilies();
  struct Entry {
    std::string family, style;
    LONG weight;
    BYTE italic;
  };
  std::vector<Entry> entries;
  if (face.empty()) {
    for (const std::string& family : families) entries.push_back({family, "Regular", FW_NORMAL, 0});
  } else {
    // The name is matched regardless of case, but the entries carry the list's spelling, not the
    // caller's.
    auto found = std::find_if(families.begin(), families.end(), [&face](const std::string& f) { return SameName(f, face); });
    if (found == families.end()) return 1;
    entries = {{*found, "Regular", FW_NORMAL, 0}, {*found, "Bold", FW_BOLD, 0}, {*found, "Italic", FW_NORMAL, 1},
               {*found, "Bold Italic", FW_BOLD, 1}};
  }
  // This value is returned if there are no entries at all; otherwise the last callback's answer
  // is.
  int answer = 1;
  for (const Entry& entry : entries) {
    ENUMLOGFONTEXA logical{};
    LOGFONTA& lf = logical.elfLogFont;
    lf.lfHeight = 16;
    lf.lfWeight = entry.weight;
    lf.lfItalic = entry.italic;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_DONTCARE;
    // At most 31 characters are copied, and the zeroed record supplies the terminator.
    std::strncpy(lf.lfFaceName, entry.family.c_str(), LF_FACESIZE - 1);
    // The regular style adds nothing to the full name: a family "Sans" gives "Sans", and its bold
    // entry "Sans Bold".
    Copy(logical.elfFullName, sizeof logical.elfFullName, entry.style == "Regular" ? entry.family : entry.family + " " + entry.style);
    Copy(logical.elfStyle, sizeof logical.elfStyle, entry.style);
    Copy(logical.elfScript, sizeof logical.elfScript, "Western");
    NEWTEXTMETRICEXA metrics{};
    metrics.ntmTm.tm.tmHeight = 16;
    metrics.ntmTm.tm.tmWeight = entry.weight;
    metrics.ntmTm.tm.tmItalic = entry.italic;
    metrics.ntmTm.tm.tmCharSet = ANSI_CHARSET;
    // Despite its name, a set TMPF_FIXED_PITCH bit means variable pitch, which agrees with
    // VARIABLE_PITCH above.
    metrics.ntmTm.tm.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_TRUETYPE;
    metrics.ntmTm.ntmSizeEM = 2048;
    metrics.ntmFontSig.fsCsb[0] = 1;  // Latin 1
    // Both records live on this stack frame and are rebuilt for each entry, so a callback has to
    // copy what it wants to keep. Returning 0 ends the enumeration.
    answer = callback(&logical.elfLogFont, &metrics.ntmTm.tm, TRUETYPE_FONTTYPE, data);
    if (answer == 0) break;
  }
  return answer;
}

}  // namespace win
