/*
 * Moves packed or plain bytes from a source stream through zlib to a destination stream, one
 * buffer at a time. A Begin call allocates the buffers and starts zlib, the Bytes calls may then
 * be repeated, and an End call releases everything; deflating also needs FinishDeflate before
 * EndDeflate. m_mode records which zlib state is open, so it guards the Bytes calls and selects
 * the matching zlib cleanup. The free functions at the end run the whole sequence for one
 * transfer.
 */
#include "engine/foundation/zlib_transfer.h"

#include <algorithm>
#include <new>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_output_stream.h"

CZlibTransfer::CZlibTransfer() = default;

// Releases a zlib state that is still open when a transfer is dropped before its End call.
CZlibTransfer::~CZlibTransfer() {
  EndZlib();
  FreeBuffers();
}

void CZlibTransfer::FreeBuffers() {
  m_input.reset();
  m_output.reset();
  m_destination = nullptr;
  m_source = nullptr;
}

// Clearing the mode makes a second call harmless, which the destructor relies on after a normal
// End.
void CZlibTransfer::EndZlib() {
  if (m_mode == Mode::kInflate) inflateEnd(&m_zlib);
  if (m_mode == Mode::kDeflate) deflateEnd(&m_zlib);
  m_mode = Mode::kNone;
}

ResultCode CZlibTransfer::AllocateBuffers(std::int32_t buffer_size, bool deflating) {
  // A Begin call may follow an unfinished transfer. Its zlib state must be ended before m_zlib is
  // zeroed below, or zlib's memory would be lost.
  EndZlib();
  FreeBuffers();
  // With the default of 8192, the output buffer is also 8192 for inflating, and 8192 + 2048 + 12 =
  // 10252 for deflating.
  m_input_size = buffer_size > 0 ? static_cast<std::uint32_t>(buffer_size) : kDefaultBufferSize;
  // Room for incompressible input in one pass.
  const std::uint64_t output_size =
      deflating ? static_cast<std::uint64_t>(m_input_size) + m_input_size / 4 + 12 : m_input_size;
  if (output_size > 0xFFFFFFFFu) return RESULT_NO_MEMORY;
  m_output_size = static_cast<std::uint32_t>(output_size);
  m_input.reset(new (std::nothrow) std::uint8_t[m_input_size]);
  m_output.reset(new (std::nothrow) std::uint8_t[m_output_size]);
  if (!m_input || !m_output) {
    FreeBuffers();
    return RESULT_NO_MEMORY;
  }
  // zlib's init calls read this structure: null allocator fields select zlib's own allocation
  // functions.
  m_zlib = z_stream{};
  m_stream_ended = false;
  m_input_offered = false;
  return RESULT_OK;
}

ResultCode CZlibTransfer::WriteProduced() {
  // Holds only if next_out was set to the start of m_output and avail_out to its full size before
  // the zlib call, as the callers do each round.
  const std::uint32_t produced = m_output_size - m_zlib.avail_out;
  if (produced == 0) return RESULT_OK;
  return m_destination->Write(m_output.get(), produced);
}

ResultCode CZlibTransfer::BeginInflate(COutputStream* destination, CInputStream* source, std::int32_t buffer_size) {
  if (ResultCode result = AllocateBuffers(buffer_size, false); result != RESULT_OK) return result;
  const int status = inflateInit(&m_zlib);
  if (status != Z_OK) {
    FreeBuffers();
    return status == Z_MEM_ERROR ? RESULT_NO_MEMORY : RESULT_DATA_ERROR;
  }
  // Set only after zlib has started, so that a failed start is not followed by inflateEnd.
  m_mode = Mode::kInflate;
  m_destination = destination;
  m_source = source;
  return RESULT_OK;
}

ResultCode CZlibTransfer::InflateBytes(std::uint32_t n) {
  if (m_mode != Mode::kInflate) return RESULT_DATA_ERROR;
  while (n > 0) {
    const std::uint32_t piece = std::min(n, m_input_size);
    if (ResultCode result = m_source->ReadExact(m_input.get(), piece); result != RESULT_OK) return result;
    n -= piece;
    // The rest of the n bytes is still read, so the source ends up right behind them.
    if (m_stream_ended) continue;  // bytes after the end of the zlib stream
    m_input_offered = true;
    m_zlib.next_in = m_input.get();
    m_zlib.avail_in = piece;
    // Inflate while it fills the output room: zlib may hold more output than one buffer takes.
    // Z_BUF_ERROR only says that no progress was possible without more input or output room.
    // Where the destination offers room in place (a memory block), zlib writes there directly,
    // which spares a copy and lets back-references reach into the output itself.
    do {
      std::uint32_t direct_size = 0;
      std::uint8_t* direct = m_destination->DirectSpace(&direct_size);
      m_zlib.next_out = direct != nullptr ? direct : m_output.get();
      m_zlib.avail_out = direct != nullptr ? direct_size : m_output_size;
      const int status = inflate(&m_zlib, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        m_stream_ended = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        // Also reached when zlib asks for a preset dictionary. Output of this round is not passed
        // on; that of earlier rounds stays in the destination.
        return RESULT_DATA_ERROR;
      }
      if (direct != nullptr) {
        // Commits what zlib used of the offered room: 100 bytes offered with 40 left over means
        // 60.
        m_destination->CommitDirect(direct_size - m_zlib.avail_out);
      } else if (ResultCode result = WriteProduced(); result != RESULT_OK) {
        return result;
      }
    } while (m_zlib.avail_out == 0 && !m_stream_ended);
  }
  return RESULT_OK;
}

