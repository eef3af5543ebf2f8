// A byte stream with a control call: the MPEG decoder reads its input through one and delivers its
// PCM as one. Requests go to an inner reader when one is set, and a tee reader receives a copy of
// every byte read or written.
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"

// Control codes every reader answers.
inline constexpr int BYTE_READER_POSITION = 0;
inline constexpr int BYTE_READER_END_OF_DATA = 2;
inline constexpr int BYTE_READER_SIZE = 4;
inline constexpr int BYTE_READER_SHORT_READ = 9;
inline constexpr int BYTE_READER_TAKE_SHORT_READ = 10;  // answers the flag and clears it
inline constexpr int BYTE_READER_BYTES_LEFT = 13;
inline constexpr int BYTE_READER_BYTES_LEFT_TOO = 14;
inline constexpr int BYTE_READER_AT_END = 49;

class cByteReader {
 public:
  static constexpr std::uint32_t kReadable = 2;
  static constexpr std::uint32_t kWritable = 4;
  static constexpr std::uint32_t kSeekable = 8;

  cByteReader() = default;
  virtual ~cByteReader() = default;
  cByteReader(const cByteReader&) = delete;
  cByteReader& operator=(const cByteReader&) = delete;

  // Back to the state of a new reader.
  virtual void Reset();

  // Up to n bytes; answers the count delivered (short reads are padded with the fill byte when one
  // is set) or -1 when the reader cannot read.
  std::int64_t Read(void* buffer, std::uint32_t n);
  // Like Read, without moving on.
  std::int64_t Peek(void* buffer, std::uint32_t n);
  std::int64_t Write(const void* buffer, std::uint32_t n);
  // Answers the new position, or -1 when the reader cannot seek.
  std::int64_t Seek(std::uint64_t position);
  virtual std::int64_t Control(int code, void* pointer, std::int64_t value);

  std::uint32_t Flags() const { return m_flags; }
  std::uint64_t Position() const { return m_position; }
  std::uint64_t Size() const { return m_size; }
  void SetInner(cByteReader* inner) { m_inner = inner; }
  void SetTee(cByteReader* tee) { m_tee = tee; }
  void SetFillByte(int fill) { m_fill_byte = fill; }

 protected:
  virtual std::int64_t RawRead(void* buffer, std::uint32_t n);
  virtual std::int64_t RawPeek(void* buffer, std::uint32_t n);
  virtual std::int64_t RawWrite(const void* buffer, std::uint32_t n);
  virtual std::int64_t RawSeek(std::uint64_t position);

  std::uint32_t m_flags = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_size = 0;
  int m_fill_byte = -1;  // -1: short reads are not padded
  bool m_short_read = false;
  bool m_short_write = false;
  cByteReader* m_inner = nullptr;
  cByteReader* m_tee = nullptr;
};

// The reader over a byte input stream, which stays the caller's.
class cInputStreamReader : public cByteReader {
 public:
  // Rewinds the stream and reads it from its start; false without a stream.
  bool Open(CInputStream* stream);
  void Reset() override;

 protected:
  std::int64_t RawRead(void* buffer, std::uint32_t n) override;
  std::int64_t RawPeek(void* buffer, std::uint32_t n) override;
  std::int64_t RawSeek(std::uint64_t position) override;

 private:
  CInputStream* m_stream = nullptr;
};
