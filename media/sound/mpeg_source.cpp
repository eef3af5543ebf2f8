/*
 * Presents an MPEG audio stream as a byte-addressed PCM source that callers pull from. Open links
 * the stream to m_reader and the reader to m_decoder, and m_opened then lets Read, Seek and
 * GetLength through. With m_converting set, the caller counts converted bytes while the decoder
 * counts its own, and m_size_ratio translates between the two.
 */
#include "media/sound/mpeg_source.h"

#include <memory>
#include <new>

int IsMpegAudioStream(CInputStream* stream) {
  if (stream == nullptr) return 0;
  cInputStreamReader reader;
  if (!reader.Open(stream)) return 0;
  // A failed allocation gives null here instead of throwing, and the stream then counts as not
  // recognised.
  std::unique_ptr<cMpegDecoder> decoder(new (std::nothrow) cMpegDecoder());
  if (decoder == nullptr) return 0;
  int rate = 0, stereo = 0;
  const bool accepted = decoder->Init(&reader, &rate, &stereo, true, 0, 0) == 0;
  stream->Seek(0, SEEK_FROM_START);
  return accepted ? 1 : 0;
}

int cMpegSource::Open(CInputStream* stream) {
  Close();
  if (!m_reader.Open(stream)) return 7;
  int rate = 0, stereo = 0;
  if (m_decoder.Init(&m_reader, &rate, &stereo, true, 0, 0) != 0) {
    // Close does nothing while m_opened is false, so the reader has to be detached here.
    m_reader.Reset();
    return 7;
  }
  const std::uint16_t channels = stereo != 0 ? 2 : 1;
  m_native_format.formatTag = 1;
  m_native_format.channels = channels;
  m_native_format.samplesPerSecond = static_cast<std::uint32_t>(rate);
  m_native_format.bitsPerSample = 16;
  // A 16-bit stereo frame takes 4 bytes, so 44100 Hz gives 176400 bytes per second.
  m_native_format.blockAlign = static_cast<std::uint16_t>(channels * 2);
  m_native_format.averageBytesPerSecond = static_cast<std::uint32_t>(channels * rate * 2);
  m_native_format.extraSize = 0;
  m_opened = true;
  m_stream = stream;
  return 0;
}

void cMpegSource::Close() {
  if (!m_opened) return;
  m_decoder.Reset();
  m_reader.Reset();
  m_opened = false;
  m_stream = nullptr;
}

std::uint64_t cMpegSource::GetLength() {
  if (!m_opened) return 0;
  const auto size = static_cast<std::uint64_t>(m_decoder.Control(BYTE_READER_SIZE, nullptr, 0));
  // With a ratio of 0.5, 1000 decoder bytes are reported as 500.
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(size) * m_size_ratio) : size;
}

std::uint64_t cMpegSource::GetPosition() {
  const std::uint64_t position = m_decoder.Position();
  return m_converting ? static_cast<std::uint64_t>(static_cast<double>(position) * m_size_ratio) : position;
}

int cMpegSource::Rewind() {
  if (m_opened) m_decoder.Seek(0);
  return 1;
}

int cMpegSource::Seek(std::uint64_t bytes) {
  if (!m_opened) return 1;
  // The inverse of the scaling in GetPosition: at ratio 0.5, caller offset 500 is decoder byte
  // 1000. Offsets past the end are then held at the decoder's size.
  if (m_converting) bytes = static_cast<std::uint64_t>(static_cast<double>(bytes) / m_size_ratio);
  const std::uint64_t size = m_decoder.Size();
  m_decoder.Seek(bytes < size ? bytes : size);
  return 1;
}

ResultCode cMpegSource::Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
  *got = 0;
  if (!m_opened) return 5;
  void* target = buffer;
  std::uint32_t n = wanted;
  if (m_converting && m_conversion_buffer != nullptr) {
    n = static_cast<std::uint32_t>(static_cast<double>(wanted) / m_size_ratio);
    const std::uint32_t capacity = SoundBlockBytes(m_native_format);
    // The cap bounds what the decoder writes into the conversion buffer, so a converting read can
    // deliver less than wanted and callers must go by *got.
    if (n > capacity) n = capacity;
    target = m_conversion_buffer.get();
  }
  const std::uint64_t size = m_decoder.Size(), position = m_decoder.Position();
  // Both values are unsigned, so a position past the end would wrap to a huge remainder without
  // this test.
  const std::uint64_t left = size > position ? size - position : 0;
  if (n > left) n = static_cast<std::uint32_t>(left);
  // The end of the stream is reported as success with *got at 0, not as an error.
  if (n == 0) return RESULT_OK;
  const std::int64_t read = m_decoder.Read(target, n);
  if (read < 0) return 5;
  std::uint32_t delivered = static_cast<std::uint32_t>(read);
  if (target != buffer) {
    const std::uint32_t frame_bytes = m_native_format.bitsPerSample * m_native_format.channels / 8u;
    // The kernel counts in frames: 4096 bytes of 16-bit stereo are 1024 frames.
    m_kernel(target, buffer, frame_bytes != 0 ? delivered / frame_bytes : 0, m_down_factor, m_up_factor);
    delivered = static_cast<std::uint32_t>(static_cast<double>(delivered) * m_size_ratio);
  }
  *got = delivered;
  return RESULT_OK;
}
