#include "media/sound/sound_source.h"

#include <new>

PcmKernel SelectPcmKernel(const WaveFormat&, const WaveFormat&) { return nullptr; }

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
  m_size_ratio = static_cast<float>(SoundBlockBytes(format)) / static_cast<float>(SoundBlockBytes(native));
  m_conversion_buffer.reset(new (std::nothrow) std::uint8_t[SoundBlockBytes(native)]);
}
