/*
 * Plays a decoded source through a DirectSound buffer, either whole in a static buffer or streamed
 * through a ring. Load fixes the output format and the buffer size, Play creates and fills the
 * buffer, and for a stream Refill then overwrites what has been heard with the next data from
 * FillSpan. The timer thread and the callers share the cursors, flags and buffer pointer, so these
 * are changed mostly under SoundLockScope. Longer sequences also hold off the timer, and that hold
 * is taken before the lock. Positions are byte offsets in the output format, not the native one.
 */
#include "media/sound/sound_voice.h"

#include <algorithm>
#include <cstring>

#include "media/sound/sound_manager.h"

namespace {
constexpr win::DWORD kBufferFlags = win::DSBCAPS_CTRLVOLUME | win::DSBCAPS_CTRLPAN | win::DSBCAPS_CTRLFREQUENCY |
                                    win::DSBCAPS_GLOBALFOCUS | win::DSBCAPS_GETCURRENTPOSITION2;  // 0x180E0
}  // namespace

// The settings and bookkeeping shared by every voice.

void cSoundVoice::SetLoop(bool loop, std::int32_t count) {
  {
    SoundLockScope lock;
    m_loopRequested = m_loopCurrent = loop;
    m_requestedCount = m_remainingCount = count;
  }
  // Loop with count 0 means endless. The buffer is released so that the next Play creates one
  // without the static flag.
  if (m_static && loop && count == 0) {
    Stop(true, true);
    m_static = false;  // it streams from now on, with its buffer size unchanged
  }
}

int cSoundVoice::IsLooping() {
  SoundLockScope lock;
  // The count is the number of passes still to play, the current one included, so 1 means the last
  // pass and no further loop.
  return m_remainingCount == 1 ? 0 : (m_loopCurrent ? 1 : 0);
}

std::int32_t cSoundVoice::GetLoopCount() {
  SoundLockScope lock;
  // While a pass is under way it is left out: 3 remaining reads as 2 more to come. 0 stays 0, the
  // endless case.
  return (m_playing || m_paused) && m_remainingCount != 0 ? m_remainingCount - 1 : m_remainingCount;
}

int cSoundVoice::IsCompleted() {
  SoundLockScope lock;
  // No Refill watches a static buffer; IsPlaying is what notices its end, so until that has run a
  // started static voice answers 0 here.
  return m_static && (m_playing || m_paused) ? 0 : (m_completed ? 1 : 0);
}

std::uint32_t cSoundVoice::GetFrequency() {
  if (m_frequency != 0) return m_frequency;
  const WaveFormat* format = m_holder.GetOutputFormat();
  return format != nullptr ? format->samplesPerSecond : 0;
}

void cSoundVoice::SetPositionMs(std::uint32_t ms) {
  const WaveFormat* format = m_holder.GetOutputFormat();
  if (format == nullptr || format->blockAlign == 0) return;
  // Computed in double, so a large ms value does not overflow 32 bits. The result is cut to the
  // length and then to a whole block, because a split frame would mix up channels: 1003 ms at
  // 176400 bytes per second and 4-byte blocks gives 176929, then 176928.
  std::uint64_t bytes = static_cast<std::uint64_t>(ms * 0.001 * format->averageBytesPerSecond);
  bytes = std::min<std::uint64_t>(bytes, m_holder.GetLength());
  bytes -= bytes % format->blockAlign;
  SetPlayPosition(static_cast<std::uint32_t>(bytes));
}

std::uint32_t cSoundVoice::GetPositionMs() {
  const WaveFormat* format = m_holder.GetOutputFormat();
  if (format == nullptr || format->averageBytesPerSecond == 0) return 0;
  return static_cast<std::uint32_t>(GetPlayPosition() / (format->averageBytesPerSecond * 0.001));
}

std::uint32_t cSoundVoice::GetDurationMs() {
  const WaveFormat* format = m_holder.GetOutputFormat();
  if (format == nullptr || format->averageBytesPerSecond == 0) return 0;
  return static_cast<std::uint32_t>(static_cast<double>(m_holder.GetLength()) / (format->averageBytesPerSecond * 0.001));
}

