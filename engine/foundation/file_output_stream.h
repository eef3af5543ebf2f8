// An output stream into a file handle that the caller keeps. Appending at the end goes through a
// buffer; writes inside the file go straight to it.
//
// The first failed write is kept: later writes write nothing and answer it, and Flush answers it,
// so that a caller that checks the final Flush learns of a full disk met on the way. Bytes still
// buffered at destruction are written then; a failure that no Flush reported is left as the
// thread's last error, but callers must not rely on the destructor: Flush and check.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/output_stream.h"

class CFileOutputStream : public COutputStream {
 public:
  CFileOutputStream() = default;
  ~CFileOutputStream() override;

  // Writes to the handle through a buffer of that size (none for 0, or when it cannot be had:
  // the stream then writes unbuffered). Answers 0.
  ResultCode SetHandle(FileHandle file, std::uint32_t buffer_size);

  ResultCode Write(const void* buffer, std::uint32_t n) override;
  ResultCode Flush() override;
  std::uint32_t Size() override;
  std::uint32_t Tell() override;
  std::uint32_t Seek(std::int32_t offset, int whence) override;

 private:
  bool Buffering() const { return m_buffering && m_buffer != nullptr; }
  ResultCode Append(const void* buffer, std::uint32_t n);
  ResultCode WriteOut(const void* data, std::uint32_t n);
  void WritePending();

  FileHandle m_file = win::INVALID_HANDLE_VALUE;
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::uint32_t m_buffered = 0;
  std::uint32_t m_buffer_size = 0;
  bool m_buffering = true;
  ResultCode m_failure = RESULT_OK;  // the first write that failed
  bool m_failure_reported = false;   // a Write or Flush has answered it
};
