/*
 * Delivers a source's samples in a chosen output format. SetOutputFormat compares that format with
 * the native one and sets up the kernel, whole-number rate factors and a scratch buffer;
 * ReadConverted then pulls native bytes through ReadNative into the buffer and has the kernel
 * write the result to the caller. The native format must be known before SetOutputFormat runs, and
 * where no conversion is set up the native bytes pass straight through.
 */
#include "media/sound/sound_source.h"

#include <new>

void cSoundSource::SetOutputFormat(const WaveFormat& format) {
  m_conversion_buffer.reset();
  m_output_format = format;
  const WaveFormat& native = m_native_format;
  if (format.channels == native.channels && format.samplesPerSecond == native.samplesPerSecond &&
      format.bitsPerSample == native.bitsPerSample) {
    m_converting = false;
    m_kernel = nullptr;
    m_size_ratio = 1.0f;
    return;
  }
  m_kernel = SelectPcmKernel(native, format);
  if (m_kernel == nullptr || native.samplesPerSecond == 0 || format.samplesPerSecond == 0 ||
      SoundBlockBytes(native) == 0) {
    // Without a kernel the source keeps delivering its native format.
    m_converting = false;
    m_size_ratio = 1.0f;
    return;
  }
  if (format.samplesPerSecond > native.samplesPerSecond) {
    m_up_factor = format.samplesPerSecond / native.samplesPerSecond;
    m_down_factor = 1;
  } else {
    m_up_factor = 1;
    m_down_factor = native.samplesPerSecond / format.samplesPerSecond;
  }
  m_converting = true;
  // Output bytes per native byte as the kernel produces them.
  const std::uint32_t in_block = native.channels * (native.bitsPerSample / 8u);
  const std::uint32_t out_block = format.channels * (format.bitsPerSample / 8u);
  // 8-bit mono at 22050 to 16-bit stereo at 44100 gives 4 x 2 over 1 x 1, a ratio of 8.
  m_size_ratio = static_cast<float>(out_block * m_up_factor) / static_cast<float>(in_block * m_down_factor);
  // A failed allocation leaves the pointer null, and ReadConverted then delivers native data.
  m_conversion_buffer.reset(new (std::nothrow) std::uint8_t[SoundBlockBytes(native)]);
}

ResultCode cSoundSource::ReadConverted(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
  *got = 0;
  if (!m_converting || m_conversion_buffer == nullptr) return ReadNative(buffer, wanted, got);
  const std::uint32_t in_block = m_native_format.channels * (m_native_format.bitsPerSample / 8u);
  const std::uint32_t out_block = m_output_format.channels * (m_output_format.bitsPerSample / 8u);
  const std::uint32_t down = m_down_factor != 0 ? m_down_factor : 1, up = m_up_factor != 0 ? m_up_factor : 1;
  // Rounded down to a multiple of down, so that each full read ends on a group boundary and the
  // next starts in step: 1000 frames with down 3 become 999.
  const std::uint32_t capacity_frames = SoundBlockBytes(m_native_format) / in_block / down * down;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t written = 0;
  while (true) {
    const std::uint32_t out_frames_left = (wanted - written) / out_block;
    // Counts only whole groups that fit: 100 bytes wanted at 4 per frame with up 2 allow 12 native
    // frames, which fill 96 bytes, and the rest stays unwritten.
    std::uint32_t frames = out_frames_left / up * down;
    if (frames > capacity_frames) frames = capacity_frames;
    if (frames == 0) break;
    std::uint32_t native_got = 0;
    const ResultCode result = ReadNative(m_conversion_buffer.get(), frames * in_block, &native_got);
    const std::uint32_t got_frames = native_got / in_block;
    m_kernel(m_conversion_buffer.get(), out + written, got_frames, down, up);
    written += (got_frames + down - 1) / down * up * out_block;
    if (result != RESULT_OK || native_got < frames * in_block) {
      *got = written;
      // The end of data is held back while this call has written something; other failures are
      // passed on together with the bytes written so far.
      return written > 0 && result == RESULT_END_OF_DATA ? RESULT_OK : result;
    }
  }
  *got = written;
  return RESULT_OK;
}
