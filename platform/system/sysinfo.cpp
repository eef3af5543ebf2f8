/*
 * Answers Windows questions about the machine, the user, the clock and the environment from their
 * POSIX counterparts. Most calls build the full answer in a local string first and copy it out
 * only when the caller's buffer has room, otherwise reporting the size needed. Two pieces of state
 * are shared across threads: the replaceable host look-up, guarded by a lock, and the last exit
 * request, an atomic. Requests to end the session are recorded first and acted on only when the
 * environment allows it.
 */
#include "platform/system/sysinfo.h"

#include <netdb.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/os_version.h"
#include "platform/system/private_folders.h"

extern char** environ;

namespace {

constexpr std::size_t kLongestExpansion = 32 * 1024;  // with the NUL

// Changes ASCII letters only, so the result does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Allocated once and never deleted, so the lock stays usable while static objects are destroyed at
// exit.
std::mutex& ResolverLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

platform::HostAddressResolver& Resolver() {
  static auto* resolver = new platform::HostAddressResolver;
  return *resolver;
}

bool ResolveWithGetaddrinfo(const std::string& host, std::string& dotted) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return false;
  bool found = false;
  // The loop ends through found instead of returning, so that the list is freed on the way out.
  for (addrinfo* a = list; a != nullptr && !found; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
      dotted = text;
      found = true;
    }
  }
  freeaddrinfo(list);
  return found;
}

// -1 marks "no request yet", because 0 is already a real request: EWX_LOGOFF.
std::atomic<int> g_last_exit_request{-1};

// Starts the command and waits for it; true when it ran and exited with 0.
bool RunAndWait(const std::vector<const char*>& argv) {
  pid_t pid = 0;
  // argv must end with a null pointer, which posix_spawnp uses to find the end of the arguments.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal that interrupts the wait is no failure; giving up here would leave the child
    // unreaped.
    if (errno != EINTR) return false;
  }
  // A child killed by a signal has no exit code, so it counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace win {

BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD version = GetVersion();
  // Unpacks major from the lowest byte, minor from the next and the build from the upper half
  // without its top bit: 0x0A280105 gives 5, 1 and 2600.
  info->dwMajorVersion = version & 0xFF;
  info->dwMinorVersion = (version >> 8) & 0xFF;
  info->dwBuildNumber = (version >> 16) & 0x7FFF;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

BOOL GetComputerName(char* buffer, DWORD* size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  if (!platform::LocalHostName(host)) host = "LOCALHOST";
  // The domain goes before the length cut: "media-player-0001.lan" becomes "media-player-0001" and
  // then "MEDIA-PLAYER-00". Without a dot, find gives npos and substr keeps the whole name.
  host = host.substr(0, host.find('.'));
  if (host.size() > MAX_COMPUTERNAME_LENGTH) host.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : host) c = Upper(c);
  // The size reported here counts the NUL, while the one on success does not.
  if (buffer == nullptr || *size < host.size() + 1) {
    *size = static_cast<DWORD>(host.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, host.c_str(), host.size() + 1);
  *size = static_cast<DWORD>(host.size());
  return TRUE;
}

