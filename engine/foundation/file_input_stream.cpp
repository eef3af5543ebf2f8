/*
 * Delivers file bytes from a buffer that is filled ahead of the reader, so the file pointer can
 * stand past the position the stream reports. Attaching drops the old state, makes sure the buffer
 * exists and sets the window; reads then drain the buffer before they touch the file. Delivery,
 * window checks, seeking and detaching all work from m_position, an absolute file offset that must
 * move in step with m_read_offset and m_buffered.
 */
#include "engine/foundation/file_input_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

CFileInputStream::~CFileInputStream() { Release(); }

// The buffer memory is kept for the next file; only its contents are forgotten. A second call
// closes nothing, since m_owns_file is already false.
void CFileInputStream::Release() {
  if (m_owns_file) CloseFileHandle(m_file);
  m_file = win::INVALID_HANDLE_VALUE;
  m_owns_file = false;
  m_read_offset = 0;
  m_buffered = 0;
  m_position = 0;
  m_window_start = 0;
  m_window_length = 0;
}

ResultCode CFileInputStream::EnsureBuffer() {
  if (!m_buffer) {
    m_buffer.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
    if (!m_buffer) return RESULT_NO_MEMORY;
  }
  return RESULT_OK;
}

ResultCode CFileInputStream::OpenFile(const char* file_name) {
  FileHandle file = OpenFileHandle(file_name, FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) return RESULT_OPEN_FAILED;
  if (ResultCode result = Attach(file); result != RESULT_OK) {
    // A failed Attach leaves m_owns_file false, so the handle would leak if it were not closed
    // here.
    CloseFileHandle(file);
    return result;
  }
  // Set last, because Attach runs Release, which clears the flag.
  m_owns_file = true;
  return RESULT_OK;
}

ResultCode CFileInputStream::OpenFileRange(const char* file_name, std::uint32_t start, std::uint32_t length) {
  FileHandle file = OpenFileHandle(file_name, FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) return RESULT_OPEN_FAILED;
  if (ResultCode result = AttachRange(file, start, length); result != RESULT_OK) {
    CloseFileHandle(file);
    return result;
  }
  m_owns_file = true;
  return RESULT_OK;
}

ResultCode CFileInputStream::UseHandle(FileHandle file) { return Attach(file); }

ResultCode CFileInputStream::UseHandleRange(FileHandle file, std::uint32_t start, std::uint32_t length) {
  return AttachRange(file, start, length);
}

ResultCode CFileInputStream::Attach(FileHandle file) {
  Release();
  // An invalid handle is accepted and leaves the stream empty; a later read of one or more bytes
  // answers RESULT_READ_ERROR.
  if (file == win::INVALID_HANDLE_VALUE) return RESULT_OK;
  if (ResultCode result = EnsureBuffer(); result != RESULT_OK) return result;
  const std::uint32_t position = GetFilePosition(file);
  const std::uint32_t length = GetFileLength(file);
  if (position == FILE_POSITION_ERROR || length == FILE_POSITION_ERROR) return RESULT_READ_ERROR;
  m_file = file;
  m_window_start = position;
  // A pointer at or past the end gives 0 instead of a wrapped unsigned difference.
  m_window_length = length > position ? length - position : 0;
  m_position = position;
  return RESULT_OK;
}

ResultCode CFileInputStream::AttachRange(FileHandle file, std::uint32_t start, std::uint32_t length) {
  Release();
  if (file == win::INVALID_HANDLE_VALUE) return RESULT_OK;
  if (ResultCode result = EnsureBuffer(); result != RESULT_OK) return result;
  // File reads start wherever the pointer stands, so it must be moved to the window before the
  // first one.
  if (SeekFileFromStart(file, start) == FILE_POSITION_ERROR) return RESULT_READ_ERROR;
  m_file = file;
  m_window_start = start;
  m_window_length = length;
  m_position = start;
  return RESULT_OK;
}

FileHandle CFileInputStream::Detach() {
  if (m_file == win::INVALID_HANDLE_VALUE) return win::INVALID_HANDLE_VALUE;
  FileHandle file = m_file;
  // Takes back the read-ahead: with 16384 bytes buffered from offset 0 and 100 delivered, the
  // pointer goes from 16384 to 100.
  SeekFileFromStart(file, static_cast<std::uint32_t>(m_position));
  m_owns_file = false;  // given up, not closed
  Release();
  return file;
}

// For a window of 20000 bytes from offset 100, the end is 20100; at position 16484 a limit of
// 16384 is cut to 3616.
std::uint32_t CFileInputStream::PieceSize(std::uint32_t limit) const {
  if (m_window_length == 0) return limit;
  const std::uint64_t end = m_window_start + m_window_length;
  if (m_position >= end) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, end - m_position));
}

