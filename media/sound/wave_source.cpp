/*
 * Reads RIFF/WAVE sounds and delivers their samples as PCM, decoding Microsoft ADPCM to 16 bits on
 * the way. ParseWave locates the format and data chunks, Open checks them and fills the source's
 * state, and ReadNative then pulls bytes from the stream, directly for PCM or through an input and
 * an output buffer for ADPCM. The stream's own position is part of that state: ReadNative asks it
 * how much is left, so nothing else may move the stream between reads. m_position counts native
 * PCM bytes, while Seek, GetLength and GetPosition talk to callers in converted bytes, scaled by
 * m_size_ratio.
 */
#include "media/sound/wave_source.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Packs the first character into the lowest byte, so the result compares directly with what
// ReadU32LE returns: "RIFF" becomes 0x46464952. The casts through an unsigned byte prevent sign
// extension.
constexpr std::uint32_t Tag(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24;
}

bool ReadExact(CInputStream* s, void* out, std::uint32_t n) { return s->ReadExact(out, n) == RESULT_OK; }

// "RIFF", its size and "WAVE"; false for anything else.
bool ReadRiffHeader(CInputStream* s, std::uint32_t* riff_size) {
  s->Seek(0, SEEK_FROM_START);
  std::uint32_t riff = 0, wave = 0;
  return s->ReadU32LE(&riff) == RESULT_OK && riff == Tag("RIFF") && s->ReadU32LE(riff_size) == RESULT_OK &&
         s->ReadU32LE(&wave) == RESULT_OK && wave == Tag("WAVE");
}

}  // namespace

// Returns 1 and sets the tag when a format chunk is found, otherwise 0 with the tag untouched. The
// stream is left wherever the search ended.
int ReadWaveFormatTag(CInputStream* stream, std::uint16_t* tag) {
  if (stream == nullptr) return 0;
  std::uint32_t riff_size = 0;
  if (!ReadRiffHeader(stream, &riff_size) || riff_size <= 4) return 0;
  const std::uint64_t end = stream->Size();
  // Offsets count from byte 8, where the RIFF size begins to apply. The first four bytes are the
  // word "WAVE", so the first chunk header is at byte 12. The 64-bit type keeps a huge chunk size
  // from wrapping the sum.
  std::uint64_t offset = 4;
  while (offset < riff_size) {
    const std::uint64_t at = 8 + offset;
    if (at + 8 > end) return 0;
    stream->Seek(static_cast<std::int32_t>(at), SEEK_FROM_START);
    std::uint32_t id = 0, size = 0;
    if (stream->ReadU32LE(&id) != RESULT_OK || stream->ReadU32LE(&size) != RESULT_OK) return 0;
    if (id == Tag("fmt ")) {
      std::uint8_t pcm[16];
      if (!ReadExact(stream, pcm, 16)) return 0;
      *tag = static_cast<std::uint16_t>(pcm[0] | (pcm[1] << 8));
      return 1;
    }
    offset += static_cast<std::uint64_t>(size) + 8;
  }
  return 0;
}

// Accepts tags 1 (PCM) and 2 (Microsoft ADPCM), and rewinds whatever the result so that the next
// reader starts at the beginning. A yes covers the tag alone; Open may still refuse the sound.
int IsWaveStream(CInputStream* stream) {
  std::uint16_t tag = 0;
  const int found = ReadWaveFormatTag(stream, &tag);
  if (stream != nullptr) stream->Seek(0, SEEK_FROM_START);
  return found != 0 && (tag == 1 || tag == 2) ? 1 : 0;
}

