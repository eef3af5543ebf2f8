// The player's own folders on the host: the private temporary folder of the user
// ($TMPDIR/marquee-<uid>, else /tmp/marquee-<uid>; mode 0700, owned by the user) and the
// configuration folder ($XDG_CONFIG_HOME/marquee, else ~/.config/marquee; mode 0700), which
// holds the registry store and the stand-in Windows folder "windows". Each is made on first use;
// a folder of that name that is not a private folder of the user is never used.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace win {

// The temporary folder's Windows path with its final '\'. Answers the length without the NUL,
// or the size needed (NUL included) when the buffer is too small; 0 with the last error set
// when the folder cannot be had.
DWORD GetTempPath(DWORD buffer_length, char* buffer);

// The Windows folder (the "windows" folder of the configuration folder) without a final '\';
// the same answers as GetTempPath.
UINT GetWindowsDirectory(char* buffer, UINT size);

}  // namespace win

namespace platform::files {

// The host paths of the folders, made when missing; 0 or the Windows error code.
win::DWORD PrivateTempFolder(std::string& host);
win::DWORD ConfigurationFolder(std::string& host);
win::DWORD WindowsFolder(std::string& host);

}  // namespace platform::files