// n must not exceed m_buffered. The counters move together, so m_position - m_read_offset remains
// the file offset of the buffer's first byte.
void CFileInputStream::TakeFromBuffer(std::uint8_t* destination, std::uint32_t n) {
  if (n == 0) return;
  std::memcpy(destination, m_buffer.get() + m_read_offset, n);
  m_read_offset += n;
  m_buffered -= n;
  m_position += n;
}

// With 100 bytes buffered, a request for 40000 takes those 100, reads two pieces of 16384 straight
// into the caller's memory, then refills the buffer and takes the last 7132 from it.
ResultCode CFileInputStream::ReadExact(void* buffer, std::uint32_t n) {
  if (n == 0) return RESULT_OK;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (m_buffered >= n) {
    TakeFromBuffer(out, n);
    return RESULT_OK;
  }
  const std::uint32_t held = m_buffered;
  TakeFromBuffer(out, held);
  out += held;
  n -= held;
  m_read_offset = 0;
  if (m_file == win::INVALID_HANDLE_VALUE) return RESULT_READ_ERROR;

  while (n >= kBufferSize) {
    const std::uint32_t piece = PieceSize(kBufferSize);
    if (piece == 0) return RESULT_END_OF_DATA;
    const std::int64_t got = ReadFileBytes(m_file, out, piece);
    if (got < 0) return RESULT_READ_ERROR;
    m_position += static_cast<std::uint64_t>(got);
    out += got;
    n -= static_cast<std::uint32_t>(got);
    // A short piece means that the data has ended; n is still above 0 here, because it was at
    // least kBufferSize.
    if (got < kBufferSize) return RESULT_END_OF_DATA;
  }
  if (n == 0) return RESULT_OK;

  // Asks for a full buffer rather than n bytes, so that later small reads find theirs in memory.
  // m_position waits until TakeFromBuffer delivers them.
  const std::uint32_t piece = PieceSize(kBufferSize);
  if (piece == 0) return RESULT_END_OF_DATA;
  const std::int64_t got = ReadFileBytes(m_file, m_buffer.get(), piece);
  if (got < 0) return RESULT_READ_ERROR;
  m_buffered = static_cast<std::uint32_t>(got);
  if (m_buffered >= n) {
    TakeFromBuffer(out, n);
    return RESULT_OK;
  }
  TakeFromBuffer(out, m_buffered);
  m_read_offset = 0;
  return RESULT_END_OF_DATA;
}

ResultCode CFileInputStream::ReadByte(std::uint8_t* value) {
  if (m_buffered > 0) {
    *value = m_buffer[m_read_offset++];
    --m_buffered;
    ++m_position;
    return RESULT_OK;
  }
  // One byte is below kBufferSize, so this call refills the buffer for the ones that follow.
  return ReadExact(value, 1);
}

std::uint32_t CFileInputStream::Tell() { return static_cast<std::uint32_t>(m_position - m_window_start); }

std::uint32_t CFileInputStream::Size() { return static_cast<std::uint32_t>(m_window_length); }

std::uint32_t CFileInputStream::Seek(std::int32_t offset, int whence) {
  if (whence == SEEK_FROM_CURRENT) {
    if (offset == 0) return Tell();
    if (offset > 0 && m_buffered >= static_cast<std::uint32_t>(offset)) {
      m_read_offset += static_cast<std::uint32_t>(offset);
      m_buffered -= static_cast<std::uint32_t>(offset);
      m_position += static_cast<std::uint32_t>(offset);
      return Tell();
    }
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const std::uint64_t back = offset < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(offset)) : 0;
    // Delivered bytes are still in memory before m_read_offset, so a short step back only moves
    // counters. With m_buffered at 0 this is not tried, because direct reads may have moved
    // m_position away from the buffer's contents.
    if (offset < 0 && m_buffered > 0 && m_read_offset >= back) {
      m_read_offset -= static_cast<std::uint32_t>(back);
      m_buffered += static_cast<std::uint32_t>(back);
      m_position -= back;
      return Tell();
    }
  }
  const auto start = static_cast<std::int64_t>(m_window_start);
  const auto end = static_cast<std::int64_t>(m_window_start + m_window_length);
  std::int64_t target = static_cast<std::int64_t>(m_position) + offset;
  if (whence == SEEK_FROM_START) target = start + offset;
  if (whence == SEEK_FROM_END) target = end + offset;
  // For a window from 100 to 300, offset -50 from the end gives 250, and Tell then answers 150.
  target = std::clamp(target, start, end);

  m_read_offset = 0;
  m_buffered = 0;
  // Keeps a valid target from being mistaken for the error value.
  if (target > static_cast<std::int64_t>(FILE_POSITION_ERROR - 1)) target = FILE_POSITION_ERROR - 1;
  const std::uint32_t reached = SeekFileFromStart(m_file, static_cast<std::uint32_t>(target));
  if (reached == FILE_POSITION_ERROR) {
    // The file pointer did not move; the next read must still start at the stream's position.
    SeekFileFromStart(m_file, static_cast<std::uint32_t>(m_position));
    return Tell();
  }
  m_position = reached;
  return Tell();
}
