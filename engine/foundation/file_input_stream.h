// An input stream over a window of a file, read through one 16 KB buffer; requests of 16 KB or
// more go straight into the caller's memory in whole 16 KB pieces.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/input_stream.h"

class CFileInputStream : public CInputStream {
 public:
  static constexpr std::uint32_t kBufferSize = 16384;

  CFileInputStream() = default;
  ~CFileInputStream() override;

  // Opens the file for reading (shared for reading) and owns the handle; RESULT_OPEN_FAILED when
  // it cannot be opened.
  ResultCode OpenFile(const char* file_name);
  ResultCode OpenFileRange(const char* file_name, std::uint32_t start, std::uint32_t length);

  // Reads from a handle that the caller keeps.
  ResultCode UseHandle(FileHandle file);
  ResultCode UseHandleRange(FileHandle file, std::uint32_t start, std::uint32_t length);

  // The window [start, start + length) of the file, from its start; a length of 0 sets no limit
  // on reading, and Seek then stays at the window start.
  ResultCode AttachRange(FileHandle file, std::uint32_t start, std::uint32_t length);

  ResultCode ReadExact(void* buffer, std::uint32_t n) override;
  ResultCode ReadByte(std::uint8_t* value) override;
  std::uint32_t Tell() override;
  std::uint32_t Size() override;
  std::uint32_t Seek(std::int32_t offset, int whence) override;

  // The window from the handle's current position to the end of the file.
  ResultCode Attach(FileHandle file) override;
  // Leaves the file pointer at the stream's position and gives the handle up; -1 without one.
  FileHandle Detach() override;

 private:
  void Release();
  ResultCode EnsureBuffer();
  // The bytes that the next file read may take: at most 'limit', and no more than the window holds.
  std::uint32_t PieceSize(std::uint32_t limit) const;
  void TakeFromBuffer(std::uint8_t* destination, std::uint32_t n);

  FileHandle m_file = win::INVALID_HANDLE_VALUE;
  std::uint64_t m_position = 0;  // file offset of the next byte that the stream delivers
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::uint32_t m_read_offset = 0;  // the read pointer, from the buffer's start
  std::uint32_t m_buffered = 0;     // bytes left in the buffer
  bool m_owns_file = false;
  std::uint64_t m_window_start = 0;
  std::uint64_t m_window_length = 0;
};
