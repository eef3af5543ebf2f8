/*
 * Recognises AIFF and uncompressed AIFC streams, finds their samples and hands them out as
 * little-endian PCM. IsAiffStream only probes and stops at COMM, while ParseAiff walks on until
 * both COMM and SSND are known. cAiffSource::Open keeps the start and length that ParseAiff
 * reports, and ReadNative treats them as the window it may read. Rewind and Seek move m_position
 * and the stream together. The stream is borrowed: Close drops the pointer and frees nothing.
 */
#include "media/sound/aiff_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/sound/wave_source.h"

namespace {

bool Is(const std::uint8_t* id, const char* text) { return std::memcmp(id, text, 4) == 0; }

// "FORM", its size and the form type; 0 not an AIFF, 1 AIFF, 2 AIFC.
int ReadForm(CInputStream* s) {
  s->Seek(0, SEEK_FROM_START);
  std::uint8_t head[12];
  if (s->ReadExact(head, 12) != RESULT_OK || !Is(head, "FORM")) return 0;
  if (Is(head + 8, "AIFF")) return 1;
  if (Is(head + 8, "AIFC")) return 2;
  return 0;
}

}  // namespace

// The mantissa carries its integer bit explicitly, hence the 63 taken off beside the bias of
// 16383. For 44100 the bytes are 40 0E AC 44 and six zeros: exponent 16398, mantissa 0xAC44
// shifted left by 48, scaled by 2 to the -48.
double ExtendedToDouble(const std::uint8_t* b) {
  const int sign = (b[0] & 0x80) ? -1 : 1;
  const int exponent = ((b[0] & 0x7F) << 8) | b[1];
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | b[2 + i];
  if (exponent == 0x7FFF) return std::nan("");
  if (mantissa == 0) return 0.0;
  return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

int IsAiffStream(CInputStream* stream) {
  if (stream == nullptr) return 0;
  const int form = ReadForm(stream);
  int accepted = 0;
  const std::uint64_t end = stream->Size();
  std::uint64_t at = 12;
  while (form != 0 && at + 8 <= end) {
    stream->Seek(static_cast<std::int32_t>(at), SEEK_FROM_START);
    std::uint8_t id[4];
    std::uint32_t size = 0;
    if (stream->ReadExact(id, 4) != RESULT_OK || stream->ReadU32BE(&size) != RESULT_OK) break;
    if (Is(id, "COMM")) {
      std::uint8_t comm[22] = {};
      const std::uint32_t n = size < 22 ? size : 22;
      if (stream->ReadExact(comm, n) != RESULT_OK) break;
      if (form == 1) {
        accepted = 1;
      } else {
        // The compression type follows 18 bytes of channels, frame count, sample size and rate. A
        // shorter chunk leaves zeros here that would pass for type 0, so n must reach 22.
        const std::uint8_t* type = comm + 18;
        accepted = n >= 22 && (std::memcmp(type, "\0\0\0\0", 4) == 0 || Is(type, "NONE")) ? 1 : 0;
      }
      break;
    }
    // Chunks are padded to an even length that the size field leaves out: size 5 advances by 8 + 5
    // + 1 = 14.
    at += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
  }
  stream->Seek(0, SEEK_FROM_START);
  return accepted;
}

int ParseAiff(CInputStream* stream, std::uint32_t* data_start, std::uint32_t* data_length, WaveFormat* native) {
  const int form = ReadForm(stream);
  if (form == 0) return 7;
  bool have_comm = false, have_ssnd = false;
  std::uint32_t frames = 0;
  const std::uint64_t end = stream->Size();
  std::uint64_t at = 12, sound_end = 0;
  while (!(have_comm && have_ssnd)) {
    if (at + 8 > end) return 7;
    stream->Seek(static_cast<std::int32_t>(at), SEEK_FROM_START);
    std::uint8_t id[4];
    std::uint32_t size = 0;
    if (stream->ReadExact(id, 4) != RESULT_OK || stream->ReadU32BE(&size) != RESULT_OK) return 7;
    const std::uint64_t contents = at + 8;
    if (Is(id, "SSND") && size >= 8) {
      if (contents + 8 > end) return 7;
      *data_start = static_cast<std::uint32_t>(contents + 8);
      // The samples follow two 4-byte fields. With the chunk at 54 and size 4008, data starts at
      // 70 and ends at 4070; a size running past the stream is cut to its end.
      sound_end = std::min<std::uint64_t>(contents + size, end);
      have_ssnd = true;
    } else if (Is(id, "COMM")) {
      std::uint8_t comm[22] = {};
      const std::uint32_t n = size < 22 ? size : 22;
      if (n < 18 || stream->ReadExact(comm, n) != RESULT_OK) return 7;
      if (form == 2) {
        const std::uint8_t* type = comm + 18;
        if (n < 22 || !(std::memcmp(type, "\0\0\0\0", 4) == 0 || Is(type, "NONE"))) return 9;
      }
      const std::uint16_t channels = static_cast<std::uint16_t>(comm[0] << 8 | comm[1]);
      frames = static_cast<std::uint32_t>(comm[2]) << 24 | comm[3] << 16 | comm[4] << 8 | comm[5];
      const std::uint16_t bits = static_cast<std::uint16_t>(comm[6] << 8 | comm[7]);
      const double rate = ExtendedToDouble(comm + 8);
      // Checked before the cast, since converting a NaN or an oversized double to an integer is
      // undefined. 192000.5 passes and truncates to 192000.
      if (!std::isfinite(rate) || rate < 1000.0 || rate >= 192001.0) return 8;
      native->formatTag = 1;
      native->channels = channels;
      native->samplesPerSecond = static_cast<std::uint32_t>(rate);
      native->bitsPerSample = bits;
      native->blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
      native->averageBytesPerSecond = channels * (bits / 8u) * native->samplesPerSecond;
      native->extraSize = 0;
      if (!CheckPcmFormat(native)) return 8;
      have_comm = true;
    }
    at = contents + size + (size & 1u);
  }
  // The smaller of the declared and the present length wins, rounded down to whole frames: 1000
  // frames of 4 bytes claim 4000, but with 3998 present the result is 3996. The product is 64-bit
  // so a large frame count cannot wrap.
  const std::uint64_t claimed = static_cast<std::uint64_t>(frames) * native->blockAlign;
  const std::uint64_t there = sound_end > *data_start ? sound_end - *data_start : 0;
  std::uint64_t length = claimed < there ? claimed : there;
  length -= length % native->blockAlign;
  *data_length = static_cast<std::uint32_t>(length);
  return 0;
}

// Every parse error becomes 7 here. Because Close runs first, a failed Open leaves the source
// closed with no stream, even if it was open before.
int cAiffSource::Open(CInputStream* stream) {
  Close();
  if (stream == nullptr) return 7;
  WaveFormat native;
  if (ParseAiff(stream, &m_data_start, &m_data_length, &native) != 0) return 7;
  m_native_format = native;
  m_output_format = native;
  m_stream = stream;
  m_position = 0;
  m_opened = true;
  stream->Seek(static_cast<std::int32_t>(m_data_start), SEEK_FROM_START);
  return 0;
}

void cAiffSource::Close() {
  m_opened = false;
  m_stream = nullptr;
}

int cAiffSource::Rewind() {
  m_position = 0;
  if (m_stream != nullptr) m_stream->Seek(static_cast<std::int32_t>(m_data_start), SEEK_FROM_START);
  return 1;
}

int cAiffSource::Seek(std::uint64_t bytes) {
  // While converting, callers count in output bytes. With a ratio of 2 and 4-byte frames, 1002
  // becomes 501 and then 500.
  if (m_converting && m_size_ratio > 0) bytes = static_cast<std::uint64_t>(static_cast<double>(bytes) / m_size_ratio);
  // Aligned to whole frames, so the byte swap never starts mid-sample.
  const std::uint32_t block = m_native_format.blockAlign != 0 ? m_native_format.blockAlign : 1;
  bytes -= bytes % block;
  m_position = bytes;
  if (m_stream != nullptr)
    m_stream->Seek(static_cast<std::int32_t>(m_data_start + std::min<std::uint64_t>(bytes, m_data_length)),
                   SEEK_FROM_START);
  return 1;
}

std::uint64_t cAiffSource::GetLength() {
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(m_data_length) * m_size_ratio) : m_data_length;
}

