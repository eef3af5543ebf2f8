// The sound manager over DirectSound: the process's one manager, its devices and their voices.
// The manager keeps the device list, the shared DirectSound object and its cooperative window, the
// 50 ms refill timer and the busy flag that keeps a refill pass and the interpreter thread's buffer
// work apart. Order: the busy flag before the sound lock, always; nobody waits for the busy flag
// while holding the lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/services/neighbour_services.h"
#include "media/sound/wave_format.h"
#include "platform/audio/direct_sound.h"
#include "platform/base/critical_section.h"

class cDSoundDevice;

class cDSoundMgr final : public cSoundMgr {
 public:
  cDSoundMgr();

  cSoundDevice* CreateDevice(std::int32_t flags, void* window) override;
  void DestroyDevice(cSoundDevice* device);
  void StopAll() override;
  void GetPlaybackFormat(const WaveFormat* source, WaveFormat* out);
  void Tick();
  int IsAnyVoiceActive();

  int StartStreamTimer();
  void StopStreamTimer();
  void HoldOffTimer();
  void EndTimerHold();

  int ProbeDirectSound();
  void DropProbe();
  void ReleaseDirectSound();
  // The shared object and the device's primary buffer, made again after a StopAll; 1 when there.
  int EnsureDirectSound(cDSoundDevice* device);
  win::HRESULT OpenDirectSound(win::IDirectSoundBuffer** primary, win::HWND window);
  int RegisterWindowClass();

  static std::int32_t VolumeToDirectSound(std::int32_t volume);
  static std::int32_t PanToDirectSound(std::int32_t pan);

  // State for the devices, voices and tests.
  win::IDirectSound* direct_sound() const { return m_directSound; }
  win::HWND window() const { return m_window; }
  bool timer_running() const { return m_timerRunning; }
  int device_count() const { return m_deviceCount; }
  int busy() const;
  // Tests that step a manual clock tick the manager themselves: no timer event is started.
  void SetManualTicksForTest(bool on) { m_manualTicks = on; }

 private:
  friend class cDSoundDevice;

  std::vector<cDSoundDevice*> m_devices;  // open devices, in opening order
  win::LONG m_busy = 0;
  bool m_timerRunning = false;
  win::UINT m_timerId = 0;
  int m_deviceCount = 0;
  int m_probeCount = 0;
  int m_sharedCount = 0;
  win::IDirectSound* m_directSound = nullptr;
  const char* m_className = "SoundMgr_SoundClass";
  bool m_classRegistered = false;
  win::HWND m_window = nullptr;
  bool m_windowOwned = true;
  bool m_manualTicks = false;
};

cDSoundMgr& GetDSoundMgr();
// The recursive process-wide sound lock.
win::CRITICAL_SECTION* SoundLock();

// Holds the sound lock for a scope.
class SoundLockScope {
 public:
  SoundLockScope() { win::EnterCriticalSection(SoundLock()); }
  ~SoundLockScope() { win::LeaveCriticalSection(SoundLock()); }
  SoundLockScope(const SoundLockScope&) = delete;
  SoundLockScope& operator=(const SoundLockScope&) = delete;
};

class cDSoundVoice;

class cDSoundDevice final : public cSoundDevice {
 public:
  cDSoundDevice(cDSoundMgr* manager, std::int32_t flags, win::HWND window);
  ~cDSoundDevice() override;

  int Open(void* window) override;
  bool IsOpen() const override { return m_open; }
  void Release() override { GetDSoundMgr().DestroyDevice(this); }
  cSoundVoice* CreateSound(CInputStream* stream, std::int32_t flags) override;
  void Close();
  void SetWindow(win::HWND window);
  win::HWND GetWindow() const { return m_cooperativeWindow; }
  void RemoveVoice(cDSoundVoice* voice);
  // Listener operations: the player's device has no listener, so every one answers 0.
  int SetRolloffFactor(float) { return 0; }
  int SetDopplerFactor(float) { return 0; }
  int SetDistanceFactor(float) { return 0; }

  void StopVoices(bool release, bool synchronise);
  int IsAnyVoiceActive();
  void RefillVoices();
  void StopTimerIfIdle();

  cDSoundMgr* manager() const { return m_manager; }
  std::int32_t flags() const { return m_flags; }
  win::IDirectSoundBuffer* primary() const { return m_primary; }
  std::size_t voice_count() const { return m_voices.size(); }

 private:
  friend class cDSoundMgr;
  cDSoundMgr* m_manager;
  bool m_open = false;
  std::int32_t m_flags;
  std::vector<cDSoundVoice*> m_voices;
  win::IDirectSoundBuffer* m_primary = nullptr;
  win::HWND m_cooperativeWindow = nullptr;
};

// Installs the manager as the interpreter's sound manager.
void InstallSoundManager();
