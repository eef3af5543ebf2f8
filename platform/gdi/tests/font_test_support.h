// Helpers of the font tests: logical fonts, fontconfig configurations of the project's own, and
// a reader of a font file's tables that does not go through the code under test.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/font_library.h"
#include "platform/gdi/font_types.h"

namespace font_test {

inline const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
inline const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

inline win::LOGFONTA LogFont(const char* face, win::LONG height, win::LONG weight = 400, bool italic = false,
                             win::BYTE quality = win::NONANTIALIASED_QUALITY) {
  win::LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfItalic = italic ? 1 : 0;
  font.lfCharSet = win::DEFAULT_CHARSET;
  font.lfQuality = quality;
  font.lfPitchAndFamily = win::VARIABLE_PITCH;
  std::strncpy(font.lfFaceName, face, sizeof(font.lfFaceName) - 1);
  return font;
}

// The folder of the project's font configurations: where FONTCONFIG_FILE points (as the tests
// run), else tests/fonts seen from platform/gdi/tests.
inline std::string ConfigFolder() {
  const char* file = std::getenv("FONTCONFIG_FILE");
  if (file == nullptr) return "../../../tests/fonts/";
  std::string path = file;
  return path.substr(0, path.rfind('/') + 1);
}

// A configuration made from one of the files in tests/fonts.
inline FcConfig* LoadConfig(const char* name) {
  // Kept for the whole test program, like the process's own configuration.
  static auto* configs = new std::map<std::string, FcConfig*>;
  auto it = configs->find(name);
  if (it != configs->end()) return it->second;
  FcConfig* config = FcConfigCreate();
  std::string path = ConfigFolder() + name;
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    config = nullptr;
  }
  (*configs)[name] = config;
  return config;
}

inline std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The tables of a TrueType file, read byte by byte.
class SfntFile {
 public:
  explicit SfntFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int tables = U16(4);
    for (int i = 0; i < tables; ++i) {
      const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
      tables_[std::string(reinterpret_cast<const char*>(&bytes_[record]), 4)] = U32(record + 8);
    }
  }
  bool Loaded() const { return !tables_.empty(); }
  // Big-endian fields of a table at an offset.
  int U16(const char* table, std::size_t offset) const { return U16(tables_.at(table) + offset); }
  int S16(const char* table, std::size_t offset) const { return static_cast<std::int16_t>(U16(table, offset)); }
  int Byte(const char* table, std::size_t offset) const { return bytes_.at(tables_.at(table) + offset); }

  int UnitsPerEm() const { return U16("head", 18); }
  int WinAscent() const { return U16("OS/2", 74); }
  int WinDescent() const { return U16("OS/2", 76); }
  int HheaAscender() const { return S16("hhea", 4); }
  int HheaDescender() const { return S16("hhea", 6); }
  int HheaLineGap() const { return S16("hhea", 8); }
  int AdvanceWidthMax() const { return U16("hhea", 10); }
  int NumberOfHMetrics() const { return U16("hhea", 34); }
  int AvgCharWidth() const { return S16("OS/2", 2); }
  int WeightClass() const { return U16("OS/2", 4); }
  int SubscriptXSize() const { return S16("OS/2", 10); }
  int SubscriptYSize() const { return S16("OS/2", 12); }
  int SubscriptXOffset() const { return S16("OS/2", 14); }
  int SubscriptYOffset() const { return S16("OS/2", 16); }
  int SuperscriptXSize() const { return S16("OS/2", 18); }
  int SuperscriptYSize() const { return S16("OS/2", 20); }
  int SuperscriptXOffset() const { return S16("OS/2", 22); }
  int SuperscriptYOffset() const { return S16("OS/2", 24); }
  int StrikeoutSize() const { return S16("OS/2", 26); }
  int StrikeoutPosition() const { return S16("OS/2", 28); }
  int PanoseFamily() const { return Byte("OS/2", 32); }
  int FirstCharIndex() const { return U16("OS/2", 64); }
  int LastCharIndex() const { return U16("OS/2", 66); }
  int UnderlinePosition() const { return S16("post", 8); }
  int UnderlineThickness() const { return S16("post", 10); }
  bool FixedPitch() const { return U32(tables_.at("post") + 12) != 0; }
  // The hmtx advance of a glyph.
  int Advance(int glyph) const {
    const int metrics = NumberOfHMetrics();
    return U16(tables_.at("hmtx") + 4 * static_cast<std::size_t>(glyph < metrics ? glyph : metrics - 1));
  }

 private:
  int U16(std::size_t at) const { return (bytes_.at(at) << 8) | bytes_.at(at + 1); }
  std::uint32_t U32(std::size_t at) const {
    return (static_cast<std::uint32_t>(U16(at)) << 16) | static_cast<std::uint32_t>(U16(at + 2));
  }
  std::vector<std::uint8_t> bytes_;
  std::map<std::string, std::size_t> tables_;
};

// Rounds a value in font units at a size to the nearest pixel, halves away from zero.
inline int Px(long long value, int ppem, int units_per_em) {
  const double exact = static_cast<double>(value) * ppem / units_per_em;
  return static_cast<int>(exact < 0 ? -static_cast<long long>(-exact + 0.5) : static_cast<long long>(exact + 0.5));
}

}  // namespace font_test
