// DirectSound over the process's mixer: the device object, the primary buffer (its format is
// recorded and has no effect on the output) and PCM secondary buffers of 8 or 16 bits with one or
// two channels. Only what the player calls exists; the 3-D interfaces are never handed out.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/win_types.h"
#include "platform/window/window_types.h"

namespace win {

using HRESULT = std::int32_t;

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

inline constexpr WORD WAVE_FORMAT_PCM = 1;

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr DWORD DSBCAPS_STATIC = 0x2;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x10;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr DWORD DSBCAPS_STICKYFOCUS = 0x4000;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

inline constexpr DWORD DSBPLAY_LOOPING = 0x1;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x1;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x4;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

inline constexpr DWORD DSBSIZE_MIN = 4;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 100000;

#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
};

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
extern const GUID IID_IDirectSound3DBuffer;
extern const GUID IID_IDirectSound3DListener;

class IDirectSoundBuffer {
 public:
  ULONG AddRef();
  ULONG Release();
  // The 3-D interfaces are not available: E_NOINTERFACE.
  HRESULT QueryInterface(const GUID& iid, void** out);
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT SetCurrentPosition(DWORD position);
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written);
  HRESULT SetFormat(const WAVEFORMATEX* format);
  HRESULT GetStatus(DWORD* status);
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD flags);
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT Restore();
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetPan(LONG pan);
  HRESULT GetPan(LONG* pan);
  HRESULT SetFrequency(DWORD frequency);
  HRESULT GetFrequency(DWORD* frequency);

  // Test hook: the buffer is lost as by a hardware loss; it stops, reports BUFFERLOST and refuses
  // Lock and Play until Restore.
  void LoseForTest();

 private:
  friend class IDirectSound;
  IDirectSoundBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD size);
  ~IDirectSoundBuffer();
  void ApplyGains();

  std::mutex lock_;
  ULONG references_ = 1;
  DWORD flags_;
  WAVEFORMATEX format_;
  bool primary_;
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<audio::BufferChannel> channel_;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;
  bool lost_ = false;
  bool primary_playing_ = false;
};

class IDirectSound {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer);

  HWND cooperative_window() const { return window_; }
  DWORD cooperative_level() const { return level_; }

 private:
  friend HRESULT DirectSoundCreate(const GUID*, IDirectSound**, void*);
  IDirectSound() = default;
  ~IDirectSound();
  std::mutex lock_;
  ULONG references_ = 1;
  HWND window_ = nullptr;
  DWORD level_ = 0;
};

HRESULT DirectSoundCreate(const GUID* device, IDirectSound** object, void* outer);

namespace audio {
// Test hooks: whether DirectSoundCreate finds a device (default yes), and the live objects.
void SetDirectSoundAvailableForTest(bool available);
int LiveDirectSoundObjects();
int LiveSoundBuffers();
// Linear gains of a DirectSound volume and pan (hundredths of a decibel).
float GainOfVolume(LONG volume);
void GainsOfPan(LONG pan, float* left, float* right);
}  // namespace audio

}  // namespace win
