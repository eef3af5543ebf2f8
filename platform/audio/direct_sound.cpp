/*
 * Provides the DirectSound calls on top of a software mixer. DirectSoundCreate makes the device
 * object, whose CreateSoundBuffer checks a description and makes buffers. A secondary buffer owns
 * its sample bytes and a mixer channel that is given those bytes; playing, position, rate and
 * gains are passed on to the mixer. A primary buffer has neither bytes nor channel and only
 * records its settings, so methods test primary_ or the control flags before they use channel_.
 * lock_ guards the reference count and the recorded settings.
 */
#include "platform/audio/direct_sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace win {

namespace {

// g_available makes DirectSoundCreate fail on demand; the two counters follow live objects and
// buffers. They are atomic because they are changed outside any object's lock_.
std::atomic<bool> g_available{true};
std::atomic<int> g_objects{0};
std::atomic<int> g_buffers{0};

// The full set of flags a secondary buffer may ask for; CreateSoundBuffer refuses a description
// with a bit outside it.
constexpr DWORD kSecondaryFlags = DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                  DSBCAPS_CTRLVOLUME | DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS |
                                  DSBCAPS_GETCURRENTPOSITION2;
// DSBCAPS_CTRLFREQUENCY is absent, so a primary buffer that asks for it is refused.
constexpr DWORD kPrimaryFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS;

// The block size has to agree with the other fields: stereo at 16 bits needs nBlockAlign 2 * 16 /
// 8 = 4. The average byte rate is not compared.
bool IsPlayablePcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 192000;
}

}  // namespace

const GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSound3DListener = {0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// A bytewise comparison is enough because a GUID has no padding: 4 + 2 + 2 + 8 = 16 bytes.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

namespace audio {
void SetDirectSoundAvailableForTest(bool available) { g_available = available; }
int LiveDirectSoundObjects() { return g_objects.load(); }
int LiveSoundBuffers() { return g_buffers.load(); }

// Volume is in hundredths of a decibel, so -2000 is -20 dB and gives 10^-1 = 0.1. The lowest
// volume is cut to exact silence, where the formula would still give 0.00001.
float GainOfVolume(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}

// Pan only lowers the far side: 2000 gives left 0.1 and right 1, and 0 leaves both at 1.
void GainsOfPan(LONG pan, float* left, float* right) {
  *left = pan > 0 ? static_cast<float>(std::pow(10.0, -static_cast<double>(pan) / 2000.0)) : 1.0f;
  *right = pan < 0 ? static_cast<float>(std::pow(10.0, static_cast<double>(pan) / 2000.0)) : 1.0f;
}
}  // namespace audio

HRESULT DirectSoundCreate(const GUID*, IDirectSound** object, void* outer) {
  if (object == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
  *object = nullptr;
  if (!g_available.load()) return DSERR_NODRIVER;
  IDirectSound* made = new (std::nothrow) IDirectSound();
  if (made == nullptr) return DSERR_OUTOFMEMORY;
  // Counted here and not in the constructor, while the destructor counts down; another place that
  // makes an IDirectSound has to count it too.
  ++g_objects;
  *object = made;
  return DS_OK;
}

IDirectSound::~IDirectSound() { --g_objects; }

ULONG IDirectSound::AddRef() {
  std::lock_guard<std::mutex> guard(lock_);
  return ++references_;
}

ULONG IDirectSound::Release() {
  ULONG left;
  {
    // The inner block ends the guard before the delete, as the mutex is a member and must not be
    // unlocked after it is destroyed. The count is kept in a local because the member may be gone
    // by the return.
    std::lock_guard<std::mutex> guard(lock_);
    left = --references_;
  }
  if (left == 0) delete this;
  return left;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND window, DWORD level) {
  if (level < DSSCL_NORMAL || level > 4) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(lock_);
  window_ = window;
  level_ = level;
  return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** buffer, void* outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (d == nullptr || outer != nullptr || (d->dwSize != 20 && d->dwSize != sizeof(DSBUFFERDESC))) return DSERR_INVALIDPARAM;
  WAVEFORMATEX format{};
  if ((d->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
    // A primary buffer must come without a size or a format; its format is changed later through
    // SetFormat.
    if ((d->dwFlags & ~kPrimaryFlags) != 0 || d->dwBufferBytes != 0 || d->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    // Starting format: stereo, 16 bits, 22050 Hz, so 4 bytes a frame and 22050 * 4 = 88200 bytes a
    // second.
    format = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  } else {
    if ((d->dwFlags & ~kSecondaryFlags) != 0) return DSERR_INVALIDPARAM;
    if (d->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
    std::memcpy(&format, d->lpwfxFormat, sizeof format);
    if (!IsPlayablePcm(format)) return DSERR_BADFORMAT;
    if (d->dwBufferBytes < DSBSIZE_MIN || d->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // A 3D buffer has to be mono and cannot have pan control as well.
    if ((d->dwFlags & DSBCAPS_CTRL3D) != 0 && ((d->dwFlags & DSBCAPS_CTRLPAN) != 0 || format.nChannels != 1))
      return DSERR_INVALIDPARAM;
  }
  IDirectSoundBuffer* made = new (std::nothrow) IDirectSoundBuffer(d->dwFlags, format, d->dwBufferBytes);
  if (made == nullptr) return DSERR_OUTOFMEMORY;
  *buffer = made;
  return DS_OK;
}

IDirectSoundBuffer::IDirectSoundBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD size)
    : flags_(flags), format_(format), primary_((flags & DSBCAPS_PRIMARYBUFFER) != 0) {
  ++g_buffers;
  if (primary_) return;
  // Silence of the format, so a buffer played before it is written is quiet.
  bytes_.assign(size, format.wBitsPerSample == 8 ? 0x80 : 0);
  audio::ChannelFormat cf{format.nSamplesPerSec, format.nChannels, format.wBitsPerSample};
  // The channel is given a raw pointer into bytes_, so the vector gets its final size first and
  // must not be resized later; Lock hands out such pointers too.
  channel_ = std::make_unique<audio::BufferChannel>(cf, bytes_.data(), size);
  audio::GetMixer().Add(channel_.get());
}

IDirectSoundBuffer::~IDirectSoundBuffer() {
  // Runs before the members are destroyed, so the mixer is told to drop the channel while the
  // channel and its bytes still exist.
  if (channel_ != nullptr) audio::GetMixer().Remove(channel_.get());
  --g_buffers;
}

ULONG IDirectSoundBuffer::AddRef() {
  std::lock_guard<std::mutex> guard(lock_);
  return ++references_;
}

ULONG IDirectSoundBuffer::Release() {
  ULONG left;
  {
    std::lock_guard<std::mutex> guard(lock_);
    left = --references_;
  }
  if (left == 0) delete this;
  return left;
}

// Each id is refused, the two 3D ids above included, so callers need a path for E_NOINTERFACE.
HRESULT IDirectSoundBuffer::QueryInterface(const GUID&, void** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  if (primary_) {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
  }
  // The mixer gives one position, which serves as both the play and the write cursor.
  const DWORD at = audio::GetMixer().Position(channel_.get());
  if (play) *play = at;
  if (write) *write = at;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  if (position >= bytes_.size()) return DSERR_INVALIDPARAM;
  audio::GetMixer().SetPosition(channel_.get(), position);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) {
  std::lock_guard<std::mutex> guard(lock_);
  if (format == nullptr) {
    if (written == nullptr) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  // Sixteen bytes hold the fields up to wBitsPerSample (2 + 2 + 4 + 4 + 2 + 2). A caller with such
  // a short structure gets those without cbSize.
  if (size < 16) return DSERR_INVALIDPARAM;
  std::memcpy(format, &format_, size < sizeof format_ ? size : sizeof format_);
  if (written) *written = size < sizeof format_ ? size : sizeof format_;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!primary_) return DSERR_INVALIDCALL;
  if (format == nullptr) return DSERR_INVALIDPARAM;
  WAVEFORMATEX f;
  std::memcpy(&f, format, sizeof f);
  // Checked on a local copy, so a refused format leaves the recorded one unchanged.
  if (!IsPlayablePcm(f)) return DSERR_BADFORMAT;
  std::lock_guard<std::mutex> guard(lock_);
  format_ = f;  // recorded; the mixer's output stays 44,100 Hz stereo 16-bit
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  {
    // A lost buffer reports only that, whatever else holds. A playing primary buffer reports
    // looping as well, and the state of a secondary one is asked of the mixer after the lock is
    // released.
    std::lock_guard<std::mutex> guard(lock_);
    if (lost_) {
      *status = DSBSTATUS_BUFFERLOST;
      return DS_OK;
    }
    if (primary_) {
      *status = primary_playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
      return DS_OK;
    }
  }
  audio::Mixer& mixer = audio::GetMixer();
  DWORD s = 0;
  if (mixer.IsPlaying(channel_.get())) {
    s |= DSBSTATUS_PLAYING;
    if (mixer.IsLooping(channel_.get())) s |= DSBSTATUS_LOOPING;
  }
  *status = s;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                                 DWORD flags) {
  if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  if (primary_) return DSERR_INVALIDCALL;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (lost_) return DSERR_BUFFERLOST;
  }
  const DWORD size = static_cast<DWORD>(bytes_.size());
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A range past the end wraps to the start. In a buffer of 1000 bytes, offset 800 with 300 bytes
  // gives 200 bytes at 800 and 100 at 0. The check above keeps size - offset above zero.
  const DWORD first = bytes < size - offset ? bytes : size - offset;
  *part1 = bytes_.data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    if (part2 == nullptr || bytes2 == nullptr) return DSERR_INVALIDPARAM;
    *part2 = bytes_.data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

// There is nothing to copy back: Lock gave pointers straight into bytes_, so the caller's writes
// are already in place.
HRESULT IDirectSoundBuffer::Unlock(void* part1, DWORD, void*, DWORD) {
  if (primary_) return DSERR_INVALIDCALL;
  if (part1 == nullptr) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (lost_) return DSERR_BUFFERLOST;
    if (primary_) {
      primary_playing_ = true;
      return DS_OK;
    }
  }
  audio::GetMixer().Play(channel_.get(), (flags & DSBPLAY_LOOPING) != 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  if (primary_) {
    std::lock_guard<std::mutex> guard(lock_);
    primary_playing_ = false;
    return DS_OK;
  }
  audio::GetMixer().Stop(channel_.get());
  return DS_OK;
}

// Contents are cleared only if the buffer really was lost, so an extra call does not wipe good
// samples. Playback is not resumed; the caller has to call Play again.
HRESULT IDirectSoundBuffer::Restore() {
  bool was_lost;
  {
    std::lock_guard<std::mutex> guard(lock_);
    was_lost = lost_;
    lost_ = false;
  }
  // The memory came back without its contents: silence, played from the start once it plays again.
  if (was_lost && channel_ != nullptr) {
    audio::GetMixer().SetPosition(channel_.get(), 0);
    std::fill(bytes_.begin(), bytes_.end(), format_.wBitsPerSample == 8 ? 0x80 : 0);
  }
  return DS_OK;
}

// Stops the channel before setting the flag; from then on Lock and Play answer DSERR_BUFFERLOST
// until Restore.
void IDirectSoundBuffer::LoseForTest() {
  if (channel_ != nullptr) audio::GetMixer().Stop(channel_.get());
  std::lock_guard<std::mutex> guard(lock_);
  lost_ = true;
}

// Called with lock_ held and only for secondary buffers, as channel_ is null otherwise. Volume and
// pan multiply: volume -2000 and pan 2000 give left 0.1 * 0.1 = 0.01 and right 0.1.
void IDirectSoundBuffer::ApplyGains() {
  float left, right;
  audio::GainsOfPan(pan_, &left, &right);
  const float gain = audio::GainOfVolume(volume_);
  audio::GetMixer().SetGains(channel_.get(), gain * left, gain * right);
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(lock_);
  volume_ = volume;
  // The mixer is called while lock_ is held, so nothing on that path may lock this buffer again. A
  // primary buffer just remembers the volume.
  if (!primary_) ApplyGains();
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> guard(lock_);
  *volume = volume_;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(lock_);
  pan_ = pan;
  if (!primary_) ApplyGains();
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan) {
  if (pan == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> guard(lock_);
  *pan = pan_;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency) {
  if (primary_ || (flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(lock_);
  frequency_ = frequency;
  // 0 is stored as such and resolved when used: with a 22050 Hz format the mixer gets 22050, and
  // GetFrequency answers 22050 as well.
  audio::GetMixer().SetRate(channel_.get(), frequency != 0 ? frequency : format_.nSamplesPerSec);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency) {
  if (frequency == nullptr) return DSERR_INVALIDPARAM;
  if (primary_ || (flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> guard(lock_);
  *frequency = frequency_ != 0 ? frequency_ : format_.nSamplesPerSec;
  return DS_OK;
}

}  // namespace win
