/*
 * Carries Windows-style file calls over to POSIX descriptors. CreateFile turns a name into an
 * OpenFile, checks its sharing claim against the process's other open files and registers a
 * handle; the handle calls look that object up again and hold a reference while they work.
 * Terminal devices get a SerialLine, which takes over their reads and writes, while other files
 * are served by loops over read and write. Failures go into the last error beside each call's own
 * failure value.
 */
#include "platform/system/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/base/error_text.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/system/path_map.h"
#include "platform/system/serial_port.h"

namespace win {
namespace {

// The open files whose sharing modes new opens are checked against (a leaf lock).
struct OpenFile;
// Guards g_files. A check and the insertion that relies on it must share one hold of this lock.
std::mutex g_files_lock;
// Plain pointers that own nothing. The destructor does not erase its entry, so a listed object has
// to leave through OnCloseHandle before it dies.
std::unordered_set<const OpenFile*> g_files;

// One open file, a kernel object of the process's handle table. The descriptor closes when the
// last user lets go, so that a handle closed on one thread while another reads through it does
// not pull the descriptor away mid-call; its sharing claim ends with the handle.
struct OpenFile : platform::KernelObject {
  // Stays -1 until an open succeeds. As the destructor closes it, CreateFile's early returns need
  // no cleanup of their own.
  int fd = -1;
  DWORD access = 0;
  DWORD share = 0;
  // Device and inode identify the file itself, so two names of one file, such as hard links, meet
  // in the sharing check.
  dev_t device = 0;
  ino_t inode = 0;
  std::unique_ptr<platform::SerialLine> serial;  // set when the file is a port

  ~OpenFile() override {
    // The line was built on this descriptor, so it is released while the descriptor is still open.
    if (serial) serial->Release();
    if (fd >= 0) close(fd);
  }

