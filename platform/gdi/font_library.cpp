#include "platform/gdi/font_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform::fonts {

std::mutex& FontEngineMutex() {
  static std::mutex mutex;
  return mutex;
}

FT_Library FreeTypeLibrary() {
  // Made once and kept for the life of the process: faces cached by the text calls live as long.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) return static_cast<FT_Library>(nullptr);
    return made;
  }();
  return library;
}

FcConfig* ProcessFontConfig() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

}  // namespace platform::fonts
