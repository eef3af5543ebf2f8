// The process's font machinery: one FreeType library and the fontconfig configuration, both made
// on first use, and the lock under which every face, size and glyph of the text calls is used
// (FreeType objects are not safe across threads).
#pragma once

#include <mutex>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct _FcConfig FcConfig;

namespace platform::fonts {

// Held around every use of FreeType objects and of the font caches. Taken after the GDI object
// table's lock when both are held.
std::mutex& FontEngineMutex();

// The one FreeType library of the process; null when FreeType cannot start. Lock held.
FT_Library FreeTypeLibrary();

// The process's fontconfig configuration (the system's, or the file FONTCONFIG_FILE names);
// loaded once. Null when fontconfig cannot start. Lock held.
FcConfig* ProcessFontConfig();

}  // namespace platform::fonts