// Returns 0 when both chunks are found, in either order; 1 when memory runs out; 2 when a chunk is
// absent; 4 for a wrong or truncated file; 5 when a format other than PCM has no extra size field.
// On success the record has at least 18 bytes, which Open relies on when it copies a WaveFormat
// out of it.
int ParseWave(CInputStream* stream, std::uint32_t* data_start, std::uint32_t* data_length,
              std::vector<std::uint8_t>* record) {
  std::uint32_t riff_size = 0;
  stream->Seek(0, SEEK_FROM_START);
  std::uint32_t riff = 0, wave = 0;
  if (stream->ReadU32LE(&riff) != RESULT_OK || stream->ReadU32LE(&riff_size) != RESULT_OK) return 4;
  if (stream->ReadU32LE(&wave) != RESULT_OK || riff != Tag("RIFF") || wave != Tag("WAVE")) return 4;
  if (riff_size < 5) return 2;
  const std::uint64_t end = stream->Size();
  bool have_format = false, have_data = false;
  std::uint64_t offset = 4;
  while (offset < riff_size) {
    const std::uint64_t at = 8 + offset;
    if (at + 8 > end) return 4;
    stream->Seek(static_cast<std::int32_t>(at), SEEK_FROM_START);
    std::uint32_t id = 0, size = 0;
    if (stream->ReadU32LE(&id) != RESULT_OK || stream->ReadU32LE(&size) != RESULT_OK) return 4;
    const std::uint64_t contents = at + 8;
    // The first format chunk counts, and later ones are stepped over like unknown chunks. The same
    // goes for data.
    if (id == Tag("fmt ") && !have_format) {
      if (size < 16) return 4;
      std::uint8_t pcm[16];
      if (!ReadExact(stream, pcm, 16)) return 4;
      std::uint16_t extra = 0;
      const std::uint16_t tag = static_cast<std::uint16_t>(pcm[0] | (pcm[1] << 8));
      // PCM chunks may end after 16 bytes, so their extra size is taken as 0 without being read.
      // Other formats must have the field: with 32 extra bytes the chunk has to hold at least 50.
      if (tag != 1 && (size < 18 || stream->ReadU16LE(&extra) != RESULT_OK)) return 5;
      try {
        record->assign(18u + extra, 0);
      } catch (const std::bad_alloc&) {
        return 1;
      }
      std::memcpy(record->data(), pcm, 16);
      (*record)[16] = static_cast<std::uint8_t>(extra & 0xFF);
      (*record)[17] = static_cast<std::uint8_t>(extra >> 8);
      if (extra > 0 && (size < 18u + extra || !ReadExact(stream, record->data() + 18, extra))) return 4;
      have_format = true;
    } else if (id == Tag("data") && !have_data) {
      *data_start = static_cast<std::uint32_t>(contents);
      // A data chunk that claims more than the stream holds is cut to what is there, so a
      // truncated file still plays up to its end.
      const std::uint64_t there = end > contents ? end - contents : 0;
      *data_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, there));
      have_data = true;
    }
    // Stops as soon as both are known, so damage in later chunks does not matter.
    if (have_format && have_data) return 0;
    offset += static_cast<std::uint64_t>(size) + 8;
  }
  return 2;
}

// Accepts mono or stereo, 8 or 16 bits, 1000 to 192000 Hz. The block size must agree with the
// rest, for example 4 for 16-bit stereo, whereas the byte rate is not checked but recomputed.
bool CheckPcmFormat(WaveFormat* f) {
  if (f->formatTag != 1 || (f->channels != 1 && f->channels != 2)) return false;
  if (f->bitsPerSample != 8 && f->bitsPerSample != 16) return false;
  if (f->blockAlign != f->channels * f->bitsPerSample / 8) return false;
  if (f->samplesPerSecond < 1000 || f->samplesPerSecond > 192000) return false;
  f->averageBytesPerSecond = f->blockAlign * f->samplesPerSecond;
  return true;
}

