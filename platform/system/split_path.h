// The C run-time's path splitting and building. A drive is any first character followed by ':';
// the folder runs to the last '\' or '/' and keeps it; the extension starts at the last '.' of
// the name and keeps it. Parts longer than their buffers are cut (to _MAX_DRIVE - 1 and so on).
#pragma once

namespace win {

inline constexpr int _MAX_PATH = 260;
inline constexpr int _MAX_DRIVE = 3;
inline constexpr int _MAX_DIR = 256;
inline constexpr int _MAX_FNAME = 256;
inline constexpr int _MAX_EXT = 256;

// Each out buffer may be null; a null path gives four empty parts.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// drive[0] followed by ':', the folder with a '\' supplied when it ends in neither separator,
// the name, and the extension with a '.' supplied; null or empty parts are left out. The result
// is cut to _MAX_PATH - 1 characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

}  // namespace win
