// A voice: one playable sound on a device. A sound under 2.4 s (and without a loop count) sits whole
// in a static buffer; a longer one streams through a 1.2 s ring that the 50 ms timer refills.
#pragma once

#include <cstdint>

#include "media/sound/sound_source_holder.h"
#include "platform/audio/direct_sound.h"

class cDSoundDevice;

class cSoundVoice {
 public:
  virtual ~cSoundVoice() = default;
  virtual int Play() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual void Stop(bool release, bool synchronise) = 0;
  virtual int IsPlaying() = 0;
  virtual int SetVolume(std::int32_t volume) = 0;
  virtual int SetPan(std::int32_t pan) = 0;
  virtual int SetFrequency(std::uint32_t frequency) = 0;
  virtual void SetPlayPosition(std::uint32_t bytes) = 0;
  virtual std::uint32_t GetPlayPosition() = 0;
  virtual void Refill() = 0;

  // Removes the voice from its device and deletes it.
  virtual void Destroy() = 0;
  void SetLoop(bool loop, std::int32_t count);
  int IsLooping();
  std::int32_t GetLoopCount();
  int IsCompleted();
  std::uint32_t GetFrequency();
  void SetPositionMs(std::uint32_t ms);
  std::uint32_t GetPositionMs();
  std::uint32_t GetDurationMs();

  std::int32_t volume() const { return m_volume; }
  std::int32_t pan() const { return m_pan; }
  bool paused() const { return m_paused; }
  bool is_static() const { return m_static; }
  std::uint32_t buffer_size() const { return m_bufferSize; }
  cSoundSourceHolder& holder() { return m_holder; }

 protected:
  cSoundSourceHolder m_holder;
  std::uint32_t m_position = 0;
  std::uint32_t m_pendingPosition = 0;
  std::int32_t m_volume = 1000;
  std::int32_t m_pan = 0;
  std::uint32_t m_frequency = 0;
  bool m_loopRequested = false;
  bool m_loopCurrent = false;
  std::int32_t m_requestedCount = 0;
  std::int32_t m_remainingCount = 0;
  bool m_playing = false;
  bool m_paused = false;
  bool m_static = false;
  std::uint32_t m_bufferSize = 0;
  bool m_completed = false;
  std::int32_t m_creationFlags = 0;
};

class cDSoundVoice final : public cSoundVoice {
 public:
  explicit cDSoundVoice(cDSoundDevice* device) : m_device(device) {}
  ~cDSoundVoice() override;

  // 0; 2 when no source takes the stream or its format cannot be played.
  int Load(CInputStream* stream, std::int32_t flags);
  int Play() override;
  int Pause() override;
  int Resume() override;
  void Stop(bool release, bool synchronise) override;
  int IsPlaying() override;
  int SetVolume(std::int32_t volume) override;
  int SetPan(std::int32_t pan) override;
  int SetFrequency(std::uint32_t frequency) override;
  void SetPlayPosition(std::uint32_t bytes) override;
  std::uint32_t GetPlayPosition() override;
  void Refill() override;
  void Destroy() override;

  // Releases the buffer (StopAll, SetWindow).
  void ReleaseBuffer();
  win::IDirectSoundBuffer* buffer() const { return m_buffer; }

 private:
  int ChooseBufferSize(const WaveFormat& format, std::uint64_t length);
  bool FillInitial();
  // Reads the source into a span, looping as the current loop settings say; false once the data
  // has ended (the rest of the span is silence).
  bool FillSpan(std::uint8_t* part, std::uint32_t bytes, std::uint32_t* real_bytes);
  std::uint8_t Silence() const;
  void ApplySettings();

  cDSoundDevice* m_device;
  std::uint32_t m_writeCursor = 0;
  std::uint32_t m_tailBytes = 0;
  bool m_endWritten = false;
  win::IDirectSoundBuffer* m_buffer = nullptr;
};