// Returns 0 on success, 1 when the buffers cannot be allocated and 7 for a sound it cannot use.
// The stream and the opened flag are set only after the checks have passed, so a failed Open
// leaves the source closed.
int cWavSource::Open(CInputStream* stream) {
  Close();
  if (stream == nullptr) return 7;
  std::vector<std::uint8_t> record;
  std::uint32_t start = 0, length = 0;
  if (ParseWave(stream, &start, &length, &record) != 0) return 7;
  WaveFormat native;
  std::memcpy(&native, record.data(), sizeof native);
  if (native.formatTag == 2) {
    if (!ReadMsAdpcmFormat(record.data(), static_cast<std::uint32_t>(record.size()), &m_adpcm_format)) return 7;
    // From here the format describes the decoded samples, not the stored ones: 22050 Hz stereo
    // gets a block of 4 bytes and 88200 bytes per second.
    native.formatTag = 1;
    native.bitsPerSample = 16;
    native.blockAlign = static_cast<std::uint16_t>(native.channels * 2);
    native.averageBytesPerSecond = native.channels * native.samplesPerSecond * 2;
    native.extraSize = 0;
    if (!CheckPcmFormat(&native)) return 7;
    m_input.reset(new (std::nothrow) std::uint8_t[kInputBytes]);
    m_output.reset(new (std::nothrow) std::uint8_t[kOutputBytes]);
    if (m_input == nullptr || m_output == nullptr) {
      // Close returns at once while m_opened is false, so a buffer that was allocated alone has to
      // be released here.
      m_input.reset();
      m_output.reset();
      return 1;
    }
    m_adpcm = true;
  } else {
    native.extraSize = 0;
    if (!CheckPcmFormat(&native)) return 7;
    m_adpcm = false;
    // Drops an incomplete last sample frame: 1003 bytes of 16-bit stereo become 1000.
    // CheckPcmFormat has already ruled out a block size of zero.
    length -= length % native.blockAlign;
  }
  m_native_format = native;
  m_output_format = native;
  m_format_record = std::move(record);
  m_data_start = start;
  m_data_length = length;
  m_stream = stream;
  m_consumed = m_available = m_skip = 0;
  m_position = 0;
  m_opened = true;
  stream->Seek(static_cast<std::int32_t>(start), SEEK_FROM_START);
  return 0;
}

void cWavSource::Close() {
  if (!m_opened) return;
  m_format_record.clear();
  m_input.reset();
  m_output.reset();
  m_opened = false;
  m_stream = nullptr;
  m_consumed = m_available = m_skip = 0;
}

// Also clears m_ended, so a sound that stopped at a damaged block can be played again up to that
// point.
int cWavSource::Rewind() {
  m_position = 0;
  m_ended = false;
  m_consumed = m_available = m_skip = 0;
  if (m_stream != nullptr) m_stream->Seek(static_cast<std::int32_t>(m_data_start), SEEK_FROM_START);
  return 1;
}

int cWavSource::Seek(std::uint64_t bytes) {
  // The caller's offset is in converted bytes: with a ratio of 2, offset 8000 is native byte 4000.
  if (m_converting && m_size_ratio > 0) bytes = static_cast<std::uint64_t>(static_cast<double>(bytes) / m_size_ratio);
  m_consumed = m_available = m_skip = 0;
  m_ended = false;
  if (m_stream == nullptr) return 1;
  if (m_adpcm) {
    // To the block that holds the offset, then skip into it.
    const std::uint64_t per_block = static_cast<std::uint64_t>(m_adpcm_format.samplesPerBlock) * m_native_format.blockAlign;
    // ADPCM can only be decoded from the start of a block. With 500 samples per block in mono a
    // block yields 1000 bytes, so offset 2300 goes to block 2 and leaves 300 bytes in m_skip for
    // ReadNative to discard.
    const std::uint64_t block = bytes / per_block;
    const std::uint64_t block_offset = block * m_adpcm_format.blockAlign;
    if (block_offset >= m_data_length) {
      // Past the last block the stream is put at the end of the data, so the next read finds
      // nothing.
      m_stream->Seek(static_cast<std::int32_t>(m_data_start + m_data_length), SEEK_FROM_START);
    } else {
      m_stream->Seek(static_cast<std::int32_t>(m_data_start + block_offset), SEEK_FROM_START);
      m_skip = static_cast<std::uint32_t>(bytes - block * per_block);
    }
    m_position = bytes;
    return 1;
  }
  // The clamped value serves to place the stream inside the data; afterwards m_position takes the
  // requested offset, as in the ADPCM branch.
  m_position = std::min<std::uint64_t>(bytes, m_data_length);
  m_stream->Seek(static_cast<std::int32_t>(m_data_start + m_position), SEEK_FROM_START);
  m_position = bytes;
  return 1;
}

