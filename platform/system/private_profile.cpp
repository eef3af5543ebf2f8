/*
 * Reads and writes single values of INI files. Both directions first turn the Windows name into a
 * host path with ProfileHostPath. A read then loads the whole file without a lock and lets
 * GetValue pick the value, falling back to the default on any failure. A write checks that the
 * names can be stored, locks the file, edits its text in memory through Apply and replaces the
 * file only when the text changed.
 */
#include "platform/system/private_profile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/durable_file.h"
#include "platform/system/path_map.h"
#include "platform/system/private_folders.h"
#include "platform/system/profile_text.h"

namespace win {
namespace {

// 16 * 1048576 = 16777216 bytes. Beyond it a read sees an empty text, while a write fails with
// ERROR_FILE_TOO_LARGE and does not replace the file with a cut one.
constexpr std::size_t kLargestProfile = 16u << 20;

// The host path of a profile name: a bare name lives in the Windows folder; a link is followed
// to its target. 0 or the error.
DWORD ProfileHostPath(const char* file_name, std::string& host, bool& exists) {
  if (file_name == nullptr || file_name[0] == '\0') return ERROR_INVALID_PARAMETER;
  const std::string_view name(file_name);
  // "app.ini" is bare, while ".\app.ini" and "C:app.ini" are not and are resolved as they stand.
  const bool bare = name.find_first_of("\\/:") == std::string_view::npos;
  std::string windows_name(name);
  if (bare) {
    std::string folder;
    if (DWORD error = platform::files::WindowsFolder(folder); error != 0) return error;
    std::optional<std::string> mapped = paths::HostToWindows(folder);
    if (!mapped) return ERROR_PATH_NOT_FOUND;
    // Under the default drive map and with the folder /root/.config/marquee/windows, "app.ini"
    // becomes "C:\root\.config\marquee\windows\app.ini".
    windows_name = *mapped + "\\" + windows_name;
  }
  paths::HostPath where;
  if (DWORD error = paths::ResolveToHost(windows_name, where); error != 0) return error;
  // Only the file itself may be missing; folders are not made for it.
  if (!where.parent_exists) return ERROR_PATH_NOT_FOUND;
  host = std::move(where.path);
  exists = where.exists;
  if (exists) {
    // A write replaces the file under this path, so without the target's own path the link would
    // be replaced and its target left unchanged. If realpath fails, the resolved path stays in
    // use. The string it returns is allocated with malloc and is freed here.
    if (char* target = realpath(host.c_str(), nullptr)) {
      host = target;
      free(target);
    }
  }
  return 0;
}

// The text of the file: empty when it is missing or too large.
std::string ReadProfile(const std::string& host) {
  std::string text;
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  if (platform::files::ReadWholeFile(fd, kLargestProfile, text) != 0) text.clear();
  close(fd);
  return text;
}

bool HasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// `section` must not be null. Deletions pass the same test as new values.
bool IsWritable(const char* section, const char* key, const char* value) {
  if (HasLineEnd(section) || std::string_view(section).find(']') != std::string_view::npos) return false;
  if (key != nullptr) {
    const std::string_view k(key);
    const std::size_t first = k.find_first_not_of(" \t");
    // The first character that is no blank decides, so "  ;x" is refused like ";x". The npos test
    // has to stand before k[first], which would otherwise read out of range for an empty or blank
    // key.
    if (HasLineEnd(k) || k.find('=') != std::string_view::npos || first == std::string_view::npos ||
        k[first] == '[' || k[first] == ';') {
      return false;
    }
  }
  return value == nullptr || !HasLineEnd(value);
}

// The changed text, or nothing when the change leaves the text as it is.
std::optional<std::string> Apply(const std::string& text, const char* section, const char* key, const char* value) {
  // The null key is tested first, so with both key and value null the whole section goes.
  if (key == nullptr) return platform::profile::DeleteSection(text, section);
  if (value == nullptr) return platform::profile::DeleteKey(text, section, key);
  return platform::profile::SetValue(text, section, key, value);
}

// One write transaction; 0 or the Windows error code.
DWORD WriteProfile(const std::string& host, bool exists, const char* section, const char* key, const char* value) {
  // A deletion never creates the file: it opens without O_CREAT, and a file that vanished since
  // the name was resolved counts as already done.
  const bool deleting = key == nullptr || value == nullptr;
  if (!exists && deleting) return 0;  // nothing to delete from
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int fd = open(host.c_str(), O_RDWR | O_CLOEXEC | (deleting ? 0 : O_CREAT), 0666);
    if (fd < 0) {
      if (errno == ENOENT && deleting) return 0;
      return ErrorFromErrno(errno);
    }
    // Closing the descriptor at any return gives the lock up.
    struct Closer {
      int fd;
      ~Closer() { close(fd); }
    } closer{fd};
    // A signal can interrupt the wait for the lock, and then the wait simply starts again.
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return ErrorFromErrno(errno);
    }
    struct stat locked {};
    struct stat named {};
    // The lock belongs to the opened file, not to its name. If this writer waits on inode 7 while
    // another puts inode 8 under the name, the lock it then gets guards a file nobody will read
    // again. The comparison of 7 with 8 sends it round, and leaving the loop body closes the old
    // descriptor.
    if (fstat(fd, &locked) != 0) return ErrorFromErrno(errno);
    if (stat(host.c_str(), &named) != 0 || named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
      continue;  // another writer replaced the file meanwhile: lock the new one
    }
    // A read-only file (GetFileAttributes's sense) stays as it is, whoever the user.
    if ((locked.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
    std::string text;
    if (int error = platform::files::ReadWholeFile(fd, kLargestProfile, text); error != 0) {
      return error == EFBIG ? ERROR_FILE_TOO_LARGE : ErrorFromErrno(error);
    }
    std::optional<std::string> changed = Apply(text, section, key, value);
    // Nothing to change is a success, and the file is not rewritten.
    if (!changed || *changed == text) return 0;
    // The lock is still held here and goes only when `closer` is destroyed at the return, so the
    // next writer that gets it finds the name already pointing to the new file.
    if (int error = platform::files::ReplaceFileDurably(host, *changed, locked.st_mode & 07777); error != 0) {
      return ErrorFromErrno(error);
    }
    return 0;
  }
  // Reached only when the file under the name was replaced or gone in each of the 1000 attempts.
  return ERROR_SHARING_VIOLATION;
}

}  // namespace

DWORD GetPrivateProfileString(const char* app_name, const char* key_name, const char* default_value,
                              char* returned_string, DWORD size, const char* file_name) {
  // A size of 0 has to leave here, because size - 1 below would wrap round to the largest DWORD.
  if (returned_string == nullptr || size == 0) return 0;
  returned_string[0] = '\0';
  if (app_name == nullptr || key_name == nullptr) return 0;
  std::string answer = default_value != nullptr ? default_value : "";
  std::string host;
  bool exists = false;
  // An error in the name is not reported; it leads to the default like a missing file.
  if (ProfileHostPath(file_name, host, exists) == 0 && exists) {
    if (std::optional<std::string> value = platform::profile::GetValue(ReadProfile(host), app_name, key_name)) {
      answer = std::move(*value);
    }
  }
  // A size of 5 cuts "window" to the 4 characters "wind" and the NUL.
  const std::size_t n = answer.size() < size - 1 ? answer.size() : size - 1;
  std::memcpy(returned_string, answer.data(), n);
  returned_string[n] = '\0';
  SetLastError(0);
  return static_cast<DWORD>(n);
}

BOOL WritePrivateProfileString(const char* app_name, const char* key_name, const char* value,
                               const char* file_name) {
  // The null test must come first, as IsWritable reads the section name. Refused names fail before
  // any folder or file is touched.
  if (app_name == nullptr || !IsWritable(app_name, key_name, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host;
  bool exists = false;
  DWORD error = ProfileHostPath(file_name, host, exists);
  if (error == 0) error = WriteProfile(host, exists, app_name, key_name, value);
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// "win.ini" has no separator or colon, so ProfileHostPath places it in the Windows folder.
DWORD GetProfileString(const char* app_name, const char* key_name, const char* default_value,
                       char* returned_string, DWORD size) {
  return GetPrivateProfileString(app_name, key_name, default_value, returned_string, size, "win.ini");
}

}  // namespace win