// The DirectSound voice.

cDSoundVoice::~cDSoundVoice() {
  if (m_playing || m_paused) Stop(true, true);
  ReleaseBuffer();
}

void cDSoundVoice::Destroy() {
  m_device->RemoveVoice(this);
  delete this;
}

void cDSoundVoice::ReleaseBuffer() {
  SoundLockScope lock;
  if (m_buffer != nullptr) {
    m_buffer->Release();
    m_buffer = nullptr;
  }
}

std::uint8_t cDSoundVoice::Silence() const {
  const WaveFormat* format = const_cast<cSoundSourceHolder&>(m_holder).GetOutputFormat();
  // 8-bit PCM is unsigned with its midpoint at 0x80; 16-bit PCM is signed and rests at 0.
  return format != nullptr && format->bitsPerSample == 8 ? 0x80 : 0;
}

int cDSoundVoice::Load(CInputStream* stream, std::int32_t flags) {
  if (m_holder.Open(stream) != 0) return 2;
  const WaveFormat* format = m_holder.GetOutputFormat();
  if (format == nullptr || format->formatTag != 1) return 2;
  WaveFormat playback;
  m_device->manager()->GetPlaybackFormat(format, &playback);
  m_holder.SetOutputFormat(playback);
  m_creationFlags = flags;
  // The length is read after SetOutputFormat because it is counted in output bytes, the unit the
  // buffer size needs.
  return ChooseBufferSize(*m_holder.GetOutputFormat(), m_holder.GetLength());
}

int cDSoundVoice::ChooseBufferSize(const WaveFormat& format, std::uint64_t length) {
  if (format.formatTag != 1 || format.blockAlign == 0) return 2;
  std::uint32_t size = SoundBlockBytes(format);
  size -= size % format.blockAlign;  // whole blocks
  m_static = false;
  // Static needs a length below two blocks and no loop count, since passes are counted in
  // FillSpan, which serves only the ring. With a size of 211680 and 4-byte blocks, 423359 bytes
  // become a static buffer of 423356, while 423360 bytes stream. An empty sound gets size 0, which
  // Play refuses.
  if (length < 2ull * size && m_remainingCount == 0) {
    m_static = true;
    size = static_cast<std::uint32_t>(length - length % format.blockAlign);
  }
  m_bufferSize = size;
  return 0;
}

void cDSoundVoice::ApplySettings() {
  if (m_buffer == nullptr) return;
  m_buffer->SetVolume(cDSoundMgr::VolumeToDirectSound(m_volume));
  m_buffer->SetPan(cDSoundMgr::PanToDirectSound(m_pan));
  // A frequency of 0 tells DirectSound to use the buffer's own sample rate.
  m_buffer->SetFrequency(m_frequency);
}