std::uint64_t cWavSource::GetLength() {
  // A 4-bit code becomes a 16-bit sample, hence the factor 4. Block headers are counted as if they
  // were codes, so for ADPCM this is an estimate and not an exact count.
  const std::uint64_t length = m_adpcm ? static_cast<std::uint64_t>(m_data_length) * 4 : m_data_length;
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(length) * m_size_ratio) : length;
}

std::uint64_t cWavSource::GetPosition() {
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(m_position) * m_size_ratio) : m_position;
}

ResultCode cWavSource::Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
  *got = 0;
  if (!m_opened) return 5;
  return ReadConverted(buffer, wanted, got);
}

// Delivers unconverted PCM and advances m_position by the bytes handed out. A short read still
// returns RESULT_OK; the end is reported by the call that yields nothing.
ResultCode cWavSource::ReadNative(void* buffer, std::uint32_t n, std::uint32_t* got) {
  *got = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!m_adpcm) {
    const std::uint64_t end = static_cast<std::uint64_t>(m_data_start) + m_data_length;
    const std::uint64_t at = m_stream->Tell();
    // The chunk's end is the limit, not the stream's, otherwise chunks that follow the data would
    // be played as sound.
    const std::uint64_t left = end > at ? end - at : 0;
    if (n > left) n = static_cast<std::uint32_t>(left);
    if (n == 0) return RESULT_END_OF_DATA;
    std::uint32_t count = 0;
    const ResultCode result = m_stream->Read(out, n, &count);
    if (result != RESULT_OK && result != RESULT_END_OF_DATA) return 5;
    *got = count;
    m_position += count;
    return count > 0 ? RESULT_OK : RESULT_END_OF_DATA;
  }
  // The largest whole number of blocks that fits the input buffer, so no block is split between
  // two refills.
  const std::uint32_t whole = kInputBytes / m_adpcm_format.blockAlign * m_adpcm_format.blockAlign;
  std::uint32_t delivered = 0;
  bool last = m_ended;
  while (delivered < n) {
    if (m_consumed >= m_available) {
      if (last) break;
      const std::uint64_t end = static_cast<std::uint64_t>(m_data_start) + m_data_length;
      const std::uint64_t at = m_stream->Tell();
      std::uint32_t want = whole;
      if (at + want > end) want = end > at ? static_cast<std::uint32_t>(end - at) : 0;
      std::uint32_t count = 0;
      if (want > 0) {
        const ResultCode result = m_stream->Read(m_input.get(), want, &count);
        if (result != RESULT_OK && result != RESULT_END_OF_DATA) {
          m_consumed = m_available = 0;
          return 5;
        }
      }
      // A short refill means the data are used up, but what it brought is still decoded and
      // delivered.
      if (count < whole) last = true;
      m_available = DecodeMsAdpcm(m_adpcm_format, m_input.get(), m_native_format, m_output.get(), count, kOutputBytes);
      m_consumed = 0;
      if (m_available == 0 && count > 0) {
        // The stream already stands behind the bad data, so without this flag the next call would
        // carry on decoding from there.
        m_ended = true;  // a damaged block ends the sound there
        break;
      }
      if (m_skip > 0) {
        // The skip left by Seek may exceed what this refill produced; the rest stays in m_skip and
        // the loop refills again.
        const std::uint32_t drop = std::min(m_skip, m_available);
        m_consumed = drop;
        m_skip -= drop;
      }
      if (m_consumed >= m_available) {
        if (last || count == 0) break;
        continue;
      }
    }
    // A request may span refills: for 1000 bytes with 600 decoded, this copies 600, and 400 come
    // from the next round. Bytes left over stay in the output buffer for the next call.
    const std::uint32_t take = std::min(n - delivered, m_available - m_consumed);
    std::memcpy(out + delivered, m_output.get() + m_consumed, take);
    m_consumed += take;
    delivered += take;
  }
  *got = delivered;
  m_position += delivered;
  return delivered > 0 ? RESULT_OK : RESULT_END_OF_DATA;
}
