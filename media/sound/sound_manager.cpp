/*
 * Hands out DirectSound devices and keeps their streaming voices filled. InstallSoundManager
 * publishes the manager and connects the mixer to the output; CreateDevice makes a device, Open
 * gives it DirectSound and puts it on the manager's list, and CreateSound adds voices to it. Once
 * StartStreamTimer has run, a periodic callback enters Tick, which walks the open devices and
 * refills their voices. Changes to a voice list hold that pass off with HoldOffTimer, take the
 * sound lock, and let go with EndTimerHold. StopAll drops the DirectSound objects but leaves
 * devices open, and EnsureDirectSound makes the objects again.
 */
#include "media/sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "media/sound/sound_voice.h"
#include "platform/audio/multimedia_timer.h"
#include "platform/audio/output.h"
#include "platform/base/clock.h"
#include "platform/base/interlocked.h"
#include "platform/base/virtual_clock.h"
#include "platform/base/wait.h"
#include "platform/window/activation.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace {

constexpr win::UINT kTimerPeriod = 50;
constexpr win::UINT kDisplayChange = 0x007E;  // WM_DISPLAYCHANGE

// Must run once, since it initialises the section each time; the static in SoundLock sees to that.
win::CRITICAL_SECTION* MakeSoundLock() {
  static win::CRITICAL_SECTION section;
  win::InitializeCriticalSection(&section);
  return &section;
}

// The top-left corner of the virtual desktop.
void VirtualDesktopOrigin(int* x, int* y) {
  *x = win::GetSystemMetrics(win::SM_XVIRTUALSCREEN);
  *y = win::GetSystemMetrics(win::SM_YVIRTUALSCREEN);
}

