/*
 * Supplies the common front of byte streams and an implementation over CInputStream. The public
 * calls first defer to an inner reader, then check the capability flag, and finally call the Raw
 * method that a subclass overrides. The base keeps position, size and the short-transfer flags, so
 * Raw methods only move data. While an inner reader is set, this object's own position, flags and
 * tee stay untouched.
 */
#include "media/sound/byte_reader.h"

#include <cstring>

void cByteReader::Reset() {
  m_flags = 0;
  m_position = 0;
  m_size = 0;
  m_fill_byte = -1;
  m_short_read = false;
  m_short_write = false;
  m_inner = nullptr;
  m_tee = nullptr;
}

// Padding reaches the caller but not the bookkeeping. Asking for 100 bytes when 60 exist, with a
// fill byte set, returns 100 and fills the last 40, yet the position advances by 60 and the tee
// receives 60. Without a fill byte the answer is 60.
std::int64_t cByteReader::Read(void* buffer, std::uint32_t n) {
  if (m_inner != nullptr) return m_inner->Read(buffer, n);
  if ((m_flags & kReadable) == 0) return -1;
  std::int64_t got = RawRead(buffer, n);
  if (got < 0) return -1;
  if (got < n) {
    m_short_read = true;
    if (m_fill_byte >= 0) {
      std::memset(static_cast<std::uint8_t*>(buffer) + got, m_fill_byte, n - static_cast<std::uint32_t>(got));
    }
  }
  m_position += static_cast<std::uint64_t>(got);
  if (m_tee != nullptr && got > 0) m_tee->Write(buffer, static_cast<std::uint32_t>(got));
  if (got < n && m_fill_byte >= 0) got = n;
  return got;
}

std::int64_t cByteReader::Peek(void* buffer, std::uint32_t n) {
  if (m_inner != nullptr) return m_inner->Peek(buffer, n);
  if ((m_flags & kReadable) == 0) return -1;
  return RawPeek(buffer, n);
}

std::int64_t cByteReader::Write(const void* buffer, std::uint32_t n) {
  if (m_inner != nullptr) return m_inner->Write(buffer, n);
  if ((m_flags & kWritable) == 0) return -1;
  const std::int64_t put = RawWrite(buffer, n);
  if (put < 0) return -1;
  if (put < n) m_short_write = true;
  m_position += static_cast<std::uint64_t>(put);
  // Writing past the end grows the size; overwriting earlier bytes leaves it alone.
  if (m_position > m_size) m_size = m_position;
  if (m_tee != nullptr && put > 0) m_tee->Write(buffer, static_cast<std::uint32_t>(put));
  return put;
}

std::int64_t cByteReader::Seek(std::uint64_t position) {
  if (m_inner != nullptr) return m_inner->Seek(position);
  if ((m_flags & kSeekable) == 0) return -1;
  const std::int64_t now = RawSeek(position);
  if (now < 0) return -1;
  m_position = static_cast<std::uint64_t>(now);
  return now;
}

std::int64_t cByteReader::Control(int code, void* pointer, std::int64_t value) {
  if (m_inner != nullptr) return m_inner->Control(code, pointer, value);
  // Compared first because the unsigned difference would wrap if the position were beyond the
  // size.
  const std::uint64_t left = m_size > m_position ? m_size - m_position : 0;
  switch (code) {
    case BYTE_READER_POSITION:
      return static_cast<std::int64_t>(m_position);
    case BYTE_READER_SIZE:
      return static_cast<std::int64_t>(m_size);
    case BYTE_READER_SHORT_READ:
      return m_short_read ? 1 : 0;
    case BYTE_READER_TAKE_SHORT_READ: {
      const bool was = m_short_read;
      m_short_read = false;
      return was ? 1 : 0;
    }
    case BYTE_READER_BYTES_LEFT:
    case BYTE_READER_BYTES_LEFT_TOO:
      return static_cast<std::int64_t>(left);
    case BYTE_READER_END_OF_DATA:
    case BYTE_READER_AT_END:
      return left == 0 ? 1 : 0;
    default:
      return -1;
  }
}

std::int64_t cByteReader::RawRead(void*, std::uint32_t) { return -1; }
std::int64_t cByteReader::RawPeek(void*, std::uint32_t) { return -1; }
std::int64_t cByteReader::RawWrite(const void*, std::uint32_t) { return -1; }
std::int64_t cByteReader::RawSeek(std::uint64_t) { return -1; }

// Reset comes before the null check, so a failed Open also drops the previous stream and its read
// and seek flags.
bool cInputStreamReader::Open(CInputStream* stream) {
  Reset();
  if (stream == nullptr) return false;
  m_stream = stream;
  stream->Seek(0, SEEK_FROM_START);
  m_flags = kReadable | kSeekable;
  m_position = 0;
  m_size = stream->Size();
  return true;
}

void cInputStreamReader::Reset() {
  cByteReader::Reset();
  m_stream = nullptr;
}

std::int64_t cInputStreamReader::RawRead(void* buffer, std::uint32_t n) {
  if (m_stream == nullptr) return -1;
  std::uint32_t count = 0;
  const ResultCode result = m_stream->Read(buffer, n, &count);
  // Bytes that arrived before an error are still delivered; the error surfaces only when nothing
  // was read.
  if (result != RESULT_OK && result != RESULT_END_OF_DATA) return count > 0 ? count : -1;
  return count;
}

// Reads for real and then steps back by the count obtained, so the stream must support relative
// seeks.
std::int64_t cInputStreamReader::RawPeek(void* buffer, std::uint32_t n) {
  const std::int64_t got = RawRead(buffer, n);
  if (got > 0) m_stream->Seek(-static_cast<std::int32_t>(got), SEEK_FROM_CURRENT);
  return got;
}

std::int64_t cInputStreamReader::RawSeek(std::uint64_t position) {
  if (m_stream == nullptr) return -1;
  const std::uint64_t limit = m_stream->Size();
  // A position past the end lands on the end instead of failing.
  const std::uint64_t target = position < limit ? position : limit;
  return m_stream->Seek(static_cast<std::int32_t>(target), SEEK_FROM_START);
}
