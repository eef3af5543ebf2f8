// The decoder as a byte reader: set-up, units, reading, seeking and the control codes.
#include "media/sound/mpeg_decoder.h"

#include <cstring>

#include "media/sound/mpeg_tables.h"

// Decodes MPEG audio into PCM and presents it as a readable and, where the input allows, seekable
// byte stream. Output is made in units of 1152 samples per channel before down-sampling;
// DecodeUnit fills m_samples from one or more frames and Synthesise turns them into bytes.
// m_output holds a unit, m_consumed tells how much of it has been handed out, and m_unit counts
// the units begun. Init must succeed before reads or seeks work, because a zero m_bytes_per_unit
// makes them answer -1.
cMpegDecoder::cMpegDecoder() { Reset(); }

void cMpegDecoder::Reset() {
  cByteReader::Reset();
  m_input = nullptr;
  ResetInput();
  m_refill_threshold = 2048;
  m_header = mpeg::FrameHeader();
  m_first_layer = m_first_rate_index = m_first_version = m_first_stereo = 0;
  m_non_seekable = false;
  m_first_frame_offset = 0;
  m_slot_size = 1;
  m_quotient = m_remainder = m_unit_rate = 0;
  m_look_ahead = 0;
  m_fast_seek = false;
  std::memset(m_output, 0, sizeof m_output);
  m_unit = 0;
  m_consumed = 0;
  m_total_units = 0;
  m_bytes_per_unit = 0;
  m_end = false;
  m_first_frame_mode = false;
  m_channel_request = 0;
  m_down_shift = 0;
  m_bytes_per_sample = 2;
  m_stream_channels = m_decoded_channels = m_output_channels = 2;
  m_mix_down = m_duplicate = false;
  SetMatrix(nullptr);
  m_equaliser_on = false;
  m_equaliser576_on = false;
  for (float& f : m_equaliser) f = 1.0f;
  for (float& f : m_equaliser576) f = 1.0f;
  for (float& f : m_equaliser192) f = 1.0f;
  m_gain = 1.0f;
  std::memset(m_samples, 0, sizeof m_samples);
  ClearSynthesis();
  std::memset(m_reservoir, 0, sizeof m_reservoir);
  m_reservoir_fill = 0;
  std::memset(m_overlap, 0, sizeof m_overlap);
}

// The format is learnt by decoding the first unit. That unit stays in m_output with m_consumed at
// 0, so the first read delivers it rather than losing it. On failure the input is dropped and the
// readable flag stays clear.
int cMpegDecoder::Init(cByteReader* input, int* rate, int* stereo, bool sixteen_bit, int down_sampling,
                       int channel_request) {
  Reset();
  mpeg::GetTables();
  if (input == nullptr) return -1;
  m_input = input;
  ResetInput();
  m_channel_request = channel_request;
  m_down_shift = down_sampling < 0 ? 0 : down_sampling > 2 ? 2 : down_sampling;
  m_bytes_per_sample = sixteen_bit ? 2 : 4;
  m_first_frame_mode = true;
  if (!DecodeUnit(m_output)) {
    m_first_frame_mode = false;
    m_input = nullptr;
    return -1;
  }
  // Each version step and each down-sampling step halves the rate: a table rate of 44100 with
  // version 1 and shift 1 gives 11025.
  if (rate != nullptr) *rate = mpeg::kSampleRates[m_header.rateIndex] >> (m_header.version + m_down_shift);
  if (stereo != nullptr) *stereo = m_output_channels == 2 ? 1 : 0;
  m_first_frame_mode = false;
  m_flags = kReadable | (m_non_seekable ? 0 : kSeekable);
  m_position = 0;
  m_size = m_total_units * m_bytes_per_unit;
  return 0;
}

