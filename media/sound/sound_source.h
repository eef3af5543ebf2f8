// The abstract sound source: it turns a byte stream into PCM samples for a voice. It keeps the native
// format of the decoded data and the output format the voice asked for; when the two differ a
// conversion kernel turns one into the other inside Read.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/result_code.h"
#include "media/sound/wave_format.h"

// (native frames in, output frames out, native frame count, down factor, up factor)
using PcmKernel = void (*)(const void* in, void* out, std::uint32_t frames, std::uint32_t down, std::uint32_t up);

class cSoundSource {
 public:
  cSoundSource() = default;
  virtual ~cSoundSource() = default;
  cSoundSource(const cSoundSource&) = delete;
  cSoundSource& operator=(const cSoundSource&) = delete;

  // Back to the start; answers 1.
  virtual int Rewind() = 0;
  // To a byte offset of the output format; answers 1.
  virtual int Seek(std::uint64_t bytes) = 0;
  // Up to 'wanted' bytes into the buffer; 0 or a result code.
  virtual ResultCode Read(void* buffer, std::uint32_t wanted, std::uint32_t* got) = 0;
  // Length and position in bytes of the output format.
  virtual std::uint64_t GetLength() = 0;
  virtual std::uint64_t GetPosition() = 0;
  // Reads its data from the stream, which stays the caller's; 0 on success.
  virtual int Open(CInputStream* stream) = 0;
  virtual void Close() = 0;

  // Copies the format as the output format; conversion is on while it differs from the native one
  // in channels, rate or bits per sample.
  virtual void SetOutputFormat(const WaveFormat& format);
  virtual const WaveFormat* GetOutputFormat() { return &m_output_format; }
  virtual const WaveFormat* GetNativeFormat() { return &m_native_format; }

 protected:
  // The native bytes of a source, for ReadConverted.
  virtual ResultCode ReadNative(void* buffer, std::uint32_t wanted, std::uint32_t* got) {
    (void)buffer;
    (void)wanted;
    *got = 0;
    return 5;
  }
  // Read through the conversion: whole frames of the rate ratio per round, as many rounds as the
  // conversion buffer needs, never more output than wanted.
  ResultCode ReadConverted(void* buffer, std::uint32_t wanted, std::uint32_t* got);

  bool m_converting = false;
  WaveFormat m_output_format;
  WaveFormat m_native_format;
  float m_size_ratio = 1.0f;  // output bytes per native byte
  std::unique_ptr<std::uint8_t[]> m_conversion_buffer;  // SoundBlockBytes (native) bytes while converting
  PcmKernel m_kernel = nullptr;
  std::uint32_t m_down_factor = 1;
  std::uint32_t m_up_factor = 1;
};

// The kernel that turns native frames into output frames, null when the two formats are equal (or
// not 8/16-bit with one or two channels).
PcmKernel SelectPcmKernel(const WaveFormat& native, const WaveFormat& output);
// Where that kernel sits: 0..11 the same-rate table, 12..23 the rate table (index + 12), 24..27 the
// rate-only kernels by kind; -1 for none.
int SelectPcmKernelIndex(const WaveFormat& native, const WaveFormat& output);
