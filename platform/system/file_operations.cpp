/*
 * Carries out Windows-style operations on whole files and folders with POSIX calls. A Windows name
 * is first resolved to a host path, and where the kind of entry matters it is examined with lstat
 * or stat before anything changes, so that a refusal can carry a fitting Windows error. A move
 * tries an exclusive rename, then a rename over a placeholder, and between file systems a copy
 * followed by deletion. A copy instead runs through the handle functions of file_api.h and their
 * sharing check.
 */
#include "platform/system/file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/file_api.h"
#include "platform/system/host_files.h"
#include "platform/system/path_map.h"

namespace win {
namespace {

using platform::files::ResolveExisting;
using platform::files::ResolveForCreate;

std::atomic<bool> g_force_rename_fallback{false};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL FailErrno(int error) { return Fail(ErrorFromErrno(error)); }

// Both tests are needed: access succeeds for root even when the owner's write bit is off, while
// the bit alone says nothing about another user's file or a read-only mount.
bool IsReadOnly(const std::string& host, const struct stat& info) {
  return (info.st_mode & S_IWUSR) == 0 || access(host.c_str(), W_OK) != 0;
}

// Renames without ever replacing the target where the file system cannot do that in one step:
// a placeholder is made exclusively under the new name and the entry renamed over it, which
// replaces only the placeholder.
int RenameOverPlaceholder(const std::string& from, const std::string& to, bool folder) {
  // The placeholder must be of the source's kind, since rename puts a folder only over an empty
  // folder and a file only over something that is not a folder.
  if (folder) {
    if (mkdir(to.c_str(), 0700) != 0) return errno;
  } else {
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    close(fd);
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    // errno is saved before the clean-up can overwrite it. Removing the placeholder also frees the
    // name: after EXDEV, MoveAcrossFileSystems has to create that name itself.
    const int error = errno;
    if (folder) {
      rmdir(to.c_str());
    } else {
      unlink(to.c_str());
    }
    return error;
  }
  return 0;
}

// 0 or the errno of the rename.
int RenameNoReplace(const std::string& from, const std::string& to, bool folder) {
  if (!g_force_rename_fallback.load()) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // These three can mean that exclusive renames are not supported; others, such as EEXIST or
    // EXDEV, are final. EINVAL also comes from moving a folder into itself, and then the plain
    // rename of the fallback fails with EINVAL again and the placeholder is removed.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  }
  return RenameOverPlaceholder(from, to, folder);
}

// Writes all of n bytes to a descriptor; 0 or errno.
int WriteAll(int fd, const char* bytes, std::size_t n) {
  // One write may take only a part: if 100000 of 131072 bytes go out, 31072 remain for the next
  // round.
  while (n > 0) {
    const ssize_t put = write(fd, bytes, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that accepts nothing would repeat forever, so it counts as a full disk.
    if (put == 0) return ENOSPC;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

// A file moved to another file system: a new copy under the new name (never replacing one),
// then the original goes. When the original cannot be deleted the copy is taken back.
int MoveAcrossFileSystems(const std::string& from, const std::string& to, const struct stat& info) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return errno;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  std::vector<char> block(128 * 1024);
  int error = 0;
  for (;;) {
    const ssize_t got = read(in, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    if ((error = WriteAll(out, block.data(), static_cast<std::size_t>(got))) != 0) break;
  }
  // The umask may have taken bits away at creation: 0664 under umask 022 starts as 0644. From here
  // on each step needs error to be 0, and the first failure is the one reported.
  if (error == 0 && fchmod(out, info.st_mode & 07777) != 0) error = errno;
  // The data must reach the disk before the original is deleted, or a crash could lose both.
  if (error == 0 && fsync(out) != 0) error = errno;
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  if (error == 0 && unlink(from.c_str()) != 0) error = errno;
  // Reached after any failure since the copy was created, a failed unlink of the original
  // included, so the new name is taken away again.
  if (error != 0) unlink(to.c_str());
  return error;
}

}  // namespace

BOOL DeleteFile(const char* file_name) {
  std::string host;
  if (DWORD error = ResolveExisting(file_name, host); error != 0) return Fail(error);
  struct stat info {};
  if (lstat(host.c_str(), &info) != 0) return FailErrno(errno);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // unlink asks for write permission on the folder, not on the file, so a read-only file has to be
  // refused here. Links are exempt because access would judge their target.
  if (!S_ISLNK(info.st_mode) && IsReadOnly(host, info)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(host.c_str()) != 0) return FailErrno(errno);
  return TRUE;
}

BOOL RemoveDirectory(const char* path_name) {
  std::string host;
  if (DWORD error = ResolveExisting(path_name, host); error != 0) return Fail(error);
  struct stat info {};
  if (lstat(host.c_str(), &info) != 0) return FailErrno(errno);
  if (!S_ISDIR(info.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(host.c_str()) != 0) {
    const int error = errno;
    return Fail(error == EEXIST || error == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(error));
  }
  return TRUE;
}

BOOL CreateDirectory(const char* path_name, SECURITY_ATTRIBUTES* /*security*/) {
  std::string host;
  bool exists = false;
  if (DWORD error = ResolveForCreate(path_name, host, exists); error != 0) return Fail(error);
  if (exists) return Fail(ERROR_ALREADY_EXISTS);
  if (mkdir(host.c_str(), 0777) != 0) {
    const int error = errno;
    // EEXIST means that the name appeared after the lookup above.
    return Fail(error == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(error));
  }
  return TRUE;
}

BOOL MoveFile(const char* existing_file_name, const char* new_file_name) {
  std::string from;
  if (DWORD error = ResolveExisting(existing_file_name, from); error != 0) return Fail(error);
  std::string to;
  bool target_exists = false;
  if (DWORD error = ResolveForCreate(new_file_name, to, target_exists); error != 0) return Fail(error);
  struct stat info {};
  if (lstat(from.c_str(), &info) != 0) return FailErrno(errno);
  const bool folder = S_ISDIR(info.st_mode);

  if (target_exists) {
    struct stat target {};
    if (lstat(to.c_str(), &target) != 0) return FailErrno(errno);
    // A different device or inode is another entry, which a move must not replace. Equal ones mean
    // the source itself or a hard link to it.
    if (target.st_dev != info.st_dev || target.st_ino != info.st_ino) return Fail(ERROR_ALREADY_EXISTS);
    // The same entry under another spelling: only its letter case changes.
    const std::string spelling = platform::files::LastComponent(new_file_name);
    std::string respelled = platform::files::HostFolderOf(to);
    if (respelled.back() != '/') respelled += '/';
    respelled += spelling;
    // Nothing would change, and an exclusive rename of a path onto itself fails with EEXIST.
    if (spelling.empty() || respelled == from) return TRUE;
    to = respelled;
  }

  int error = RenameNoReplace(from, to, folder);
  if (error == EXDEV) {
    if (folder || S_ISLNK(info.st_mode)) return Fail(ERROR_NOT_SAME_DEVICE);
    error = MoveAcrossFileSystems(from, to, info);
  }
  // Reached when a target appeared after the lookup, or when the new name is a separate hard link
  // to the source.
  if (error == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (error != 0) return FailErrno(error);
  return TRUE;
}

BOOL CopyFile(const char* existing_file_name, const char* new_file_name, BOOL fail_if_exists) {
  std::string from;
  if (DWORD error = ResolveExisting(existing_file_name, from); error != 0) return Fail(error);
  struct stat info {};
  if (stat(from.c_str(), &info) != 0) return FailErrno(errno);
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);

  // Both ends go through the file interface, whose sharing check refuses to open the source for
  // writing while it is open for reading, whatever name leads to it, before anything is truncated.
  HANDLE source = CreateFile(existing_file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE target = CreateFile(new_file_name, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(source);
    return Fail(error);
  }
  std::vector<char> block(128 * 1024);
  DWORD error = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      error = GetLastError();
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(target, block.data(), got, &put, nullptr)) {
      error = GetLastError();
      break;
    }
  }
  CloseHandle(source);
  CloseHandle(target);
  if (error != 0) return Fail(error);
  std::string to;
  // CreateFile makes a new target with 0666 less the umask, so a 0755 source needs its bits set
  // here. Doing it after the writing lets a read-only source yield a read-only copy.
  if (ResolveExisting(new_file_name, to) == 0 && chmod(to.c_str(), info.st_mode & 07777) != 0) {
    return FailErrno(errno);
  }
  return TRUE;
}

DWORD GetFileAttributes(const char* file_name) {
  std::string host;
  // Fail does not serve here: its FALSE would read as attributes of 0, not as a failure.
  if (DWORD error = ResolveExisting(file_name, host); error != 0) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat link_info {};
  if (lstat(host.c_str(), &link_info) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info = link_info;
  // A dangling link has no target to describe, so the link's own record is used for both.
  if (S_ISLNK(link_info.st_mode) && stat(host.c_str(), &info) != 0) info = link_info;
  const std::string name = host.substr(host.rfind('/') + 1);
  const DWORD attributes = platform::files::AttributesOf(host, name, link_info, info);
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributes(const char* file_name, DWORD attributes) {
  std::string host;
  if (DWORD error = ResolveExisting(file_name, host); error != 0) return Fail(error);
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return FailErrno(errno);
  if (S_ISDIR(info.st_mode)) return TRUE;
  mode_t mode = info.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // 0664 becomes 0444, and clearing the attribute later gives 0644: only the owner's write bit
    // comes back.
    mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  if (mode != (info.st_mode & 07777) && chmod(host.c_str(), mode) != 0) return FailErrno(errno);
  return TRUE;
}

BOOL SetCurrentDirectory(const char* path_name) {
  std::string host;
  if (DWORD error = ResolveExisting(path_name, host); error != 0) return Fail(error);
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return FailErrno(errno);
  if (!S_ISDIR(info.st_mode)) return Fail(ERROR_DIRECTORY);
  if (chdir(host.c_str()) != 0) return FailErrno(errno);
  return TRUE;
}

DWORD GetShortPathName(const char* long_path, char* short_path, DWORD buffer_length) {
  std::string host;
  if (DWORD error = ResolveExisting(long_path, host); error != 0) {
    SetLastError(error);
    return 0;
  }
  const std::size_t length = std::strlen(long_path);
  // C:\a.txt has 8 characters: a buffer of 9 receives it and the answer is 8, while a buffer of 8
  // stays untouched and the answer is 9.
  if (short_path == nullptr || length + 1 > buffer_length) return static_cast<DWORD>(length + 1);
  // memmove allows the caller to pass the same buffer for both names.
  std::memmove(short_path, long_path, length + 1);
  return static_cast<DWORD>(length);
}

}  // namespace win

namespace platform::files {
void ForceRenameFallbackForTesting(bool on) { win::g_force_rename_fallback.store(on); }
}  // namespace platform::files
