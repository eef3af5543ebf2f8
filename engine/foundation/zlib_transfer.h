// Pumps bytes from an input stream through zlib's inflate or deflate into an output stream,
// through two fixed buffers, so that packed data of any size never has to be held whole.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/input_stream.h"
#include "engine/foundation/output_stream.h"
#include "engine/foundation/result_code.h"

// As a byte count of the entry functions: the rest of the source.
inline constexpr std::uint32_t ZLIB_WHOLE_SOURCE = 0xFFFFFFFFu;

class CZlibTransfer {
 public:
  static constexpr std::uint32_t kDefaultBufferSize = 8192;

  CZlibTransfer();
  ~CZlibTransfer();
  CZlibTransfer(const CZlibTransfer&) = delete;
  CZlibTransfer& operator=(const CZlibTransfer&) = delete;

  // Both streams stay the caller's. A buffer size of 0 or below means 8192. Answers
  // RESULT_NO_MEMORY when a buffer or zlib's state cannot be had, RESULT_DATA_ERROR when zlib
  // refuses to start for any other reason.
  ResultCode BeginInflate(COutputStream* destination, CInputStream* source, std::int32_t buffer_size);
  // Inflates the next n packed bytes of the source into the destination. A read or write failure
  // is answered as it is; data that zlib rejects is RESULT_DATA_ERROR. Packed bytes after the end
  // of the zlib stream are read and ignored.
  ResultCode InflateBytes(std::uint32_t n);
  // Ends the inflate and frees the buffers. RESULT_DATA_ERROR when packed bytes were given but
  // the zlib stream did not reach its end (the data was cut short); else 0.
  ResultCode EndInflate();

  // Level -1 is zlib's default; other levels are held to 0 to 9. The output buffer holds the
  // input buffer size plus a quarter plus 12 bytes.
  ResultCode BeginDeflate(COutputStream* destination, CInputStream* source, std::int32_t buffer_size,
                          int level);
  ResultCode DeflateBytes(std::uint32_t n);
  // Ends the zlib stream and writes its last bytes.
  ResultCode FinishDeflate();
  ResultCode EndDeflate();

  // Frees both buffers and forgets the streams.
  void FreeBuffers();

 private:
  enum class Mode { kNone, kInflate, kDeflate };

  ResultCode AllocateBuffers(std::int32_t buffer_size, bool deflating);
  void EndZlib();
  ResultCode WriteProduced();

  Mode m_mode = Mode::kNone;  // zlib initialised for this
  COutputStream* m_destination = nullptr;
  CInputStream* m_source = nullptr;
  std::unique_ptr<std::uint8_t[]> m_input;
  std::unique_ptr<std::uint8_t[]> m_output;
  std::uint32_t m_input_size = kDefaultBufferSize;
  std::uint32_t m_output_size = kDefaultBufferSize;
  z_stream m_zlib{};
  bool m_stream_ended = false;   // inflate reached the end of the zlib stream
  bool m_input_offered = false;  // any packed bytes were given to inflate
};

// Inflates n packed bytes of the source (ZLIB_WHOLE_SOURCE: the rest of it) into the destination
// with 8192-byte buffers; the first failure, or 0. n = 0 writes nothing and answers 0.
ResultCode InflateStream(COutputStream* destination, CInputStream* source, std::uint32_t n);

// Inflates n packed bytes from the file's current position into the caller's block of 'capacity'
// bytes; output beyond the capacity is RESULT_BUFFER_FULL. Afterwards the file pointer stands
// right after the packed bytes that were read.
ResultCode InflateFileToMemory(void* destination, std::uint32_t capacity, FileHandle file, std::uint32_t n);

// Deflates n bytes of the source (ZLIB_WHOLE_SOURCE: the rest of it) at the level into the
// destination and finishes the zlib stream (also for n = 0); the first failure, or 0.
ResultCode DeflateStream(COutputStream* destination, CInputStream* source, std::uint32_t n, int level);