// Request 1 gives mono, 2 gives stereo, -2 gives the same mono signal on two channels, and other
// values follow the stream. Whenever both outputs would be equal or only one is wanted, a single
// channel is decoded and then mixed down or duplicated as needed.
void cMpegDecoder::SetUpChannels() {
  const int stream = m_stream_channels;
  m_mix_down = m_duplicate = false;
  if (m_channel_request == -2) {
    m_output_channels = 2;
    m_duplicate = true;
    m_mix_down = stream == 2;
  } else if (m_channel_request == 1) {
    m_output_channels = 1;
    m_mix_down = stream == 2;
  } else if (m_channel_request == 2) {
    m_output_channels = 2;
    m_duplicate = stream == 1;
  } else {
    m_output_channels = stream;
  }
  m_decoded_channels = m_mix_down || m_duplicate || stream == 1 ? 1 : 2;
}

bool cMpegDecoder::DecodeUnit(std::uint8_t* output) {
  mpeg::StreamScan scan;
  if (m_first_frame_mode) {
    if (!mpeg::ScanMpegStream(m_input, &scan)) return false;
    m_end = false;
    m_first_frame_offset = scan.firstFrame;
    m_non_seekable = (m_input->Flags() & kSeekable) == 0;
    m_refill_threshold = m_non_seekable ? kInputCapacity : 2048;
    ResetInput();
  }
  if (m_end) return false;
  // Cleared so that a frame missing at the end of the stream leaves silence instead of samples of
  // the previous unit.
  std::memset(m_samples, 0, sizeof m_samples);
  if (!FindHeader(m_first_frame_mode)) {
    if (m_first_frame_mode) return false;
    // Running out of headers still yields one last unit, which lets the filter history ring out;
    // m_end then makes the next call fail.
    m_end = true;
    if (m_first_layer == 2) Layer3Tail(0);
  } else {
    if (m_first_frame_mode) SetUnitLength(m_non_seekable ? 0 : scan.bitrate);
    switch (m_header.layer) {
      case 0:
        DecodeLayer1Frame(0);
        for (int frame = 1; frame < 3; ++frame) {
          if (!FindHeader(false)) {
            m_end = true;
            break;
          }
          DecodeLayer1Frame(12 * frame);
        }
        break;
      case 1:
        DecodeLayer2Frame();
        break;
      default:
        DecodeLayer3Frame(0, false);
        if (m_header.version != 0) {
          if (FindHeader(false)) {
            DecodeLayer3Frame(18, false);
          } else {
            m_end = true;
            Layer3Tail(18);
          }
        }
        break;
    }
    if (m_first_frame_mode) {
      m_stream_channels = m_header.mode == 3 ? 1 : 2;
      SetUpChannels();
      ClearSynthesis();
      m_consumed = 0;
      m_unit = 1;
      // For 16-bit stereo this is 2 * 2 * 1152 = 4608 bytes, or 2304 with a shift of 1.
      m_bytes_per_unit = static_cast<std::uint32_t>(m_bytes_per_sample * m_output_channels * 1152) >> m_down_shift;
    }
  }
  Synthesise(output);
  return true;
}

// On failure both counters keep their values, so the buffer still counts as used up and later
// reads end as well.
bool cMpegDecoder::DecodeNextIntoBuffer() {
  if (!DecodeUnit(m_output)) return false;
  ++m_unit;
  m_consumed = 0;
  return true;
}

std::int64_t cMpegDecoder::RawRead(void* buffer, std::uint32_t n) {
  if (m_bytes_per_unit == 0) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t delivered = 0;
  while (delivered < n) {
    if (m_consumed >= m_bytes_per_unit && !DecodeNextIntoBuffer()) break;
    std::uint32_t take = m_bytes_per_unit - m_consumed;
    if (take > n - delivered) take = n - delivered;
    std::memcpy(out + delivered, m_output + m_consumed, take);
    m_consumed += take;
    delivered += take;
  }
  return delivered;
}

// Looks no further than the current unit, so it may answer fewer than n bytes in mid-stream. It
// may decode the next unit, but leaves m_consumed alone so the bytes are read again.
std::int64_t cMpegDecoder::RawPeek(void* buffer, std::uint32_t n) {
  if (m_bytes_per_unit == 0) return -1;
  if (m_consumed >= m_bytes_per_unit && !DecodeNextIntoBuffer()) return 0;
  std::uint32_t take = m_bytes_per_unit - m_consumed;
  if (take > n) take = n;
  std::memcpy(buffer, m_output + m_consumed, take);
  return take;
}

