// The frame layer: the stream check, headers, the input buffer, sync search and unit lengths.
#include <cstring>

#include "media/sound/mpeg_decoder.h"
#include "media/sound/mpeg_tables.h"

namespace mpeg {

namespace {

// Bitrate, padding and the exact stereo mode may differ between frames of one stream, so variable
// bitrate passes; only a change between mono and two channels counts.
bool SameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex &&
         (a.mode == 3) == (b.mode == 3);
}

// The table holds kbit/s, and both lower versions share its second row. The header must already
// have passed the version and layer checks, since its fields index the table directly.
int BitrateOf(const FrameHeader& h) { return kBitrates[h.version == 0 ? 0 : 1][h.layer][h.bitrateIndex] * 1000; }

}  // namespace

// Fields are stored as they are parsed, so after a false answer the header may be half filled.
// Example: FF FB 90 00 gives version bits 3 (MPEG-1), layer bits 1 (Layer III), no CRC, bitrate
// index 9 and rate index 0.
bool ParseHeaderBytes(const std::uint8_t b[4], FrameHeader* h) {
  if (b[0] != 0xFF || b[1] < 0xE0) return false;
  static const int kVersions[4] = {2, -1, 1, 0};
  h->version = kVersions[(b[1] >> 3) & 3];
  const int layer_bits = (b[1] >> 1) & 3;
  if (h->version < 0 || layer_bits == 0) return false;
  h->layer = 3 - layer_bits;
  if (h->version == 2 && h->layer != 2) return false;
  h->crc = (b[1] & 1) == 0 ? 1 : 0;
  h->bitrateIndex = b[2] >> 4;
  h->rateIndex = (b[2] >> 2) & 3;
  h->padding = (b[2] >> 1) & 1;
  h->mode = b[3] >> 6;
  h->modeExtension = (b[3] >> 4) & 3;
  h->emphasis = b[3] & 3;
  return h->rateIndex != 3 && h->bitrateIndex != 0 && h->bitrateIndex != 15;
}

int FrameBytes(const FrameHeader& h) {
  if (h.rateIndex == 3 || h.bitrateIndex == 0 || h.bitrateIndex == 15) return 0;
  const int rate = kSampleRates[h.rateIndex] >> h.version;
  const int bitrate = BitrateOf(h);
  if (h.layer == 0) return (12 * bitrate / rate + h.padding) * 4;
  if (h.layer == 1 || h.version == 0) return 144 * bitrate / rate + h.padding;
  return 72 * bitrate / rate + h.padding;
}

bool ScanMpegStream(cByteReader* input, StreamScan* scan) {
  if (input == nullptr) return false;
  const bool seekable = (input->Flags() & cByteReader::kSeekable) != 0;
  if (seekable) input->Seek(0);
  std::uint8_t head[10];
  if (input->Peek(head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
    // The tag size has 7 bits per byte, the top bit being dropped: bytes 00 00 02 01 mean 2 * 128
    // + 1 = 257. The size leaves out the 10-byte tag header, and a footer, flagged by 0x10, adds
    // another 10.
    std::uint64_t size = (static_cast<std::uint64_t>(head[6] & 0x7F) << 21) | ((head[7] & 0x7F) << 14) |
                         ((head[8] & 0x7F) << 7) | (head[9] & 0x7F);
    size += (head[5] & 0x10) != 0 ? 20 : 10;
    if (seekable) {
      if (size >= input->Size()) return false;
      input->Seek(input->Position() + size);
    } else {
      // Without seeking, the tag is read and thrown away piece by piece. Short reads are fine
      // because only the bytes received are subtracted; an end inside the tag fails the check.
      std::uint8_t skip[4096];
      while (size > 0) {
        const std::uint32_t n = size < sizeof skip ? static_cast<std::uint32_t>(size) : sizeof skip;
        const std::int64_t got = input->Read(skip, n);
        if (got <= 0) return false;
        size -= static_cast<std::uint64_t>(got);
      }
    }
  }
  // The first 0xFF byte, searching no further than the end of the stream.
  for (;;) {
    // Peeking leaves the 0xFF itself unread, so the position ends up on it. Only this first 0xFF
    // is tried: if no valid header starts there, the scan fails below.
    std::uint8_t chunk[4096];
    const std::int64_t got = input->Peek(chunk, sizeof chunk);
    if (got <= 0) return false;
    const void* hit = std::memchr(chunk, 0xFF, static_cast<std::size_t>(got));
    const std::uint32_t skip = hit != nullptr ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - chunk)
                                              : static_cast<std::uint32_t>(got);
    if (skip > 0 && input->Read(chunk, skip) != skip) return false;
    if (hit != nullptr) break;
  }
  const std::uint64_t first = input->Position();
  std::uint8_t bytes[4];
  FrameHeader header;
  if (input->Peek(bytes, 4) != 4 || !ParseHeaderBytes(bytes, &header)) return false;
  // The header one frame further on must belong to the same stream, when the stream holds one.
  const int frame = FrameBytes(header);
  if (seekable) {
    // A stream that ends before a second header is accepted on its first header alone.
    if (first + frame + 4 <= input->Size()) {
      input->Seek(first + frame);
      FrameHeader next;
      const bool ok = input->Peek(bytes, 4) == 4 && ParseHeaderBytes(bytes, &next) && SameStream(header, next);
      input->Seek(first);
      if (!ok) return false;
    }
  } else {
    // The largest frame is MPEG-1 Layer II with 384,000 bit/s at 32,000 Hz: 1,728 bytes plus 1 of
    // padding, so with the next header 1,733 bytes are needed. A shorter peek means the stream
    // ends here, and the comparison is dropped.
    std::uint8_t ahead[1800];
    const std::int64_t got = input->Peek(ahead, static_cast<std::uint32_t>(frame + 4));
    FrameHeader next;
    if (got == frame + 4 && !(ParseHeaderBytes(ahead + frame, &next) && SameStream(header, next))) return false;
  }
  scan->layer = header.layer;
  scan->version = header.version;
  scan->rate = kSampleRates[header.rateIndex] >> header.version;
  scan->stereo = header.mode != 3 ? 1 : 0;
  scan->bitrate = BitrateOf(header);
  scan->firstFrame = first;
  if (!seekable || header.layer != 2) return true;
  // Layer III: the average bitrate of the first 8 frames, over as many as are there.
  std::int64_t sum = 0;
  int count = 0;
  std::uint64_t at = first;
  // The first pass meets the header already checked above, so count is at least 1 at the division
  // below. A seek that misses its target, the end of the data or a foreign header ends the
  // averaging early.
  for (int i = 0; i < 8; ++i) {
    input->Seek(at);
    FrameHeader h;
    if (input->Position() != at || input->Peek(bytes, 4) != 4 || !ParseHeaderBytes(bytes, &h) ||
        !SameStream(header, h)) {
      break;
    }
    sum += BitrateOf(h);
    ++count;
    at += static_cast<std::uint64_t>(h.padding) +
          static_cast<std::uint64_t>(BitrateOf(h)) * (h.version != 0 ? 72 : 144) / scan->rate;
  }
  // A plain mean is enough, as frames of one stream all last equally long: 128,000 and 192,000
  // bit/s average to 160,000.
  scan->bitrate = static_cast<int>(sum / count);
  input->Seek(first);
  return true;
}

}  // namespace mpeg