std::uint64_t cAiffSource::GetPosition() {
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(m_position) * m_size_ratio) : m_position;
}

ResultCode cAiffSource::Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
  *got = 0;
  if (!m_opened) return RESULT_READ_ERROR;
  return ReadConverted(buffer, wanted, got);
}

ResultCode cAiffSource::ReadNative(void* buffer, std::uint32_t n, std::uint32_t* got) {
  *got = 0;
  const std::uint32_t sample = m_native_format.bitsPerSample / 8u;
  const std::uint64_t end = static_cast<std::uint64_t>(m_data_start) + m_data_length;
  const std::uint64_t at = m_stream->Tell();
  const std::uint64_t left = end > at ? end - at : 0;
  if (n > left) n = static_cast<std::uint32_t>(left);
  n -= n % sample;
  if (n == 0) return RESULT_END_OF_DATA;
  std::uint32_t count = 0;
  ResultCode result = m_stream->Read(buffer, n, &count);
  if (count % sample != 0) {
    // Keep the odd byte for the next read, so the swap never shifts by a byte.
    m_stream->Seek(-1, SEEK_FROM_CURRENT);
    --count;
  }
  if ((result == RESULT_OK || result == RESULT_END_OF_DATA) && count > 0) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (sample == 1) {
      // Adding 128 modulo 256 maps signed to unsigned: -128 becomes 0, 0 becomes 128 and 127
      // becomes 255.
      for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] + 128);
    } else {
      for (std::uint32_t i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
    }
    // An end of data that still brought bytes counts as success; the next call finds nothing left
    // and reports the end.
    result = RESULT_OK;
  }
  *got = count;
  m_position += count;
  // An empty read is never reported as RESULT_OK, so a caller looping until the end cannot spin.
  return count > 0 ? result : (result == RESULT_OK ? RESULT_END_OF_DATA : result);
}