std::int64_t cMpegDecoder::RawSeek(std::uint64_t offset) {
  if (m_non_seekable || m_bytes_per_unit == 0 || m_input == nullptr) return -1;
  const std::uint64_t unit_bytes = m_bytes_per_unit;
  const std::uint64_t total = m_total_units * unit_bytes;
  if (offset > total) offset = total;
  if (m_unit >= 1 && offset >= (m_unit - 1) * unit_bytes && offset < m_unit * unit_bytes) {
    m_consumed = static_cast<std::uint32_t>(offset - (m_unit - 1) * unit_bytes);
    return static_cast<std::int64_t>(offset);
  }
  // Decoding restarts before the target so that its state can settle. With 4608-byte units, a
  // look-ahead of 1 and fast seek off, offset 50000 lies 3920 bytes into unit 10: unit 8 is read
  // for its data only, unit 9 is decoded without output, and unit 10 is decoded into the buffer.
  const std::int64_t target = static_cast<std::int64_t>(offset / unit_bytes);
  const std::int64_t back = m_look_ahead + (m_fast_seek ? 0 : 1);
  std::int64_t start = target - back;
  std::int64_t clamped = 0;
  if (start < 0) {
    clamped = -start;
    start = 0;
  }
  // The remainder term adds up the fractional slots that padding makes good. With slot size 1,
  // quotient 417, remainder 42300 and rate 44100, unit 100 starts 41700 + 95 = 41795 bytes after
  // the first frame.
  const std::int64_t bytes = m_slot_size * (start * m_quotient + start * m_remainder / m_unit_rate);
  m_input->Seek(m_first_frame_offset + static_cast<std::uint64_t>(bytes));
  ResetInput();
  m_end = false;
  const std::int64_t before = target - start;
  if (m_first_layer == 2) {
    // Layer III frames may borrow data from earlier frames, so bytes kept from the old place must
    // go and the frames before the target must refill the reservoir.
    std::memset(m_reservoir, 0, sizeof m_reservoir);
    m_reservoir_fill = 0;
    if (clamped >= m_look_ahead && !m_fast_seek) std::memset(m_overlap, 0, sizeof m_overlap);
    const std::int64_t data_only = before - (m_fast_seek ? 0 : 1);
    const int frames = m_header.version == 0 ? 1 : 2;
    for (std::int64_t u = 0; u < data_only * frames; ++u) {
      if (!FindHeader(false)) break;
      DecodeLayer3Frame(0, true);
    }
  }
  if (!m_fast_seek) {
    // At the very start there is no earlier unit to warm up on, so the filter history is cleared
    // instead.
    if (before >= 1) {
      DecodeUnit(nullptr);
    } else {
      ClearSynthesis();
    }
  }
  m_unit = static_cast<std::uint64_t>(target);
  // Marks the buffer as used up, so a seek to a unit boundary leaves decoding to the next read.
  m_consumed = m_bytes_per_unit;
  if (offset % unit_bytes != 0) {
    if (DecodeNextIntoBuffer()) {
      m_consumed = static_cast<std::uint32_t>(offset % unit_bytes);
    } else {
      m_unit = static_cast<std::uint64_t>(target) + 1;
      m_consumed = m_bytes_per_unit;
    }
  }
  return static_cast<std::int64_t>(offset);
}