int cDSoundVoice::Play() {
  cDSoundMgr& manager = *m_device->manager();
  if (!manager.EnsureDirectSound(m_device)) return 0;
  if (m_playing || m_paused) Stop(false, true);
  m_holder.Seek(m_pendingPosition);
  SetPlayPosition(m_pendingPosition);
  {
    SoundLockScope lock;
    // Cleared only after SetPlayPosition, which for a streaming voice stores its argument here
    // again.
    m_pendingPosition = 0;
    m_loopCurrent = m_loopRequested;
    m_remainingCount = m_requestedCount;
  }
  // A count set after Load may meet a static buffer, which cannot count passes. Choosing again
  // with a non-zero count always gives a ring.
  if (m_static && m_loopCurrent && m_remainingCount != 0) {
    Stop(true, true);
    const WaveFormat* format = m_holder.GetOutputFormat();
    if (format == nullptr || ChooseBufferSize(*format, m_holder.GetLength()) != 0) return 0;
  }
  if (m_buffer == nullptr) {
    if (m_bufferSize == 0) return 0;  // nothing to play
    win::WAVEFORMATEX format;
    // A bytewise copy, so WaveFormat must keep the field layout of WAVEFORMATEX.
    std::memcpy(&format, m_holder.GetOutputFormat(), sizeof format);
    win::DSBUFFERDESC description{20, kBufferFlags | (m_static ? win::DSBCAPS_STATIC : 0u), m_bufferSize, 0, &format};
    win::IDirectSound* direct_sound = manager.direct_sound();
    win::IDirectSoundBuffer* buffer = nullptr;
    if (direct_sound == nullptr || direct_sound->CreateSoundBuffer(&description, &buffer, nullptr) != win::DS_OK)
      return 0;
    void* three_d = nullptr;
    if (buffer->QueryInterface(win::IID_IDirectSound3DBuffer, &three_d) != win::DS_OK) m_creationFlags = 0;
    SoundLockScope lock;
    m_buffer = buffer;
  }
  // The hold lasts until the buffer is filled, so that no Refill works with half-reset cursors.
  manager.HoldOffTimer();
  {
    SoundLockScope lock;
    m_writeCursor = m_tailBytes = 0;
    m_endWritten = m_completed = false;
  }
  // The primary buffer's format is shared by everything mixed into it, so it changes only when no
  // voice is active, and it only grows. A 16-bit stereo primary at 22050 Hz with a 44100 Hz mono
  // voice becomes 44100 Hz and stays stereo: block 4, 176400 bytes per second.
  if (m_device->primary() != nullptr && !manager.IsAnyVoiceActive()) {
    win::WAVEFORMATEX primary{};
    const WaveFormat* own = m_holder.GetOutputFormat();
    if (m_device->primary()->GetFormat(&primary, sizeof primary, nullptr) == win::DS_OK) {
      bool grew = false;
      if (own->bitsPerSample > primary.wBitsPerSample) primary.wBitsPerSample = own->bitsPerSample, grew = true;
      if (own->samplesPerSecond > primary.nSamplesPerSec) primary.nSamplesPerSec = own->samplesPerSecond, grew = true;
      if (own->channels > primary.nChannels) primary.nChannels = own->channels, grew = true;
      if (grew) {
        primary.nBlockAlign = static_cast<win::WORD>(primary.wBitsPerSample / 8 * primary.nChannels);
        primary.nAvgBytesPerSec = primary.nBlockAlign * primary.nSamplesPerSec;
        m_device->primary()->SetFormat(&primary);
      }
    }
  }
  ApplySettings();
  bool filled;
  {
    SoundLockScope lock;
    filled = FillInitial();
    if (!filled && m_buffer != nullptr) {
      m_buffer->Release();
      m_buffer = nullptr;
    }
    m_completed = false;
  }
  manager.EndTimerHold();
  if (!filled) return 0;
  if (!m_static) {
    // Without the timer nothing would refill the ring and it would repeat its first contents, so a
    // failure here ends the attempt.
    if (!manager.StartStreamTimer()) {
      m_buffer->Stop();
      ReleaseBuffer();
      return 0;
    }
    SoundLockScope lock;
    m_buffer->SetCurrentPosition(0);
    // The ring loops whatever the loop setting is; Refill decides when the sound is over.
    m_buffer->Play(0, 0, win::DSBPLAY_LOOPING);
    m_paused = false;
    m_playing = true;
    return 1;
  }
  SoundLockScope lock;
  if (m_position < m_bufferSize) m_buffer->SetCurrentPosition(m_position);
  m_buffer->Play(0, 0, m_loopCurrent ? win::DSBPLAY_LOOPING : 0);
  m_paused = false;
  m_playing = true;
  return 1;
}

