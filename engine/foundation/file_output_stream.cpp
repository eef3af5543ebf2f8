/*
 * Collects appended bytes in m_buffer and hands them to the file in full blocks, so the file
 * pointer lags by m_buffered bytes, which Size and Tell add back. Seek picks the mode: a target
 * inside the file empties the buffer and turns buffering off, one at or past the end turns it on.
 * A failure kept in m_failure stops further writes until SetHandle clears it.
 */
#include "engine/foundation/file_output_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"

CFileOutputStream::~CFileOutputStream() {
  WritePending();
  if (m_failure != RESULT_OK && !m_failure_reported) {
    win::SetLastError(m_failure == RESULT_DISK_FULL ? win::ERROR_DISK_FULL : win::ERROR_WRITE_FAULT);
  }
}

ResultCode CFileOutputStream::SetHandle(FileHandle file, std::uint32_t buffer_size) {
  WritePending();  // what the previous handle still had to receive
  m_file = file;
  m_buffered = 0;
  m_buffering = true;
  m_failure = RESULT_OK;
  m_failure_reported = false;
  m_buffer.reset();
  m_buffer_size = 0;
  if (buffer_size > 0) {
    m_buffer.reset(new (std::nothrow) std::uint8_t[buffer_size]);
    if (m_buffer) m_buffer_size = buffer_size;
  }
  return RESULT_OK;
}

ResultCode CFileOutputStream::WriteOut(const void* data, std::uint32_t n) {
  const ResultCode result = WriteFileBlock(m_file, data, n);
  if (result != RESULT_OK && m_failure == RESULT_OK) m_failure = result;
  return result;
}

void CFileOutputStream::WritePending() {
  if (m_buffered == 0) return;
  const std::uint32_t pending = m_buffered;
  // Cleared before the write, so bytes that fail are dropped and not tried again by a later Flush
  // or the destructor.
  m_buffered = 0;
  if (m_failure == RESULT_OK) WriteOut(m_buffer.get(), pending);
}

ResultCode CFileOutputStream::Write(const void* buffer, std::uint32_t n) {
  const ResultCode result = Append(buffer, n);
  if (result != RESULT_OK) m_failure_reported = true;
  return result;
}

ResultCode CFileOutputStream::Append(const void* buffer, std::uint32_t n) {
  if (m_failure != RESULT_OK) return m_failure;
  if (!Buffering()) return WriteOut(buffer, n);
  const auto* data = static_cast<const std::uint8_t*>(buffer);
  // With a buffer of 8, 5 pending and 13 to add, 3 bytes fill it and it goes out, 8 more fill it
  // and go out, and 2 stay. An exactly full buffer stays pending. The 64-bit sum cannot wrap for a
  // large n.
  while (static_cast<std::uint64_t>(m_buffered) + n > m_buffer_size) {
    const std::uint32_t take = m_buffer_size - m_buffered;
    std::memcpy(m_buffer.get() + m_buffered, data, take);
    data += take;
    n -= take;
    m_buffered = 0;
    if (ResultCode result = WriteOut(m_buffer.get(), m_buffer_size); result != RESULT_OK) return result;
  }
  if (n > 0) std::memcpy(m_buffer.get() + m_buffered, data, n);
  m_buffered += n;
  return RESULT_OK;
}

ResultCode CFileOutputStream::Flush() {
  WritePending();
  if (m_failure != RESULT_OK) m_failure_reported = true;
  return m_failure;
}

std::uint32_t CFileOutputStream::Size() {
  const std::uint32_t length = GetFileLength(m_file);
  return length == FILE_POSITION_ERROR ? m_buffered : length + m_buffered;
}

std::uint32_t CFileOutputStream::Tell() {
  const std::uint32_t position = GetFilePosition(m_file);
  return position == FILE_POSITION_ERROR ? m_buffered : position + m_buffered;
}

std::uint32_t CFileOutputStream::Seek(std::int32_t offset, int whence) {
  const std::uint32_t size = Size();
  std::int64_t target = Tell();
  if (whence == SEEK_FROM_START) target = offset;
  if (whence == SEEK_FROM_CURRENT) target += offset;
  if (whence == SEEK_FROM_END) target = static_cast<std::int64_t>(size) + offset;
  target = std::max<std::int64_t>(target, 0);
  // size counts pending bytes: with 100 in the file and 20 pending, target 110 is inside, but only
  // once those 20 are written.
  if (target < size) {
    // Writes inside the file go straight to it. A failure here is kept for the next Write or Flush.
    WritePending();
    // Stays off until a Seek reaches the end or SetHandle is called, even when direct writes
    // extend the file.
    m_buffering = false;
    return SeekFileFromStart(m_file, static_cast<std::uint32_t>(target));
  }
  // Appending at the end is buffered again.
  m_buffering = true;
  SeekFileFromEnd(m_file, 0);
  return size;
}