std::int64_t cMpegDecoder::Control(int code, void* pointer, std::int64_t value) {
  switch (code) {
    case BYTE_READER_AT_END:
      // Judged by what was really decoded, not by the size, which is computed from a unit count.
      return m_consumed >= m_bytes_per_unit && m_end ? 1 : 0;
    case MPEG_CONTROL_GAIN:
      m_gain = pointer != nullptr ? *static_cast<const float*>(pointer) : 1.0f;
      return 0;
    case MPEG_CONTROL_MATRIX:
      SetMatrix(static_cast<const float*>(pointer));
      return 0;
    case MPEG_CONTROL_EQUALISER:
      // Setting the 32-band equaliser switches the 576-line one off, so the two do not add up on
      // Layer III.
      if (m_first_layer == 2) SetEqualiser576(nullptr);
      SetEqualiser(static_cast<const float*>(pointer));
      return 0;
    case MPEG_CONTROL_EQUALISER_576: {
      const auto* values = static_cast<const float*>(pointer);
      if (m_first_layer == 2) {
        SetEqualiser576(values);
      } else if (values == nullptr) {
        SetEqualiser(nullptr);
      } else {
        // Layers without 576 lines get the mean of the 18 lines that make up each of the 32 bands.
        float bands[32];
        for (int b = 0; b < 32; ++b) {
          float sum = 0;
          for (int i = 0; i < 18; ++i) sum += values[18 * b + i];
          bands[b] = sum * (1.0f / 18.0f);
        }
        SetEqualiser(bands);
      }
      return 0;
    }
    case MPEG_CONTROL_SET_FAST_SEEK: {
      const bool old = m_fast_seek;
      m_fast_seek = value != 0;
      return old ? 1 : 0;
    }
    case MPEG_CONTROL_FAST_SEEK:
      return m_fast_seek ? 1 : 0;
    default:
      return cByteReader::Control(code, pointer, value);
  }
}

void cMpegDecoder::SetMatrix(const float* values) {
  static const float kNeutral[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  const float* use = values != nullptr ? values : kNeutral;
  // The flag goes up only if a value differs from the neutral matrix, so passing the neutral
  // values equals passing null.
  m_matrix_on = false;
  for (int i = 0; i < 9; ++i) {
    m_matrix[i] = use[i];
    if (use[i] != kNeutral[i]) m_matrix_on = true;
  }
}

// Under down-sampling, neighbouring values are averaged into fewer bands: with a shift of 1,
// values 1.0 and 0.5 become one factor of 0.75, and 16 bands are set. Null or all ones leaves the
// equaliser off with neutral factors.
void cMpegDecoder::SetEqualiser(const float* values) {
  m_equaliser_on = false;
  const int bands = 32 >> m_down_shift;
  const int group = 1 << m_down_shift;
  for (int b = 0; b < 32; ++b) m_equaliser[b] = 1.0f;
  if (values == nullptr) return;
  bool all_one = true;
  for (int i = 0; i < 32; ++i) all_one = all_one && values[i] == 1.0f;
  if (all_one) return;
  for (int b = 0; b < bands; ++b) {
    float sum = 0;
    for (int i = 0; i < group; ++i) sum += values[b * group + i];
    m_equaliser[b] = group == 1 ? sum : sum / static_cast<float>(group);
  }
  m_equaliser_on = true;
}

void cMpegDecoder::SetEqualiser576(const float* values) {
  m_equaliser576_on = false;
  for (float& f : m_equaliser576) f = 1.0f;
  for (float& f : m_equaliser192) f = 1.0f;
  if (values == nullptr) return;
  bool all_one = true;
  for (int i = 0; i < 576; ++i) all_one = all_one && values[i] == 1.0f;
  if (all_one) return;
  const int lines = 576 >> m_down_shift;
  const int group = 1 << m_down_shift;
  for (int l = 0; l < lines; ++l) {
    float sum = 0;
    for (int i = 0; i < group; ++i) sum += values[l * group + i];
    m_equaliser576[l] = group == 1 ? sum : sum / static_cast<float>(group);
  }
  // A coarser set for a third of the lines, each the mean of three neighbours: 192 factors at full
  // rate, 48 with a shift of 2.
  for (int t = 0; t < lines / 3; ++t) {
    m_equaliser192[t] = (m_equaliser576[3 * t] + m_equaliser576[3 * t + 1] + m_equaliser576[3 * t + 2]) * (1.0f / 3.0f);
  }
  m_equaliser576_on = true;
}