using mpeg::FrameHeader;

// The bit limit is the whole capacity, not the bytes present, so reads past the data see the zeros
// written here. The position of m_input is not changed.
void cMpegDecoder::ResetInput() {
  m_buffered = 0;
  m_input_ended = false;
  std::memset(m_buffer, 0, sizeof m_buffer);
  m_bits.data = m_buffer;
  m_bits.limit = std::uint64_t{kInputCapacity} * 8;
  m_bits.position = 0;
  m_frame_start_bits = 0;
}

// Moves the unread bytes to the front and tops the buffer up. Bit positions are rebased by whole
// bytes, keeping the offset within a byte: position 8005 drops 1,000 bytes and becomes 5.
void cMpegDecoder::FillBuffer() {
  std::uint32_t byte = static_cast<std::uint32_t>(m_bits.position >> 3);
  // The position may lie past the buffered data after a skip. The clamp keeps the unsigned
  // subtraction from wrapping, and the overshoot stays in m_bits.position, so it carries over into
  // the bytes read next.
  if (byte > m_buffered) byte = m_buffered;
  const std::uint32_t left = m_buffered - byte;
  if (left > m_refill_threshold) return;
  if (byte > 0) {
    std::memmove(m_buffer, m_buffer + byte, left);
    m_bits.position -= std::uint64_t{byte} * 8;
    m_frame_start_bits = m_frame_start_bits >= std::uint64_t{byte} * 8 ? m_frame_start_bits - std::uint64_t{byte} * 8 : 0;
    m_buffered = left;
  }
  while (m_buffered < 2048 && !m_input_ended && m_input != nullptr) {
    const std::int64_t got = m_input->Read(m_buffer + m_buffered, kInputCapacity - m_buffered);
    if (got <= 0) {
      m_input_ended = true;
      break;
    }
    m_buffered += static_cast<std::uint32_t>(got);
  }
  // Old bytes behind the data must not be taken for a header or samples; zeros cannot form a sync.
  std::memset(m_buffer + m_buffered, 0, sizeof m_buffer - m_buffered);
}