BOOL GetUserName(char* buffer, DWORD* size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd record{};
  passwd* found = nullptr;
  int error = 0;
  // ERANGE means the scratch space was too small for the record, so it doubles and tries again.
  // From 4096 bytes that is at most eight doublings, to 1 MiB; if it still does not fit, the error
  // is reported below.
  while ((error = getpwuid_r(getuid(), &record, scratch.data(), scratch.size(), &found)) == ERANGE &&
         scratch.size() < (1u << 20))
    scratch.resize(scratch.size() * 2);
  std::string name;
  if (error == 0 && found != nullptr && found->pw_name != nullptr) name = found->pw_name;
  if (name.empty()) {
    // getpwuid_r returns 0 with a null result for a user without an entry, so that case needs an
    // error code of its own.
    SetLastErrorFromErrno(error != 0 ? error : ENOENT);
    return FALSE;
  }
  if (buffer == nullptr || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

UINT GetSystemDirectory(char* buffer, UINT size) {
  char windows[260];
  const UINT length = GetWindowsDirectory(windows, sizeof windows);
  // A length that reaches the buffer size is the size needed, not text that was written, so the
  // buffer must not be read.
  if (length == 0 || length >= sizeof windows) return 0;
  const std::string path = std::string(windows, length) + "\\system32";
  // Counts the NUL here but not on success: for "C:\WINDOWS" the answer is 20 when the buffer is
  // too small and 19 when the path was copied.
  if (buffer == nullptr || size < path.size() + 1) return static_cast<UINT>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<UINT>(path.size());
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1; both count
  // weekdays from Sunday as 0.
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD ExpandEnvironmentStrings(const char* source, char* destination, DWORD size) {
  std::string out;
  if (source != nullptr) {
    const char* p = source;
    // The limit is tested before each step, so one long value can still overshoot it; the cut
    // after the loop trims that.
    while (*p != '\0' && out.size() < kLongestExpansion - 1) {
      const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
      // An empty name is no name: in "%%HOME%" the first '%' is copied alone and the second then
      // opens HOME.
      if (close != nullptr && close > p + 1) {
        const std::string name(p + 1, close);
        if (const char* value = std::getenv(name.c_str())) {
          // The value goes to the output and is not scanned again, so a '%' inside it expands
          // nothing.
          out += value;
          p = close + 1;
          continue;
        }
        // An unknown name stays as it is, both '%' included.
        out.append(p, close + 1);
        p = close + 1;
        continue;
      }
      out += *p++;
    }
    if (out.size() > kLongestExpansion - 1) out.resize(kLongestExpansion - 1);
  }
  const DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (destination != nullptr && size >= needed) std::memcpy(destination, out.c_str(), needed);
  return needed;
}

DWORD GetEnvironmentVariable(const char* name, char* buffer, DWORD size) {
  const char* value = name != nullptr && *name != '\0' ? std::getenv(name) : nullptr;
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(value);
  // For the value "abc", a size of 3 answers 4 and copies nothing; a size of 4 answers 3.
  if (buffer == nullptr || size < length + 1) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, value, length + 1);
  return static_cast<DWORD>(length);
}

BOOL SystemParametersInfo(UINT action, UINT, void* pv_param, UINT) {
  if (action != SPI_GETGRADIENTCAPTIONS || pv_param == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<BOOL*>(pv_param) = FALSE;
  return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD) {
  // Stored before the permission check, so LastExitWindowsRequest also reports requests that were
  // ignored.
  g_last_exit_request = static_cast<int>(flags);
  const char* allow = std::getenv("MARQUEE_ALLOW_SHUTDOWN");
  if (allow == nullptr || std::strcmp(allow, "1") != 0) {
    std::fprintf(stderr, "marquee: ExitWindowsEx(%u) ignored\n", flags);
    // An ignored request still reports success, so the caller carries on as if it had been taken.
    return TRUE;
  }
  std::vector<const char*> argv;
  // Power-off is tested first and wins over a reboot: flags 3 (shutdown and reboot) power the
  // machine off. EWX_LOGOFF is 0 and can match no bit, so it is what remains for the last branch.
  if (flags & EWX_POWEROFF || flags & EWX_SHUTDOWN) {
    argv = {"systemctl", "poweroff", nullptr};
  } else if (flags & EWX_REBOOT) {
    argv = {"systemctl", "reboot", nullptr};
  } else {
    const char* session = std::getenv("XDG_SESSION_ID");
    if (session == nullptr || *session == '\0') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    argv = {"loginctl", "terminate-session", session, nullptr};
  }
  if (!RunAndWait(argv)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win

namespace platform {

bool LocalHostName(std::string& name) {
  // The zeroed buffer is offered one byte short, so the name stays terminated even if gethostname
  // cuts it.
  char buffer[260] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return false;
  name = buffer;
  return true;
}

void SetHostAddressResolver(HostAddressResolver resolver) {
  std::lock_guard<std::mutex> guard(ResolverLock());
  Resolver() = std::move(resolver);
}

bool ComputerAddress(std::string& dotted) {
  std::string host;
  if (!LocalHostName(host)) return false;
  HostAddressResolver resolver;
  {
    std::lock_guard<std::mutex> guard(ResolverLock());
    // Copied under the lock but called after it is released: a slow look-up then blocks no one,
    // and a resolver may itself call SetHostAddressResolver without deadlock.
    resolver = Resolver();
  }
  return resolver ? resolver(host, dotted) : ResolveWithGetaddrinfo(host, dotted);
}

int LastExitWindowsRequest() { return g_last_exit_request; }

}  // namespace platform