// Reads until the span is full, rewinding at the end of data while passes remain. A count of 3
// goes to 2 and 1 with a rewind each, then to 0, which ends the sound after three passes; a count
// of 0 is never decremented. real_bytes leaves out the silence. Data that ends exactly with the
// span still returns true, and the next call finds the end.
bool cDSoundVoice::FillSpan(std::uint8_t* part, std::uint32_t bytes, std::uint32_t* real_bytes) {
  std::uint32_t filled = 0;
  bool just_rewound = false;
  while (filled < bytes) {
    std::uint32_t got = 0;
    m_holder.Read(part + filled, bytes - filled, &got);
    filled += got;
    if (got > 0) {
      just_rewound = false;
      continue;
    }
    // The data has ended.
    if (just_rewound || !m_loopCurrent) break;  // (a sound with nothing in it never loops)
    if (m_remainingCount != 0 && --m_remainingCount == 0) {
      m_loopCurrent = false;
      break;
    }
    m_holder.Rewind();
    m_position = 0;
    just_rewound = true;
  }
  *real_bytes = filled;
  if (filled >= bytes) return true;
  std::memset(part + filled, Silence(), bytes - filled);
  return false;
}

bool cDSoundVoice::FillInitial() {
  void* part1 = nullptr;
  void* part2 = nullptr;
  win::DWORD bytes1 = 0, bytes2 = 0;
  // Locking from offset 0 for the full size cannot wrap, so only the first part needs filling.
  if (m_buffer == nullptr || m_buffer->Lock(0, m_bufferSize, &part1, &bytes1, &part2, &bytes2, 0) != win::DS_OK)
    return false;
  auto* bytes = static_cast<std::uint8_t*>(part1);
  if (m_static) {
    // A source that delivers less than its length is padded with silence.
    std::uint32_t filled = 0;
    while (filled < bytes1) {
      std::uint32_t got = 0;
      m_holder.Read(bytes + filled, bytes1 - filled, &got);
      if (got == 0) break;
      filled += got;
    }
    if (filled < bytes1) std::memset(bytes + filled, Silence(), bytes1 - filled);
  } else {
    std::uint32_t real = 0;
    if (!FillSpan(bytes, bytes1, &real)) {
      m_endWritten = true;
      // The data may end within the first fill, as with a short sound that has a loop count; the
      // tail is then what remains to be heard.
      m_tailBytes = real;
    }
  }
  m_buffer->Unlock(part1, bytes1, part2, bytes2);
  // The whole ring is full, so the first refill begins where playback begins.
  m_writeCursor = 0;
  return true;
}