bool cMpegDecoder::FindSync() {
  // Headers start on byte boundaries, so a position inside a byte moves up to the next one: 21
  // becomes 24.
  m_bits.position = (m_bits.position + 7) & ~std::uint64_t{7};
  for (;;) {
    FillBuffer();
    std::uint32_t i = static_cast<std::uint32_t>(m_bits.position >> 3);
    if (i >= m_buffered || m_buffered - i < 4) return false;
    for (; i + 1 < m_buffered; ++i) {
      if (m_buffer[i] == 0xFF && m_buffer[i + 1] >= 0xE0) {
        // In a run of sync pairs the last 0xFF starts the header, unless the bytes here already
        // make one: an MPEG-1 Layer I header without CRC has 0xFF as its second byte.
        mpeg::FrameHeader here;
        // Example: in FF FF FB 90 the first byte would give bitrate index 15, which is refused, so
        // the start moves on to FF FB 90.
        while (i + 2 < m_buffered && m_buffer[i + 1] == 0xFF && m_buffer[i + 2] >= 0xE0 &&
               !(i + 4 <= m_buffered && mpeg::ParseHeaderBytes(m_buffer + i, &here))) {
          ++i;
        }
        m_frame_start_bits = std::uint64_t{i} * 8;
        // Stands just behind the 11 sync bits, where FindHeader reads the version.
        m_bits.position = m_frame_start_bits + 11;
        return true;
      }
    }
    if (m_input_ended) return false;
    // The last byte may be the first half of a sync, so it is kept and the next FillBuffer moves
    // it to the front.
    m_bits.position = std::uint64_t{m_buffered - 1} * 8;
  }
}

// With first set, every candidate becomes the reference itself, so only the validity of its fields
// decides; otherwise it must match the stored reference. m_header is replaced only on success.
bool cMpegDecoder::FindHeader(bool first) {
  static const int kVersions[4] = {2, -1, 1, 0};
  for (;;) {
    if (!FindSync()) {
      // An index of 0 makes FrameBytes answer 0, so SkipToFrameEnd then moves nothing.
      m_header.bitrateIndex = 0;
      return false;
    }
    FrameHeader h;
    h.version = kVersions[m_bits.Get(2)];
    const int layer_bits = static_cast<int>(m_bits.Get(2));
    h.layer = 3 - layer_bits;
    h.crc = m_bits.Bit() == 0 ? 1 : 0;
    h.bitrateIndex = static_cast<int>(m_bits.Get(4));
    h.rateIndex = static_cast<int>(m_bits.Get(2));
    h.padding = static_cast<int>(m_bits.Bit());
    m_bits.Skip(1);
    h.mode = static_cast<int>(m_bits.Get(2));
    h.modeExtension = static_cast<int>(m_bits.Get(2));
    m_bits.Skip(2);
    h.emphasis = static_cast<int>(m_bits.Get(2));
    const int stereo = h.mode != 3 ? 1 : 0;
    if (first) {
      m_first_version = h.version;
      m_first_layer = h.layer;
      m_first_rate_index = h.rateIndex;
      m_first_stereo = stereo;
    }
    if (h.version >= 0 && layer_bits != 0 && h.version == m_first_version && h.layer == m_first_layer &&
        h.rateIndex == m_first_rate_index && h.rateIndex != 3 && h.bitrateIndex != 0 && h.bitrateIndex != 15 &&
        stereo == m_first_stereo) {
      // The CRC is stepped over, not verified.
      if (h.crc != 0) m_bits.Skip(16);
      m_header = h;
      return true;
    }
    // The position is 32 bits past the header start here; going back 20 leaves 12, which FindSync
    // rounds up to 16, so the search resumes at the third byte.
    m_bits.position -= 20;
  }
}

// Moves forwards only: when decoding has already read past the computed end, the position stays.
void cMpegDecoder::SkipToFrameEnd() {
  const std::uint64_t end = m_frame_start_bits + std::uint64_t(mpeg::FrameBytes(m_header)) * 8;
  if (end > m_bits.position) m_bits.position = end < m_bits.limit ? end : m_bits.limit;
}

void cMpegDecoder::SetUnitLength(int bitrate) {
  const std::int64_t rate = mpeg::kSampleRates[m_header.rateIndex] >> m_header.version;
  const std::int64_t k = m_header.layer == 0 ? 36 : 144;
  m_slot_size = m_header.layer == 0 ? 4 : 1;
  m_unit_rate = rate;
  m_quotient = bitrate * k / rate;
  m_remainder = bitrate * k % rate;
  m_look_ahead = 0;
  // Smaller units need more of them to cover the same stretch of main data: for MPEG-1 a quotient
  // of 417 gives 510 / 379 + 3 = 4, one of 104 gives 510 / 66 + 3 = 10.
  if (m_header.layer == 2) {
    // A quotient of 38 or less leaves hardly any main data per frame; the minimum is kept then.
    m_look_ahead = m_quotient > 38 ? static_cast<int>((m_header.version == 0 ? 510 : 254) / (m_quotient - 38)) + 3 : 3;
  }
  m_total_units = 0;
  if (bitrate > 0 && !m_non_seekable) {
    const std::uint64_t size = m_input->Size();
    const std::uint64_t bytes = size > m_first_frame_offset ? size - m_first_frame_offset : 0;
    const std::uint64_t numerator = (static_cast<std::uint64_t>(m_slot_size) + bytes) * static_cast<std::uint64_t>(rate);
    const std::uint64_t denominator = static_cast<std::uint64_t>(m_remainder + rate * m_quotient) * m_slot_size;
    // Rounds to the nearest whole unit. The total stays 0 for an input that cannot seek.
    if (denominator > 0) m_total_units = (2 * numerator + denominator) / (2 * denominator);
  }
}
