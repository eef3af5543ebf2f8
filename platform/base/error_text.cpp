/*
 * Turns errno values into Windows error codes and those codes into English message texts.
 * ErrorFromErrno chooses a code by a switch, SystemMessageText finds its text by binary search in
 * one constant table, and FormatMessage copies that text into the caller's buffer, reporting
 * failures through SetLastError. The table is constant and the lookups keep no state, so they need
 * no lock.
 */
#include "platform/base/error_text.h"

#include <cerrno>
#include <cstring>

#include "platform/base/last_error.h"

namespace win {
namespace {

// One row of the table below. The texts are string literals, so pointers to them stay valid for
// the whole run, and each ends in a carriage return and line feed that callers receive too.
struct MessageEntry {
  DWORD code;
  const char* text;
};

// Sorted by code.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_INVALID_ACCESS, "The access code is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.\r\n"},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified.\r\n"},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed.\r\n"},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
    {ERROR_BAD_UNIT, "The system cannot find the device specified.\r\n"},
    {ERROR_NOT_READY, "The device is not ready.\r\n"},
    {ERROR_CRC, "Data error (cyclic redundancy check).\r\n"},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, "The network path was not found.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, "The specified path is invalid.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
    {ERROR_DIRECTORY, "The directory name is invalid.\r\n"},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error.\r\n"},
    {ERROR_TOO_MANY_LINKS,
     "An attempt was made to create more links on a file than the file system supports.\r\n"},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system.\r\n"},
};

}  // namespace

// Maps many errno values to fewer codes, so the original errno cannot be recovered from the
// result. Each code returned here has a row in kMessages, which lets FormatMessage word it; a new
// case should keep to that.
DWORD ErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    // Only a path component that is not a directory gives the path error; a missing parent
    // directory arrives as ENOENT and so reads as file not found.
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // The per-process and the system-wide limits on open files both end up here.
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBUSY:
    // EWOULDBLOCK has the same value on Linux, so it is covered here and a label of its own would
    // not compile.
    case EAGAIN: return ERROR_BUSY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EIO: return ERROR_IO_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EMLINK: return ERROR_TOO_MANY_LINKS;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENODEV:
    case ENXIO: return ERROR_BAD_UNIT;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EINTR: return ERROR_OPERATION_ABORTED;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    // On Linux ENOTSUP is the same number, so it needs no case either.
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    // Unlisted values become a general failure rather than success, so an unknown error is still
    // seen as an error.
    default: return ERROR_GEN_FAILURE;
  }
}

// Takes the value as an argument instead of reading errno, so a caller can save it before clean-up
// calls overwrite it.
void SetLastErrorFromErrno(int errno_value) { SetLastError(ErrorFromErrno(errno_value)); }

// Binary search over the half-open range from low to high, which works only while kMessages stays
// sorted by code with no duplicates. Looking for ERROR_ACCESS_DENIED, at index 5, probes entries
// 28, 14, 7, 3 and then 5.
const char* SystemMessageText(DWORD code) {
  std::size_t low = 0;
  // Taken from the array itself, so added rows are searched without changing a count.
  std::size_t high = sizeof(kMessages) / sizeof(kMessages[0]);
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (kMessages[mid].code == code) return kMessages[mid].text;
    if (kMessages[mid].code < code) {
      low = mid + 1;
    } else {
      // mid itself has been ruled out, and high is exclusive, so it is not decremented further.
      high = mid;
    }
  }
  // Null means the code has no row; FormatMessage turns that into ERROR_MR_MID_NOT_FOUND.
  return nullptr;
}

// Returns the text's length without its NUL, or 0 with the last error set. The source, language
// and argument parameters are ignored.
DWORD FormatMessage(DWORD flags, const void* /*source*/, DWORD message_id, DWORD /*language_id*/,
                    char* buffer, DWORD size, va_list* /*arguments*/) {
  // None of the system texts kept here has inserts, so IGNORE_INSERTS changes nothing; the
  // message table is English only, so every language asks for the same text.
  const DWORD supported = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // Any flag beyond the two supported ones is refused rather than ignored, because a caller asking
  // for other behaviour, such as an allocated buffer, would misread the result.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~supported) != 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = SystemMessageText(message_id);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(text);
  // Equality fails too, because the NUL needs a byte: "Access is denied." with its line end is 19
  // characters and needs a size of 20. Nothing is written to the buffer on this path, so a short
  // buffer gets no truncated text.
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The extra byte copies the terminating NUL, which the returned length leaves out.
  std::memcpy(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}

}  // namespace win