// Between calls m_writeCursor is the play cursor seen at the last refill. The bytes from there to
// the present play cursor have been heard and are replaced, and the cursor moves up. With a ring
// of 1000, cursor 900 and play 100, (100 + 1000 - 900) % 1000 = 200 bytes are due, locked as 100
// at the end and 100 at the start. The distance is modulo the ring, so calls must come more often
// than once per ring length.
void cDSoundVoice::Refill() {
  // Timer thread, with the busy flag and the sound lock held.
  if (m_static || !m_playing || m_completed || m_buffer == nullptr || m_bufferSize == 0) return;
  win::DWORD status = 0;
  m_buffer->GetStatus(&status);
  bool restored = false;
  if ((status & win::DSBSTATUS_BUFFERLOST) != 0) {
    // Restore brings back the memory but not its contents. If it fails, the next tick tries again.
    if (m_buffer->Restore() != win::DS_OK) return;
    m_writeCursor = 0;
    restored = true;
  }
  win::DWORD play = 0, write = 0;
  m_buffer->GetCurrentPosition(&play, &write);
  if (play == m_writeCursor && !restored) return;
  // An earlier refill counted the tail down to 0, so only silence is left in the ring and the
  // voice can stop.
  if (m_endWritten && m_tailBytes == 0) {
    if (!m_completed) {
      m_completed = true;
      m_buffer->Stop();
      m_position = static_cast<std::uint32_t>(m_holder.GetLength());
    }
    m_playing = false;
    return;
  }
  const std::uint32_t advanced = (play + m_bufferSize - m_writeCursor) % m_bufferSize;
  m_position = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(m_position) + advanced,
                                                                  m_holder.GetLength()));
  std::uint32_t n = advanced;
  if (restored) {
    const std::uint32_t block = m_holder.GetOutputFormat()->blockAlign;
    // After a restore the cursor distance does not say how much to write, so a third of the ring
    // in whole blocks is used.
    n = m_bufferSize / 3;
    n -= n % block;
  }
  if (n == 0) return;
  void* part1 = nullptr;
  void* part2 = nullptr;
  win::DWORD bytes1 = 0, bytes2 = 0;
  if (m_endWritten) {
    // Silence replaces what was heard so the ring does not repeat it, while the tail shrinks by
    // the bytes played and stops at 0.
    m_tailBytes = m_tailBytes > advanced ? m_tailBytes - advanced : 0;
    if (m_buffer->Lock(m_writeCursor, n, &part1, &bytes1, &part2, &bytes2, 0) == win::DS_OK) {
      std::memset(part1, Silence(), bytes1);
      if (part2 != nullptr) std::memset(part2, Silence(), bytes2);
      m_buffer->Unlock(part1, bytes1, part2, bytes2);
    }
    m_writeCursor = (m_writeCursor + n) % m_bufferSize;
    return;
  }
  if (m_buffer->Lock(m_writeCursor, n, &part1, &bytes1, &part2, &bytes2, 0) != win::DS_OK) return;
  std::uint32_t real1 = 0, real2 = 0;
  bool more = FillSpan(static_cast<std::uint8_t*>(part1), bytes1, &real1);
  if (more && part2 != nullptr) more = FillSpan(static_cast<std::uint8_t*>(part2), bytes2, &real2);
  else if (part2 != nullptr) std::memset(part2, Silence(), bytes2);
  if (!more) {
    m_endWritten = true;
    // What was queued before this refill, and the data this refill wrote.
    m_tailBytes = (m_writeCursor + m_bufferSize - play) % m_bufferSize + real1 + real2;
  }
  m_buffer->Unlock(part1, bytes1, part2, bytes2);
  m_writeCursor = (m_writeCursor + n) % m_bufferSize;
  // A lost buffer has stopped, so it must be started again.
  if (restored) m_buffer->Play(0, 0, win::DSBPLAY_LOOPING);
}

std::uint32_t cDSoundVoice::GetPlayPosition() {
  SoundLockScope lock;
  if (!m_playing || m_buffer == nullptr) return m_position;
  win::DWORD status = 0, play = 0, write = 0;
  m_buffer->GetStatus(&status);
  m_buffer->GetCurrentPosition(&play, &write);
  const bool lost = (status & win::DSBSTATUS_BUFFERLOST) != 0;
  // A static buffer holds the sound from its first byte, so the play cursor is the position.
  if (m_static) return play;
  if (play == m_writeCursor && !lost) return m_position;
  // The same sum as in Refill, but nothing is stored, so asking between ticks does not disturb the
  // stream.
  const std::uint32_t advanced = (play + m_bufferSize - m_writeCursor) % m_bufferSize;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(m_position) + advanced, m_holder.GetLength()));
}

void cDSoundVoice::SetPlayPosition(std::uint32_t bytes) {
  cDSoundMgr& manager = *m_device->manager();
  manager.HoldOffTimer();
  if (m_static) {
    SoundLockScope lock;
    if (m_playing && m_buffer != nullptr) {
      m_position = bytes;
      if (bytes < m_bufferSize) m_buffer->SetCurrentPosition(bytes);
      else m_buffer->Stop();  // at its end
    }
    manager.EndTimerHold();
    return;
  }
  const bool was_playing = m_playing;
  {
    SoundLockScope lock;
    if (m_playing && m_buffer != nullptr) {
      m_buffer->Stop();
      // Cleared before Play runs below, so the SetPlayPosition inside Play finds a stopped voice
      // and does not start it again.
      m_playing = false;
    }
    // Play starts by seeking to m_pendingPosition, so the target must be stored there too.
    m_position = m_pendingPosition = bytes;
    m_holder.Seek(bytes);
    if (was_playing || m_paused) FillInitial();
  }
  manager.EndTimerHold();
  if (was_playing) {
    // Play again with the loop state carried on; the requested one stays.
    const bool requested_loop = m_loopRequested;
    const std::int32_t requested_count = m_requestedCount;
    // Play copies the requested pair into the current one. With 5 passes requested and 2 left, it
    // is lent the 2, and the 5 is put back for the next plain Play.
    m_loopRequested = m_loopCurrent;
    m_requestedCount = m_remainingCount;
    Play();
    m_loopRequested = requested_loop;
    m_requestedCount = requested_count;
  }
}

