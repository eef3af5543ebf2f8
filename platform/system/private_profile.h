// Private profiles (INI files) by Windows name. A name without a folder names a file in the
// Windows folder (GetWindowsDirectory). Every read goes to the file; a file above 16 MiB reads
// as empty and is never rewritten. Every write is one transaction: the file is opened (made
// empty when missing, in an existing folder), locked, read, changed, and replaced whole
// (platform/system/durable_file.h), so that a crash leaves the old file or the new one and two
// writers never lose each other's keys. The file keeps its mode; a name that is a symbolic link
// is written at the link's target. The text rules are those of profile_text.h.
#pragma once

#include "platform/base/win_types.h"

namespace win {

// The value of the key (the default when the file, the section or the key is missing, "" for a
// null default), cut to size - 1 characters and NUL-terminated; answers the characters copied.
// A null section or key reads nothing (0).
DWORD GetPrivateProfileString(const char* app_name, const char* key_name, const char* default_value,
                              char* returned_string, DWORD size, const char* file_name);

// Sets a key; a null value deletes the key, a null key the whole section. Names and values
// that hold a line end, a section name with ']', or a key that holds '=' or starts with '[' or
// ';' fail with ERROR_INVALID_PARAMETER: they would not read back.
BOOL WritePrivateProfileString(const char* app_name, const char* key_name, const char* value,
                               const char* file_name);

// GetPrivateProfileString of "win.ini" in the Windows folder.
DWORD GetProfileString(const char* app_name, const char* key_name, const char* default_value,
                       char* returned_string, DWORD size);

}  // namespace win