win::LRESULT SoundWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_ACTIVATE && (wparam & 0xFFFF) == win::WA_ACTIVE) {
    // The hidden window never keeps the activation.
    if (win::HWND next = win::GetWindow(window, win::GW_HWNDNEXT)) win::SetActiveWindow(next);
    return 0;
  }
  // Keeps the window just outside the desktop when monitors change: with the origin at (-1920, 0)
  // it moves to (-1970, -50). The message still goes on to the default procedure.
  if (message == kDisplayChange) {
    int x, y;
    VirtualDesktopOrigin(&x, &y);
    win::SetWindowPos(window, nullptr, x - 50, y - 50, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

void StreamTimerProc(win::UINT, win::UINT, win::DWORD_PTR, win::DWORD_PTR, win::DWORD_PTR) {
  GetDSoundMgr().Tick();
}

// Takes the busy flag: exchange until it was free, sleeping 100 ms between attempts. Under the
// virtual clock the flag is only ever held by a refill pass that runs at this same clock time, so
// the caller waits for it without letting time move: a sleep would shift the caller's work by
// 100 ms, or not, as the two threads happen to be scheduled, and two runs would differ. (A thread
// that computes holds the virtual clock still.)
void TakeBusy(win::LONG* flag) {
  if (win::InterlockedExchange(flag, 1) == 0) return;
  if (dynamic_cast<const platform::VirtualClock*>(&platform::Clock()) != nullptr) {
    while (win::InterlockedExchange(flag, 1) != 0) std::this_thread::yield();
    return;
  }
  while (win::InterlockedExchange(flag, 1) != 0) win::Sleep(100);
}

}  // namespace

win::CRITICAL_SECTION* SoundLock() {
  static win::CRITICAL_SECTION* section = MakeSoundLock();
  return section;
}

cDSoundMgr& GetDSoundMgr() {
  static cDSoundMgr manager;
  return manager;
}

void InstallSoundManager() {
  SetSoundMgr(&GetDSoundMgr());
  // The output seam pulls the mixer; cursor reads render up to the clock's now first. Only a capture
  // needs those frames kept for its pulls: without one (the null output, or none, as in the saver)
  // they are dropped as they are rendered, so that a long run does not pile them up.
  win::audio::Mixer& mixer = win::audio::GetMixer();
  // A mixer that is already clock-paced keeps its pacing, so installing again does not restart its
  // clock.
  if (!mixer.clock_paced()) {
    if (platform::audio::AudioOutputKeepsFrames()) {
      mixer.SetClockPacing(true, platform::NowMs());
    } else {
      mixer.SetClockPacing(true, platform::NowMs(), [](const std::int16_t*, std::size_t) {});
    }
  }
  win::audio::SetOutputSource([](std::int16_t* samples, std::size_t frames) { win::audio::GetMixer().Pull(samples, frames); });
}

cDSoundMgr::cDSoundMgr() { SoundLock(); }

// A snapshot only: the flag may change as soon as it is read, so this cannot replace taking it.
int cDSoundMgr::busy() const { return static_cast<int>(__atomic_load_n(&m_busy, __ATOMIC_ACQUIRE)); }

// Maps 0-1000 to hundredths of a decibel on a logarithmic curve: 500 gives -1003 and 100 gives
// -3333. The early returns also keep log10 away from zero and negative values.
std::int32_t cDSoundMgr::VolumeToDirectSound(std::int32_t volume) {
  if (volume <= 0) return -10000;
  if (volume >= 1000) return 0;
  return static_cast<std::int32_t>(std::log10(volume * 0.001) * 3333.3333);
}

// The logarithm works on the distance from the centre and the sign is put back afterwards: 100
// gives 6666, -100 gives -6666, and 1 or -1 still gives 0.
std::int32_t cDSoundMgr::PanToDirectSound(std::int32_t pan) {
  if (pan == 0) return 0;
  if (pan <= -1000) return -10000;
  if (pan >= 1000) return 10000;
  const double value = std::log10(static_cast<double>(std::abs(pan))) * (10000.0 / std::log10(1000.0));
  return static_cast<std::int32_t>(pan < 0 ? -value : value);
}

// Answers null when the allocation fails. The new device is counted at once but gets no refills
// until Open lists it.
cSoundDevice* cDSoundMgr::CreateDevice(std::int32_t flags, void* window) {
  // The interpreter thread makes its device as the run starts: that moment is frame 0 of a paced
  // output, so a capture's first frame is run time 0 however long the start-up took.
  bool first;
  {
    SoundLockScope lock;
    first = m_deviceCount == 0;
  }
  if (first) win::audio::GetMixer().SetClockZero(platform::NowMs());
  return new (std::nothrow) cDSoundDevice(this, flags, static_cast<win::HWND>(window));
}

void cDSoundMgr::DestroyDevice(cSoundDevice* device) { delete device; }

void cDSoundMgr::GetPlaybackFormat(const WaveFormat* source, WaveFormat* out) { *out = *source; }

void cDSoundMgr::Tick() {
  // Runs on the timer thread: the busy flag first, then the lock.
  if (win::InterlockedExchange(&m_busy, 1) == 1) return;
  {
    SoundLockScope lock;
    for (cDSoundDevice* device : m_devices) device->RefillVoices();
  }
  // Freed only after the lock scope has closed, so a thread that was waiting for the flag does not
  // then meet this pass's lock.
  win::InterlockedExchange(&m_busy, 0);
}

int cDSoundMgr::IsAnyVoiceActive() {
  SoundLockScope lock;
  for (cDSoundDevice* device : m_devices)
    if (device->IsAnyVoiceActive()) return 1;
  return 0;
}

// Answers 1 when the timer runs, including when it already did. With manual ticks it counts as
// running without a timer event, so the holds work the same way.
int cDSoundMgr::StartStreamTimer() {
  SoundLockScope lock;
  if (!m_timerRunning && win::timeBeginPeriod(kTimerPeriod) == win::TIMERR_NOERROR) {
    // StopStreamTimer leaves the flag taken, so a new start has to free it or every Tick would
    // turn back.
    win::InterlockedExchange(&m_busy, 0);
    m_timerId = m_manualTicks ? 0 : win::timeSetEvent(kTimerPeriod, 10, &StreamTimerProc, 0, win::TIME_PERIODIC);
    m_timerRunning = m_manualTicks || m_timerId != 0;
  }
  return m_timerRunning ? 1 : 0;
}

// Taking the flag waits out a running refill pass. It is deliberately not given back: a late
// callback then finds it taken and returns without touching the voices. The caller must not
// already hold the flag, or it waits on itself.
void cDSoundMgr::StopStreamTimer() {
  if (!m_timerRunning) return;
  TakeBusy(&m_busy);
  SoundLockScope lock;
  if (m_timerId != 0) win::timeKillEvent(m_timerId);
  win::timeEndPeriod(kTimerPeriod);
  m_timerRunning = false;
  m_timerId = 0;
}

// Does not nest: a second hold before EndTimerHold waits for a flag its own thread has. Without a
// running timer there is no pass to hold off and the flag stays untouched.
void cDSoundMgr::HoldOffTimer() {
  if (m_timerRunning) TakeBusy(&m_busy);
}

void cDSoundMgr::EndTimerHold() {
  if (m_timerRunning) win::InterlockedExchange(&m_busy, 0);
}

void cDSoundMgr::StopAll() {
  HoldOffTimer();
  {
    SoundLockScope lock;
    for (cDSoundDevice* device : m_devices) {
      // No synchronising here, because this thread already has the busy flag.
      device->StopVoices(true, false);
      if (device->m_primary != nullptr) {
        device->m_primary->Release();
        device->m_primary = nullptr;
      }
    }
  }
  EndTimerHold();
  ReleaseDirectSound();
  // Comes after EndTimerHold because StopStreamTimer takes the flag itself.
  if (!IsAnyVoiceActive()) StopStreamTimer();
}

// The first success creates and releases a DirectSound object just to learn that it can be made;
// later calls only count. A failure leaves the count at 0, so the next call tries again.
int cDSoundMgr::ProbeDirectSound() {
  SoundLockScope lock;
  if (m_probeCount == 0) {
    win::IDirectSound* probe = nullptr;
    if (win::DirectSoundCreate(nullptr, &probe, nullptr) == win::DS_OK) {
      probe->Release();
      m_probeCount = 1;
    }
  } else {
    ++m_probeCount;
  }
  return m_probeCount != 0 ? 1 : 0;
}

void cDSoundMgr::DropProbe() {
  SoundLockScope lock;
  if (m_probeCount > 0) --m_probeCount;
}

void cDSoundMgr::ReleaseDirectSound() {
  SoundLockScope lock;
  if (m_directSound != nullptr) {
    m_directSound->Release();
    m_directSound = nullptr;
  }
}

// Reuses the shared object if there is one; the cooperative level is set only when the object is
// created, with that caller's window.
win::HRESULT cDSoundMgr::OpenDirectSound(win::IDirectSoundBuffer** primary, win::HWND window) {
  *primary = nullptr;
  SoundLockScope lock;
  if (m_directSound == nullptr) {
    if (win::DirectSoundCreate(nullptr, &m_directSound, nullptr) != win::DS_OK) m_directSound = nullptr;
    if (m_directSound != nullptr) m_directSound->SetCooperativeLevel(window, win::DSSCL_PRIORITY);
  }
  if (m_directSound == nullptr) return win::E_OUTOFMEMORY;
  // Each try asks for fewer flags than the one before. If all three fail the answer is still DS_OK
  // with a null primary, so callers must check the pointer.
  for (win::DWORD flags : {0x4011u, 0x11u, 0x1u}) {
    win::DSBUFFERDESC description{20, flags, 0, 0, nullptr};
    if (m_directSound->CreateSoundBuffer(&description, primary, nullptr) == win::DS_OK) break;
    *primary = nullptr;
  }
  return win::DS_OK;
}

int cDSoundMgr::EnsureDirectSound(cDSoundDevice* device) {
  SoundLockScope lock;
  if (m_directSound != nullptr && (device == nullptr || device->m_primary != nullptr)) return 1;
  // Without a device only the shared object is wanted, so the primary buffer made along with it is
  // released at once.
  if (device == nullptr) {
    win::IDirectSoundBuffer* primary = nullptr;
    const win::HRESULT result = OpenDirectSound(&primary, m_window);
    if (primary != nullptr) primary->Release();
    return result == win::DS_OK ? 1 : 0;
  }
  // A primary left here belongs to a shared object that has since been released, so it goes before
  // a new one is made.
  if (device->m_primary != nullptr) {
    device->m_primary->Release();
    device->m_primary = nullptr;
  }
  const win::HWND window = device->m_cooperativeWindow != nullptr ? device->m_cooperativeWindow : m_window;
  return OpenDirectSound(&device->m_primary, window) == win::DS_OK ? 1 : 0;
}

int cDSoundMgr::RegisterWindowClass() {
  if (m_classRegistered) return 1;
  SoundLockScope lock;
  win::WNDCLASS window_class{};
  window_class.style = 0x28;
  window_class.lpfnWndProc = &SoundWindowProc;
  window_class.lpszClassName = m_className;
  if (win::RegisterClass(&window_class) == 0) return 0;
  m_classRegistered = true;
  return 1;
}

// The device.

cDSoundDevice::cDSoundDevice(cDSoundMgr* manager, std::int32_t flags, win::HWND window)
    : m_manager(manager), m_flags(flags) {
  SoundLockScope lock;
  ++manager->m_deviceCount;
  manager->RegisterWindowClass();
  // The first device settles the manager's window: one passed in is borrowed, otherwise a small
  // one is created beyond the desktop's corner. m_windowOwned records which, so that only a
  // created window is destroyed.
  if (manager->m_window == nullptr) {
    if (window != nullptr) {
      manager->m_window = window;
      manager->m_windowOwned = false;
    } else {
      int x, y;
      VirtualDesktopOrigin(&x, &y);
      manager->m_window = win::CreateWindowEx(win::WS_EX_TOOLWINDOW, manager->m_className, "", win::WS_VISIBLE, x - 50,
                                              y - 50, 10, 10, nullptr, nullptr, nullptr, nullptr);
      manager->m_windowOwned = true;
    }
  }
}

cDSoundDevice::~cDSoundDevice() {
  // Close runs before the lock is taken, since it waits for the busy flag.
  if (m_open) Close();
  SoundLockScope lock;
  if (m_primary != nullptr) {
    m_primary->Release();
    m_primary = nullptr;
  }
  if (m_manager->m_sharedCount > 0 && --m_manager->m_sharedCount == 0) m_manager->ReleaseDirectSound();
  m_manager->DropProbe();
  // The count still includes this device, so 1 means it is the last.
  if (m_manager->m_deviceCount == 1 && m_manager->m_windowOwned && m_manager->m_window != nullptr) {
    win::DestroyWindow(m_manager->m_window);
    m_manager->m_window = nullptr;
  }
  --m_manager->m_deviceCount;
}

// Answers 0 when already open or when DirectSound cannot be had; the failure path gives back the
// probe count. The device joins the manager's list last, once it is ready for a refill pass.
int cDSoundDevice::Open(void* window) {
  SoundLockScope lock;
  if (m_open) return 0;
  if (!m_manager->ProbeDirectSound()) return 0;
  m_cooperativeWindow = window != nullptr ? static_cast<win::HWND>(window) : m_manager->m_window;
  if (m_manager->OpenDirectSound(&m_primary, m_cooperativeWindow) != win::DS_OK) {
    m_manager->DropProbe();
    return 0;
  }
  ++m_manager->m_sharedCount;
  m_open = true;
  m_manager->m_devices.push_back(this);
  return 1;
}

void cDSoundDevice::Close() {
  if (!m_open) return;
  m_manager->HoldOffTimer();
  std::vector<cDSoundVoice*> voices;
  {
    SoundLockScope lock;
    for (cDSoundVoice* voice : m_voices) voice->Stop(true, false);
    auto& devices = m_manager->m_devices;
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
    // Emptying the member list under the lock takes the voices away from later passes before they
    // are deleted.
    voices.swap(m_voices);
    m_open = false;
  }
  m_manager->EndTimerHold();
  // Deletion waits until the hold has ended, because code that takes the busy flag, as RemoveVoice
  // does, would otherwise wait forever. The newest voice goes first.
  for (auto it = voices.rbegin(); it != voices.rend(); ++it) delete *it;
  if (m_manager->timer_running() && !m_manager->IsAnyVoiceActive()) m_manager->StopStreamTimer();
}

void cDSoundDevice::SetWindow(win::HWND window) {
  if (window == m_cooperativeWindow) return;
  // Done before taking the lock, as it may stop the timer and so wait for the busy flag.
  StopVoices(true, true);
  SoundLockScope lock;
  if (m_primary != nullptr) {
    m_primary->Release();
    m_primary = nullptr;
  }
  // The shared object must go too, because OpenDirectSound applies a window only to an object it
  // creates.
  m_manager->ReleaseDirectSound();
  m_cooperativeWindow = window != nullptr ? window : m_manager->m_window;
}

// The voice is loaded before it is listed, so a refill pass cannot meet a half-loaded one. Null
// means that allocation, loading or listing failed; a listed voice belongs to the device, and
// Close deletes it.
cSoundVoice* cDSoundDevice::CreateSound(CInputStream* stream, std::int32_t flags) {
  cDSoundVoice* voice = new (std::nothrow) cDSoundVoice(this);
  if (voice == nullptr) return nullptr;
  if (voice->Load(stream, flags) != 0) {
    delete voice;
    return nullptr;
  }
  m_manager->HoldOffTimer();
  {
    SoundLockScope lock;
    try {
      m_voices.push_back(voice);
    } catch (const std::bad_alloc&) {
      // The hold has to end on this path as well, or the timer would skip every later pass.
      m_manager->EndTimerHold();
      delete voice;
      return nullptr;
    }
  }
  m_manager->EndTimerHold();
  return voice;
}

// Only unlists the voice and does not delete it; a voice that is not listed is ignored.
void cDSoundDevice::RemoveVoice(cDSoundVoice* voice) {
  m_manager->HoldOffTimer();
  {
    SoundLockScope lock;
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
  }
  m_manager->EndTimerHold();
}

void cDSoundDevice::StopVoices(bool release, bool synchronise) {
  for (cDSoundVoice* voice : m_voices)
    if (release || voice->IsPlaying() || voice->paused()) voice->Stop(release, synchronise);
  // Stopping the timer takes the busy flag, so a caller that holds it, such as StopAll, passes
  // synchronise as false.
  if (release && synchronise) StopTimerIfIdle();
}

// A paused voice counts as active, which keeps the timer running for its return.
int cDSoundDevice::IsAnyVoiceActive() {
  SoundLockScope lock;
  for (cDSoundVoice* voice : m_voices)
    if (voice->IsPlaying() || voice->paused()) return 1;
  return 0;
}

void cDSoundDevice::RefillVoices() {
  SoundLockScope lock;
  for (cDSoundVoice* voice : m_voices) voice->Refill();
}

void cDSoundDevice::StopTimerIfIdle() {
  if (m_manager->timer_running() && !m_manager->IsAnyVoiceActive()) m_manager->StopStreamTimer();
}
