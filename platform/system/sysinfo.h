// What the machine tells about itself: the version record, the computer and user names, the
// Windows and system folders, the local time, the environment, the caption style, the computer's
// address and the request to end the session.
#pragma once

#include <functional>
#include <string>

#include "platform/base/win_types.h"

namespace win {

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// The same version as GetVersion: NT 5.1, build 2600. FALSE when the record's size is not set.
BOOL GetVersionEx(OSVERSIONINFO* info);

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
// The host name up to its first '.', at most 15 characters, in upper case. *size holds the buffer's
// size on the way in and the length without the NUL on the way out; FALSE with ERROR_BUFFER_OVERFLOW
// (and the size needed in *size) when it does not fit.
BOOL GetComputerName(char* buffer, DWORD* size);
// The name of the user the process runs as. *size: the buffer's size in, the length with the NUL
// out; FALSE with ERROR_INSUFFICIENT_BUFFER when it does not fit.
BOOL GetUserName(char* buffer, DWORD* size);
// The "system32" folder inside the Windows folder (GetWindowsDirectory), without a final '\'.
UINT GetSystemDirectory(char* buffer, UINT size);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* now);

// %NAME% replaced by the variable's value; an unknown name and a lone '%' stay as they are; the
// result is cut at 32 KiB. Answers the size of the result with its NUL (the size needed when the
// buffer is too small, which then holds nothing).
DWORD ExpandEnvironmentStrings(const char* source, char* destination, DWORD size);
// The value's length without the NUL, the size needed with the NUL when the buffer is too small, or
// 0 with ERROR_ENVVAR_NOT_FOUND for a variable that is not set.
DWORD GetEnvironmentVariable(const char* name, char* buffer, DWORD size);

inline constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
// SPI_GETGRADIENTCAPTIONS writes a BOOL: the window layer draws plain captions, so FALSE. Any other
// action fails.
BOOL SystemParametersInfo(UINT action, UINT ui_param, void* pv_param, UINT win_ini);

inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;
inline constexpr UINT EWX_POWEROFF = 8;
// Records the request and says on standard error that it was ignored, unless the setting
// MARQUEE_ALLOW_SHUTDOWN=1 is in the environment: then the machine is powered off, rebooted, or
// the session ended through systemctl or loginctl. TRUE when the request was taken.
BOOL ExitWindowsEx(UINT flags, DWORD reason);

}  // namespace win

namespace platform {

// The host name as gethostname gives it; false when there is none.
bool LocalHostName(std::string& name);

// Looks a host name up for its first IPv4 address in dotted form; false when there is none.
using HostAddressResolver = std::function<bool(const std::string& host, std::string& dotted)>;
// Replaces the look-up (tests: nothing leaves the machine); an empty function puts getaddrinfo back.
void SetHostAddressResolver(HostAddressResolver resolver);
// The first IPv4 address of the computer's own host name; false when a step fails.
bool ComputerAddress(std::string& dotted);

// The flags of the last ExitWindowsEx since the process started, -1 when there was none.
int LastExitWindowsRequest();

}  // namespace platform