ResultCode CZlibTransfer::EndInflate() {
  // Must be worked out before EndZlib clears the mode. Without the test for offered input, a
  // transfer of 0 bytes would count as cut short.
  const bool cut_short = m_mode == Mode::kInflate && m_input_offered && !m_stream_ended;
  EndZlib();
  FreeBuffers();
  return cut_short ? RESULT_DATA_ERROR : RESULT_OK;
}

ResultCode CZlibTransfer::BeginDeflate(COutputStream* destination, CInputStream* source, std::int32_t buffer_size,
                                       int level) {
  // The default level is -1 and must bypass the clamp, which would turn it into 0, no compression.
  // A level of 12 becomes 9.
  if (level != Z_DEFAULT_COMPRESSION) level = std::clamp(level, 0, 9);
  if (ResultCode result = AllocateBuffers(buffer_size, true); result != RESULT_OK) return result;
  const int status = deflateInit(&m_zlib, level);
  if (status != Z_OK) {
    FreeBuffers();
    return status == Z_MEM_ERROR ? RESULT_NO_MEMORY : RESULT_DATA_ERROR;
  }
  m_mode = Mode::kDeflate;
  m_destination = destination;
  m_source = source;
  return RESULT_OK;
}

// zlib may keep input back to compress it better, so output can lag behind until FinishDeflate.
ResultCode CZlibTransfer::DeflateBytes(std::uint32_t n) {
  if (m_mode != Mode::kDeflate) return RESULT_DATA_ERROR;
  while (n > 0) {
    const std::uint32_t piece = std::min(n, m_input_size);
    if (ResultCode result = m_source->ReadExact(m_input.get(), piece); result != RESULT_OK) return result;
    n -= piece;
    m_zlib.next_in = m_input.get();
    m_zlib.avail_in = piece;
    // A full output buffer may mean that more is waiting, so another round runs. If nothing was
    // left, that round produces 0 bytes, writes nothing and ends the loop.
    do {
      m_zlib.next_out = m_output.get();
      m_zlib.avail_out = m_output_size;
      const int status = deflate(&m_zlib, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_BUF_ERROR) return RESULT_DATA_ERROR;
      if (ResultCode result = WriteProduced(); result != RESULT_OK) return result;
    } while (m_zlib.avail_out == 0);
  }
  return RESULT_OK;
}

ResultCode CZlibTransfer::FinishDeflate() {
  if (m_mode != Mode::kDeflate) return RESULT_DATA_ERROR;
  m_zlib.next_in = nullptr;
  m_zlib.avail_in = 0;
  for (;;) {
    m_zlib.next_out = m_output.get();
    m_zlib.avail_out = m_output_size;
    const int status = deflate(&m_zlib, Z_FINISH);
    // Written before the status is looked at, because the round that ends the stream also carries
    // its last bytes.
    if (ResultCode result = WriteProduced(); result != RESULT_OK) return result;
    if (status == Z_STREAM_END) return RESULT_OK;
    // With a whole output buffer each round, finishing always makes progress until the end.
    const bool progressed = m_zlib.avail_out < m_output_size;
    if (status != Z_OK && !(status == Z_BUF_ERROR && progressed)) return RESULT_DATA_ERROR;
  }
}

// Only releases; bytes zlib still holds are discarded if FinishDeflate has not run.
ResultCode CZlibTransfer::EndDeflate() {
  EndZlib();
  FreeBuffers();
  return RESULT_OK;
}

namespace {

// For the whole source, size 1000 at position 400 gives 600. A position at or past the end gives 0
// instead of wrapping to a huge count.
std::uint32_t SourceBytes(CInputStream* source, std::uint32_t n) {
  if (n != ZLIB_WHOLE_SOURCE) return n;
  const std::uint32_t size = source->Size();
  const std::uint32_t position = source->Tell();
  return size > position ? size - position : 0;
}

}  // namespace

ResultCode InflateStream(COutputStream* destination, CInputStream* source, std::uint32_t n) {
  CZlibTransfer transfer;
  if (ResultCode result = transfer.BeginInflate(destination, source, CZlibTransfer::kDefaultBufferSize);
      result != RESULT_OK) {
    return result;
  }
  const ResultCode result = transfer.InflateBytes(SourceBytes(source, n));
  const ResultCode ended = transfer.EndInflate();
  // A failed read or write usually leaves the stream unended too, so the first result takes
  // precedence over the cut-short error.
  return result != RESULT_OK ? result : ended;
}

ResultCode InflateFileToMemory(void* destination, std::uint32_t capacity, FileHandle file, std::uint32_t n) {
  CFileInputStream source;
  if (ResultCode result = source.UseHandle(file); result != RESULT_OK) return result;
  CMemoryOutputStream output;
  output.SetBuffer(destination, capacity);
  const ResultCode result = InflateStream(&output, &source, n);
  source.Detach();
  return result;
}

ResultCode DeflateStream(COutputStream* destination, CInputStream* source, std::uint32_t n, int level) {
  CZlibTransfer transfer;
  if (ResultCode result =
          transfer.BeginDeflate(destination, source, CZlibTransfer::kDefaultBufferSize, level);
      result != RESULT_OK) {
    return result;
  }
  ResultCode result = transfer.DeflateBytes(SourceBytes(source, n));
  // Finishing is skipped after a failure, so the destination then holds an incomplete zlib stream.
  if (result == RESULT_OK) result = transfer.FinishDeflate();
  transfer.EndDeflate();
  return result;
}
