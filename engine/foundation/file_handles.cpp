/*
 * Wraps the Windows-style file calls for opening, reading, writing and seeking, and turns their
 * outcomes into result codes, counts or positions. The functions keep no state of their own; the
 * file pointer belongs to the handle, so consecutive reads and writes continue where the last one
 * stopped. ReadCountedString builds on ReadFileBlock, and LoadWholeFile on the open, length, read
 * and close functions here.
 */
#include "engine/foundation/file_handles.h"

#include <new>

#include "engine/foundation/memory.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

// The file interface makes every name full (from the current directory) before it opens it.

FileHandle OpenFileHandle(const char* file_name, int mode) {
  win::DWORD access = win::GENERIC_READ;
  win::DWORD share = win::FILE_SHARE_READ;
  if (mode == FILE_OPEN_WRITE) {
    access = win::GENERIC_WRITE;
    share = 0;
  } else if (mode == FILE_OPEN_READ_WRITE) {
    access = win::GENERIC_READ | win::GENERIC_WRITE;
  }
  return win::CreateFile(file_name, access, share, nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

FileHandle CreateFileHandle(const char* file_name) {
  return win::CreateFile(file_name, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                         win::FILE_ATTRIBUTE_NORMAL, nullptr);
}

ResultCode ReadFileBlock(FileHandle file, void* buffer, std::uint32_t n) {
  // An empty read succeeds without touching the handle or the buffer.
  if (n == 0) return RESULT_OK;
  win::DWORD got = 0;
  if (!win::ReadFile(file, buffer, n, &got, nullptr)) {
    return win::GetLastError() == win::ERROR_HANDLE_EOF ? RESULT_END_OF_DATA : RESULT_READ_ERROR;
  }
  // A read that succeeds with too few bytes has met the end of the data.
  return got < n ? RESULT_END_OF_DATA : RESULT_OK;
}

// The signed 64-bit answer keeps -1 apart from every possible 32-bit count.
std::int64_t ReadFileBytes(FileHandle file, void* buffer, std::uint32_t n) {
  win::DWORD got = 0;
  if (!win::ReadFile(file, buffer, n, &got, nullptr)) return -1;
  return got;
}

ResultCode ReadCountedString(FileHandle file, char** text) {
  *text = nullptr;
  unsigned char length_bytes[2];
  if (ResultCode result = ReadFileBlock(file, length_bytes, 2); result != RESULT_OK) return result;
  // Built from single bytes, so the machine's byte order does not matter: 05 01 gives 5 + 256 =
  // 261.
  const std::uint32_t length = length_bytes[0] | (static_cast<std::uint32_t>(length_bytes[1]) << 8);
  char* block = nullptr;
  // The extra zeroed byte is the closing NUL. Length 0 still yields a block, holding an empty
  // text.
  if (!AllocZeroedMemory(length + 1, &block)) return RESULT_NO_MEMORY;
  if (ResultCode result = ReadFileBlock(file, block, length); result != RESULT_OK) {
    FreeMemory(&block);
    return result;
  }
  *text = block;
  return RESULT_OK;
}

ResultCode WriteFileBlock(FileHandle file, const void* buffer, std::uint32_t n) {
  if (n == 0) return RESULT_OK;
  win::DWORD written = 0;
  if (!win::WriteFile(file, buffer, n, &written, nullptr)) {
    const win::DWORD error = win::GetLastError();
    return error == win::ERROR_DISK_FULL || error == win::ERROR_HANDLE_DISK_FULL ? RESULT_DISK_FULL
                                                                                 : RESULT_WRITE_ERROR;
  }
  // A write that succeeds but is short is taken as a full disk.
  return written < n ? RESULT_DISK_FULL : RESULT_OK;
}

std::uint32_t GetFilePosition(FileHandle file) {
  return win::SetFilePointer(file, 0, nullptr, win::FILE_CURRENT);
}

std::uint32_t SeekFileFromStart(FileHandle file, std::uint32_t position) {
  // This position equals the failure answer, so it is refused up front; a successful seek could
  // not be told from an error.
  if (position == FILE_POSITION_ERROR) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return FILE_POSITION_ERROR;
  }
  // The high part carries positions from 2 GB up, which a signed 32-bit distance cannot.
  win::LONG high = 0;
  // Position 0x80000000 turns negative in the cast, but with a high part of 0 it is taken as the
  // low 32 bits of a positive distance.
  return win::SetFilePointer(file, static_cast<win::LONG>(position), &high, win::FILE_BEGIN);
}

std::uint32_t SeekFileFromCurrent(FileHandle file, std::int32_t distance) {
  return win::SetFilePointer(file, distance, nullptr, win::FILE_CURRENT);
}

std::uint32_t SeekFileFromEnd(FileHandle file, std::int32_t distance) {
  return win::SetFilePointer(file, distance, nullptr, win::FILE_END);
}

std::uint32_t GetFileLength(FileHandle file) { return win::GetFileSize(file, nullptr); }

win::DWORD LoadWholeFile(const char* file_name, std::string& bytes) {
  bytes.clear();
  FileHandle file = OpenFileHandle(file_name, FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) return win::GetLastError();
  win::DWORD failure = 0;
  try {
    const std::uint32_t length = GetFileLength(file);
    // The length is only a hint for reserving memory; the loop reads until no bytes come, so a
    // file whose length is unknown or changes still loads.
    if (length != FILE_POSITION_ERROR) bytes.reserve(length);
    char chunk[64 * 1024];
    for (;;) {
      const std::int64_t got = ReadFileBytes(file, chunk, sizeof chunk);
      if (got < 0) {
        // 0 means success to the caller, so a failed read without an error code gets a substitute.
        failure = win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_READ_FAULT;
        break;
      }
      if (got == 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    // Catching this here, for reserve and append alike, lets the handle still be closed below.
    failure = win::ERROR_NOT_ENOUGH_MEMORY;
  }
  CloseFileHandle(file);
  if (failure != 0) {
    bytes.clear();
    // Set after the close, which could change the thread's last error.
    win::SetLastError(failure);
  }
  return failure;
}

void CloseFileHandle(FileHandle file) {
  if (file != win::INVALID_HANDLE_VALUE) win::CloseHandle(file);
}

std::uint32_t GetWorkingDirectory(std::uint32_t buffer_length, char* buffer) {
  const win::DWORD length = win::GetCurrentDirectory(buffer_length, buffer);
  // Success answers the length without the NUL, so it is below buffer_length. A 9-character path
  // with a 9-byte buffer answers 10 and counts as not fitting.
  if (length == 0 || length >= buffer_length) {
    // Too small a buffer answers the size it would need; the caller's buffer was not written.
    if (buffer != nullptr && buffer_length > 0) buffer[0] = '\0';
    return 0;
  }
  return length;
}
