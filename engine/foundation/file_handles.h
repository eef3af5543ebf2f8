// Plain file handles under the byte streams, the container reader and the image files: open and
// create by name, whole-block reads and writes that answer result codes, and the file pointer.
// A handle of win::INVALID_HANDLE_VALUE (-1) means no file. Positions and lengths are 32-bit;
// a position that does not fit answers 0xFFFFFFFF like any other failure.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/result_code.h"
#include "platform/system/file_api.h"

using FileHandle = win::HANDLE;

inline constexpr std::uint32_t FILE_POSITION_ERROR = 0xFFFFFFFFu;

// Open modes of OpenFileHandle.
inline constexpr int FILE_OPEN_READ = 0;        // read, others may read too
inline constexpr int FILE_OPEN_WRITE = 1;       // write, not shared
inline constexpr int FILE_OPEN_READ_WRITE = 2;  // read and write, others may read

// Opens an existing file (any mode other than 1 and 2 reads); the handle or INVALID_HANDLE_VALUE.
FileHandle OpenFileHandle(const char* file_name, int mode);

// Creates the file, or truncates an existing one, for reading and writing without sharing.
FileHandle CreateFileHandle(const char* file_name);

// Exactly n bytes: 0; RESULT_END_OF_DATA when fewer came (those are in the buffer);
// RESULT_READ_ERROR for any other failure.
ResultCode ReadFileBlock(FileHandle file, void* buffer, std::uint32_t n);

// Up to n bytes: the count read (fewer at the end of the file), or -1 when the read fails.
std::int64_t ReadFileBytes(FileHandle file, void* buffer, std::uint32_t n);

// A 16-bit little-endian length L, then L bytes, into a new zero-filled heap block of L + 1 bytes
// (released with FreeMemory), so that the text ends with a NUL. 0, the ReadFileBlock failure or
// RESULT_NO_MEMORY; on failure *text is null and nothing stays allocated.
ResultCode ReadCountedString(FileHandle file, char** text);

// All n bytes: 0; RESULT_DISK_FULL for a short write or a full disk; RESULT_WRITE_ERROR otherwise.
ResultCode WriteFileBlock(FileHandle file, const void* buffer, std::uint32_t n);

std::uint32_t GetFilePosition(FileHandle file);

// Move the file pointer; the new position, or FILE_POSITION_ERROR (the pointer then stays).
std::uint32_t SeekFileFromStart(FileHandle file, std::uint32_t position);
std::uint32_t SeekFileFromCurrent(FileHandle file, std::int32_t distance);
std::uint32_t SeekFileFromEnd(FileHandle file, std::int32_t distance);

// The file's length, or FILE_POSITION_ERROR; the file pointer stays where it was.
std::uint32_t GetFileLength(FileHandle file);

// The whole of a file, opened by name for reading, into 'bytes' (which it replaces): 0, or the
// system error code of the failure, which is also the thread's last error. A folder answers
// ERROR_ACCESS_DENIED, as opening one does; bytes that do not fit in memory ERROR_NOT_ENOUGH_MEMORY.
win::DWORD LoadWholeFile(const char* file_name, std::string& bytes);

// Closes the handle; INVALID_HANDLE_VALUE does nothing.
void CloseFileHandle(FileHandle file);

// The current directory in its Windows form into the buffer (NUL-terminated); its length, or 0
// when it cannot be had or does not fit with its NUL (the buffer then holds an empty text).
std::uint32_t GetWorkingDirectory(std::uint32_t buffer_length, char* buffer);