// Without release the buffer is kept for the next Play. With synchronise the timer is held off
// meanwhile, and the device may then stop it if idle.
void cDSoundVoice::Stop(bool release, bool synchronise) {
  cDSoundMgr& manager = *m_device->manager();
  if (m_buffer != nullptr) {
    if (synchronise) manager.HoldOffTimer();
    {
      SoundLockScope lock;
      m_buffer->Stop();
      m_playing = m_paused = false;
      if (release) {
        m_buffer->Release();
        m_buffer = nullptr;
      }
    }
    if (synchronise) manager.EndTimerHold();
  }
  if (synchronise) m_device->StopTimerIfIdle();
}

int cDSoundVoice::Pause() {
  SoundLockScope lock;
  if (m_paused || m_buffer == nullptr) return 0;
  win::DWORD status = 0;
  m_buffer->GetStatus(&status);
  // Asks the buffer rather than m_playing, so a static sound that has already run out is not
  // marked as paused.
  if ((status & win::DSBSTATUS_PLAYING) == 0) return 0;
  m_buffer->Stop();
  m_paused = true;
  m_playing = false;
  return 1;
}

int cDSoundVoice::Resume() {
  SoundLockScope lock;
  if (!m_paused) return 0;
  m_paused = false;
  if (m_buffer == nullptr) return 0;
  // A ring must loop even for a sound that does not, just as in Play.
  m_buffer->Play(0, 0, m_loopCurrent || !m_static ? win::DSBPLAY_LOOPING : 0);
  m_playing = true;
  return 1;
}

int cDSoundVoice::IsPlaying() {
  SoundLockScope lock;
  if (!m_static) return m_playing ? 1 : 0;
  if (m_buffer == nullptr) {
    m_playing = false;
    return 0;
  }
  win::DWORD status = 0;
  m_buffer->GetStatus(&status);
  // A static buffer stops by itself at its end; this poll turns that into the completed state. For
  // a stream Refill does so.
  if (m_playing && (status & win::DSBSTATUS_PLAYING) == 0) {
    m_completed = true;
    m_playing = false;
  }
  return m_playing ? 1 : 0;
}

int cDSoundVoice::SetVolume(std::int32_t volume) {
  // Stored even without a buffer, in which case the answer is 1 and ApplySettings passes the value
  // on at the next Play. Pan and frequency work the same way.
  m_volume = std::clamp(volume, 0, 1000);
  if (m_buffer != nullptr) {
    if (!m_device->manager()->EnsureDirectSound(m_device)) return 0;
    return m_buffer->SetVolume(cDSoundMgr::VolumeToDirectSound(m_volume)) == win::DS_OK ? 1 : 0;
  }
  return 1;
}

int cDSoundVoice::SetPan(std::int32_t pan) {
  m_pan = std::clamp(pan, -1000, 1000);
  if (m_buffer != nullptr) {
    if (!m_device->manager()->EnsureDirectSound(m_device)) return 0;
    return m_buffer->SetPan(cDSoundMgr::PanToDirectSound(m_pan)) == win::DS_OK ? 1 : 0;
  }
  return 1;
}

int cDSoundVoice::SetFrequency(std::uint32_t frequency) {
  // 0 is let through as the source's own rate; other values are held to 100..100000, so 50 becomes
  // 100.
  if (frequency != 0 && frequency < 100) frequency = 100;
  if (frequency > 100000) frequency = 100000;
  m_frequency = frequency;
  if (m_buffer != nullptr) {
    if (!m_device->manager()->EnsureDirectSound(m_device)) return 0;
    return m_buffer->SetFrequency(m_frequency) == win::DS_OK ? 1 : 0;
  }
  return 1;
}
