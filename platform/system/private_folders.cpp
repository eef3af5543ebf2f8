/*
 * Finds or makes the user's private folders and hands them out as host paths or, through
 * GetTempPath and GetWindowsDirectory, as Windows paths. The temporary folder falls back to a
 * random name when the usual one cannot be used. The Windows folder is built inside the
 * configuration folder, so asking for it makes both. Host paths are turned into Windows form by
 * WindowsPathOf, and CopyAnswer gives both Windows calls the same rules for errors and buffer
 * sizes.
 */
#include "platform/system/private_folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/path_map.h"

namespace platform::files {
namespace {

// Serializes the making of folders and guards the remembered fallback of PrivateTempFolder.
std::mutex g_lock;

bool IsAbsoluteFolder(const char* text) { return text != nullptr && text[0] == '/'; }

// Whether the entry is a folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a link fails the folder test even when it points to a
  // private folder. The mask 077 demands that group and others have no permission bit at all.
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

// Makes a folder with mode 0700, or takes an existing one that is this user's own folder (its
// mode narrowed to 0700). 0 or the Windows error code.
win::DWORD MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) {
    chmod(path.c_str(), 0700);  // whatever the umask left
    return 0;
  }
  if (errno != EEXIST) return win::ErrorFromErrno(errno);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return win::ErrorFromErrno(errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return win::ERROR_ACCESS_DENIED;
  // The comparison covers the set-id and sticky bits too, so a folder of mode 01700 is also
  // brought to 0700.
  if ((info.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) return win::ErrorFromErrno(errno);
  return 0;
}

// Makes every missing folder of an absolute path, the new ones with mode 0700.
win::DWORD MakeFoldersAbove(const std::string& path) {
  // Stops before the last component, which is left to the caller: "/a/b/marquee" makes "/a" and
  // "/a/b". Folders that already exist keep their mode.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return win::ErrorFromErrno(errno);
  }
  return 0;
}

// HOME counts only when it is absolute; otherwise the password database is asked. Empty when
// neither gives an absolute folder.
std::string HomeFolder() {
  if (const char* home = getenv("HOME"); IsAbsoluteFolder(home)) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwuid_r answers 0 with a null `found` when the user has no entry, so both have to be
  // checked.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      IsAbsoluteFolder(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

win::DWORD WindowsPathOf(const std::string& host, bool trailing_separator, std::string& windows) {
  std::optional<std::string> mapped = win::paths::HostToWindows(host);
  if (!mapped) return win::ERROR_PATH_NOT_FOUND;
  windows = std::move(*mapped);
  // A drive root such as "C:\" already ends in the separator and must not get a second one.
  if (trailing_separator && windows.back() != '\\') windows += '\\';
  return 0;
}

// For a text of 20 characters, a size of 20 copies nothing and answers 21, while a size of 21
// copies the text with its NUL and answers 20. A result above or equal to the given size therefore
// means that nothing was copied.
win::DWORD CopyAnswer(win::DWORD error, const std::string& text, win::DWORD size, char* buffer) {
  if (error != 0) {
    win::SetLastError(error);
    return 0;
  }
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<win::DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<win::DWORD>(text.size());
}

}  // namespace

win::DWORD PrivateTempFolder(std::string& host) {
  const char* base_text = getenv("TMPDIR");
  std::string base = IsAbsoluteFolder(base_text) ? base_text : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // With the root as base the name becomes "/marquee-1000" for user 1000, not "//marquee-1000".
  if (base == "/") base.clear();
  const std::string wanted = base + "/marquee-" + std::to_string(geteuid());

  std::lock_guard lock(g_lock);
  // A fallback made for this process when the shared name was taken by someone else.
  static std::string fallback_base;
  static std::string fallback;
  // The entry is looked at again after it was made or narrowed, and only a folder that passes both
  // steps is handed out.
  if (MakePrivateFolder(wanted) == 0 && IsPrivateFolder(wanted)) {
    host = wanted;
    return 0;
  }
  // The fallback is reused only while the base is the same and the folder still passes the test,
  // so a changed TMPDIR or a removed folder leads to a new one.
  if (fallback_base == base && IsPrivateFolder(fallback)) {
    host = fallback;
    return 0;
  }
  std::string pattern = wanted + "-XXXXXX";
  // mkdtemp writes the chosen characters over the six X's, so it needs a writable copy that ends
  // in NUL. It makes the folder with mode 0700.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return win::ErrorFromErrno(errno);
  fallback_base = base;
  fallback = name.data();
  host = fallback;
  return 0;
}

// A relative XDG_CONFIG_HOME is ignored like a missing one. `host` is set only on success.
win::DWORD ConfigurationFolder(std::string& host) {
  std::string base;
  if (const char* config = getenv("XDG_CONFIG_HOME"); IsAbsoluteFolder(config)) {
    base = config;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return win::ERROR_PATH_NOT_FOUND;
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = (base == "/" ? std::string() : base) + "/marquee";
  std::lock_guard lock(g_lock);
  // The parents must come first, because mkdir makes a single level.
  if (win::DWORD error = MakeFoldersAbove(folder); error != 0) return error;
  if (win::DWORD error = MakePrivateFolder(folder); error != 0) return error;
  host = folder;
  return 0;
}

// Takes no lock of its own: ConfigurationFolder locks g_lock, and holding it across that call
// would deadlock.
win::DWORD WindowsFolder(std::string& host) {
  std::string config;
  if (win::DWORD error = ConfigurationFolder(config); error != 0) return error;
  const std::string folder = config + "/windows";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return win::ErrorFromErrno(errno);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return win::ErrorFromErrno(errno);
  // A link named "windows" is refused as well, since lstat does not follow it. Unlike the
  // configuration folder, an existing folder keeps its mode.
  if (!S_ISDIR(info.st_mode)) return win::ERROR_PATH_NOT_FOUND;
  host = folder;
  return 0;
}

}  // namespace platform::files

namespace win {

DWORD GetTempPath(DWORD buffer_length, char* buffer) {
  std::string host;
  std::string windows;
  DWORD error = platform::files::PrivateTempFolder(host);
  if (error == 0) error = platform::files::WindowsPathOf(host, true, windows);
  return platform::files::CopyAnswer(error, windows, buffer_length, buffer);
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
  std::string host;
  std::string windows;
  DWORD error = platform::files::WindowsFolder(host);
  if (error == 0) error = platform::files::WindowsPathOf(host, false, windows);
  return platform::files::CopyAnswer(error, windows, size, buffer);
}

}  // namespace win