  BOOL OnCloseHandle() override {
    std::lock_guard lock(g_files_lock);
    g_files.erase(this);
    return TRUE;
  }
};

// Null means that no open file belongs to the handle. Callers keep the returned pointer for the
// whole call, which holds the descriptor open even if another thread closes the handle.
std::shared_ptr<OpenFile> FindFile(HANDLE handle) { return platform::LookupHandleAs<OpenFile>(handle); }

// Whether an open with this access and sharing may join the open handles of the same file:
// each side must share what the other one accesses.
bool SharingAllows(const OpenFile& opening) {
  // The caller must hold g_files_lock. For example, if a reader is open with FILE_SHARE_READ
  // alone, a new open for GENERIC_WRITE fails the second test even when it shares everything
  // itself.
  for (const OpenFile* open : g_files) {
    if (open == &opening) continue;
    if (open->device != opening.device || open->inode != opening.inode) continue;
    if ((opening.access & GENERIC_READ) && !(open->share & FILE_SHARE_READ)) return false;
    if ((opening.access & GENERIC_WRITE) && !(open->share & FILE_SHARE_WRITE)) return false;
    if ((open->access & GENERIC_READ) && !(opening.share & FILE_SHARE_READ)) return false;
    if ((open->access & GENERIC_WRITE) && !(opening.share & FILE_SHARE_WRITE)) return false;
  }
  return true;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

DWORD CopyOut(const std::string& text, DWORD buffer_length, char* buffer) {
  // The two answers never coincide: for C:\a, success gives 4, while a missing or short buffer
  // gives 5, with room for the NUL, and is left untouched.
  if (buffer == nullptr || text.size() + 1 > buffer_length) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Whether the device at host_path, before it is opened, may be opened with this access and
// sharing: a port claimed by this process keeps every other program out, so the check must
// come before the open to answer ERROR_SHARING_VIOLATION.
bool DeviceSharingAllows(const char* host_path, OpenFile& opening) {
  struct stat info {};
  if (stat(host_path, &info) != 0) return true;  // the open reports what is wrong
  opening.device = info.st_dev;
  opening.inode = info.st_ino;
  // The lock is dropped on return, so this is only an early answer; CreateFile repeats the check
  // after the open, in the same hold that records the file.
  std::lock_guard lock(g_files_lock);
  return SharingAllows(opening);
}

// A file that is a terminal device becomes a port: claimed and made raw.
DWORD MakePort(OpenFile& file) {
  file.serial = std::make_unique<platform::SerialLine>(file.fd);
  if (DWORD error = file.serial->Prepare(); error != 0) {
    // Dropping the object after its release keeps the OpenFile destructor from releasing it a
    // second time.
    file.serial->Release();
    file.serial.reset();
    return error;
  }
  return 0;
}

}  // namespace

HANDLE CreateFile(const char* file_name, DWORD desired_access, DWORD share_mode,
                  SECURITY_ATTRIBUTES* /*security*/, DWORD creation_disposition,
                  DWORD flags_and_attributes, HANDLE /*template_file*/) {
  // Only plain read and write bits and three dispositions are supported; anything else is refused
  // instead of ignored. An access of 0 passes.
  if (file_name == nullptr || (desired_access & ~(GENERIC_READ | GENERIC_WRITE)) != 0 ||
      (share_mode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE)) != 0 ||
      (creation_disposition != OPEN_EXISTING && creation_disposition != CREATE_ALWAYS &&
       creation_disposition != CREATE_NEW)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Port names are recognised before path resolution because they lead to a device, not to a place
  // on a mapped drive. A device cannot be created, hence OPEN_EXISTING only.
  const std::optional<std::string> port = platform::SerialDeviceOf(file_name);
  if (port && creation_disposition != OPEN_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  paths::HostPath where;
  if (port) {
    where.path = *port;
    where.parent_exists = true;
  } else if (DWORD error = paths::ResolveToHost(file_name, where); error != 0) {
    return Fail(error);
  }

  // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal of the process;
  // O_CLOEXEC keeps the descriptor out of programs it executes.
  int flags = O_CLOEXEC | O_NOCTTY;
  if ((desired_access & GENERIC_READ) && (desired_access & GENERIC_WRITE)) {
    flags |= O_RDWR;
  } else if (desired_access & GENERIC_WRITE) {
    flags |= O_WRONLY;
  } else {
    // An access of 0 lands here too, as POSIX needs some mode. ReadFile still refuses such a
    // handle because it checks the access recorded in the object.
    flags |= O_RDONLY;
  }

  auto file = std::make_shared<OpenFile>();
  file->access = desired_access;
  file->share = share_mode;
  // Temporary files are for their owner only; other new files get 0666 as narrowed by the umask.
  const mode_t create_mode = (flags_and_attributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0666;
  bool existed = true;
  if (creation_disposition == CREATE_NEW) {
    if (!where.parent_exists) return Fail(ERROR_PATH_NOT_FOUND);
    // A name that exists in another letter case resolves to that entry and fails here as well.
    file->fd = open(where.path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, create_mode);
    if (file->fd < 0) {
      // A symbolic link under this name also counts as an existing file, whichever of the two
      // codes the open reports for it.
      if (errno == EEXIST || errno == ELOOP) return Fail(ERROR_FILE_EXISTS);
      if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
      return Fail(ErrorFromErrno(errno));
    }
    existed = false;
  } else if (creation_disposition == CREATE_ALWAYS) {
    if (!where.parent_exists) return Fail(ERROR_PATH_NOT_FOUND);
    // Exclusive creation first, so that an existing file is told apart and is only truncated
    // once the sharing check has let the open through.
    for (int attempt = 0; attempt < 8 && file->fd < 0; ++attempt) {
      file->fd = open(where.path.c_str(), flags | O_CREAT | O_EXCL, create_mode);
      if (file->fd >= 0) {
        existed = false;
        break;
      }
      if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);  // the folder itself is gone
      if (errno != EEXIST) return Fail(ErrorFromErrno(errno));
      // Another program may delete the file between the two opens. ENOENT here therefore starts
      // over with exclusive creation instead of failing.
      file->fd = open(where.path.c_str(), flags);
      if (file->fd < 0 && errno != ENOENT) return Fail(ErrorFromErrno(errno));
    }
    // Reached when eight rounds found the name taken but nothing to open, as happens with a link
    // whose target is missing.
    if (file->fd < 0) return Fail(ERROR_ACCESS_DENIED);
    // An existing file must be truncated, which needs a writable descriptor. A file just created
    // is already empty, so read access is enough there.
    if (existed && !(desired_access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
  } else {
    // A device opens without waiting for a carrier; a port keeps its descriptor non-blocking,
    // as its reads and writes wait through poll() with their time-outs.
    struct stat target {};
    // stat follows links, so a link to a device counts as one. If it fails, the open below reports
    // the reason.
    const bool device = stat(where.path.c_str(), &target) == 0 && S_ISCHR(target.st_mode);
    if (device && !DeviceSharingAllows(where.path.c_str(), *file)) return Fail(ERROR_SHARING_VIOLATION);
    file->fd = open(where.path.c_str(), device ? flags | O_NONBLOCK : flags);
    if (file->fd < 0) {
      // Saved at once, since later calls may overwrite errno.
      const int error = errno;
      // A port that is present but busy or forbidden is told apart from one that cannot be opened
      // for another reason, which is reported as not found.
      if (port) return Fail(error == EBUSY || error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
      if (error == ENOENT) return Fail(where.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
      return Fail(ErrorFromErrno(error));
    }
    if (device && isatty(file->fd)) {
      if (DWORD error = MakePort(*file); error != 0) return Fail(error);
    } else if (port) {
      return Fail(ERROR_FILE_NOT_FOUND);  // a port name must lead to a terminal device
    } else if (device) {
      // Other character devices go back to blocking mode, because the plain read and write loops
      // would report EAGAIN as a failure.
      fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
    }
  }

  struct stat info {};
  if (fstat(file->fd, &info) != 0) return Fail(ErrorFromErrno(errno));
  // POSIX lets a folder be opened for reading, so it has to be turned away here.
  if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  file->device = info.st_dev;
  file->inode = info.st_ino;

  {
    // Check, truncation and insertion share one hold of the lock. Otherwise two threads could both
    // pass the check, or a file could be emptied by an open that is then refused.
    std::lock_guard lock(g_files_lock);
    if (!SharingAllows(*file)) return Fail(ERROR_SHARING_VIOLATION);
    if (existed && creation_disposition == CREATE_ALWAYS && ftruncate(file->fd, 0) != 0) {
      return Fail(ErrorFromErrno(errno));
    }
    // Listed before the handle exists, so the claim is already in force when a caller first sees
    // the handle.
    g_files.insert(file.get());
  }
  HANDLE handle = platform::RegisterHandle(file);
  // Set on success as well: a valid handle with ERROR_ALREADY_EXISTS tells the caller that
  // CREATE_ALWAYS replaced old content.
  SetLastError(existed && creation_disposition == CREATE_ALWAYS ? ERROR_ALREADY_EXISTS : 0);
  return handle;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytes_to_read, DWORD* bytes_read, OVERLAPPED* overlapped) {
  if (bytes_read != nullptr) *bytes_read = 0;
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Overlapped requests are refused; transfers here are synchronous. A null buffer is allowed only
  // for a count of zero.
  if (overlapped != nullptr || (buffer == nullptr && bytes_to_read > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(file->access & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A port must not enter the loop below, which would go on until the full count arrives; its
  // SerialLine applies the time-outs.
  if (file->serial) return file->serial->Read(buffer, bytes_to_read, bytes_read);
  DWORD total = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // Short reads are joined until the count is reached or the file ends. Asking for 100 bytes with
  // 30 left returns TRUE and 30, and the next call TRUE and 0.
  while (total < bytes_to_read) {
    const ssize_t got = read(file->fd, bytes + total, bytes_to_read - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      // Bytes that arrived before the error have already moved the file position, so their count
      // is reported along with the failure.
      if (bytes_read != nullptr) *bytes_read = total;
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (bytes_read != nullptr) *bytes_read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytes_to_write, DWORD* bytes_written,
               OVERLAPPED* overlapped) {
  if (bytes_written != nullptr) *bytes_written = 0;
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped != nullptr || (buffer == nullptr && bytes_to_write > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(file->access & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (file->serial) return file->serial->Write(buffer, bytes_to_write, bytes_written);
  DWORD total = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // A single write may take only part of the data, so the loop resumes behind the bytes already
  // accepted. On failure, the count tells how much went out.
  while (total < bytes_to_write) {
    const ssize_t put = write(file->fd, bytes + total, bytes_to_write - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      if (bytes_written != nullptr) *bytes_written = total;
      return FALSE;
    }
    // Zero bytes accepted for a non-empty request is treated as a full disk, which also keeps the
    // loop from running forever.
    if (put == 0) {
      SetLastError(ERROR_DISK_FULL);
      if (bytes_written != nullptr) *bytes_written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (bytes_written != nullptr) *bytes_written = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance_to_move, LONG* distance_to_move_high, DWORD move_method) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t distance = distance_to_move;
  if (distance_to_move_high != nullptr) {
    // Joins the halves as unsigned values, so that the sign of the low half cannot spill into the
    // high one. High -1 and low -10 become 0xFFFFFFFFFFFFFFF6, which is -10. Without a high half,
    // the low one is itself a signed distance.
    distance = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distance_to_move_high))
                                          << 32) |
                                         static_cast<std::uint32_t>(distance_to_move));
  }
  // The target is worked out and checked in full before the descriptor moves, so a rejected
  // request leaves the position as it was.
  std::int64_t base = 0;
  if (move_method == FILE_CURRENT) {
    const off_t here = lseek(file->fd, 0, SEEK_CUR);
    if (here < 0) {
      SetLastErrorFromErrno(errno);
      return INVALID_SET_FILE_POINTER;
    }
    base = here;
  } else if (move_method == FILE_END) {
    struct stat info {};
    if (fstat(file->fd, &info) != 0) {
      SetLastErrorFromErrno(errno);
      return INVALID_SET_FILE_POINTER;
    }
    base = info.st_size;
  } else if (move_method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a place for the high half, a position from this value on would be cut short or look
  // like the failure value, so it is refused before the move.
  if (distance_to_move_high == nullptr && target >= static_cast<std::int64_t>(INVALID_SET_FILE_POINTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_to_move_high != nullptr) *distance_to_move_high = static_cast<LONG>(target >> 32);
  // With a high half, a low half equal to INVALID_SET_FILE_POINTER can be a genuine position, as
  // for 0x1FFFFFFFF. The cleared last error lets the caller tell it from a failure.
  SetLastError(0);
  return static_cast<DWORD>(target & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE handle, DWORD* file_size_high) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat info {};
  if (fstat(file->fd, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_FILE_SIZE;
  }
  // A size of 0x140000000 (5 GiB) is returned as 0x40000000 with 1 in the high half. A caller that
  // passes no high pointer gets ERROR_FILE_TOO_LARGE instead of a truncated size.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (file_size_high != nullptr) {
    *file_size_high = static_cast<DWORD>(size >> 32);
  } else if (size >= INVALID_FILE_SIZE) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return INVALID_FILE_SIZE;
  }
  // Cleared because a low half may equal INVALID_FILE_SIZE although the call succeeded.
  SetLastError(0);
  return static_cast<DWORD>(size & 0xFFFFFFFF);
}

DWORD GetFullPathName(const char* file_name, DWORD buffer_length, char* buffer, char** file_part) {
  if (file_part != nullptr) *file_part = nullptr;
  if (file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full;
  if (DWORD error = paths::MakeFullPath(file_name, full); error != 0) {
    SetLastError(error);
    return 0;
  }
  const DWORD answer = CopyOut(full, buffer_length, buffer);
  // The answer equals the length only when the text was copied, so file_part never points into an
  // unfilled buffer. For C:\a\b.txt it points at b.txt; a path that ends in a backslash has no
  // last part and leaves it null.
  if (answer == full.size() && file_part != nullptr && full.back() != '\\') {
    *file_part = buffer + full.rfind('\\') + 1;
  }
  return answer;
}

DWORD GetCurrentDirectory(DWORD buffer_length, char* buffer) {
  std::string current;
  if (DWORD error = paths::CurrentDirectory(current); error != 0) {
    SetLastError(error);
    return 0;
  }
  // Follows the same convention as GetFullPathName: the length when copied, the size with the NUL
  // when the buffer is missing or too short.
  return CopyOut(current, buffer_length, buffer);
}

}  // namespace win

namespace platform {

std::shared_ptr<SerialLine> SerialLineOf(win::HANDLE handle) {
  std::shared_ptr<win::OpenFile> file = win::FindFile(handle);
  if (!file || !file->serial) return nullptr;
  // This pointer leads to the SerialLine but shares ownership of the whole OpenFile, so line and
  // descriptor outlive a CloseHandle for as long as the caller holds it.
  return std::shared_ptr<SerialLine>(file, file->serial.get());
}

}  // namespace platform
