/*
 * Keeps a process-wide table of open media devices and turns each command into a call on one of
 * them, plus the window messages that report the outcome. Opening picks a device by name or type
 * number, gives it an id and starts the notifier thread on first use; later commands find the
 * device by that id. The commanding threads and the notifier share one state object: commands
 * record who waits for a play, and the notifier polls running devices and posts when the play
 * ends. One lock guards the table, while shutdown uses atomics so that it needs no lock.
 */
#include "platform/media/mci.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/base/event.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/media/exit_park.h"
#include "platform/media/mci_device.h"
#include "platform/window/message_queue.h"

namespace win {
namespace {

// The callback has meaning only while pending is set; clearing pending is enough to drop a
// notification.
struct OpenDevice {
  std::unique_ptr<platform::media::MciDevice> device;
  bool pending = false;  // a notification waits for the play to end
  HWND callback = nullptr;
};

// The lock guards the devices, next_id and notifier_started. The wake event is created before the
// thread that waits on it, so the notifier reads it without the lock.
struct MciState {
  std::mutex lock;
  std::map<MCIDEVICEID, OpenDevice> devices;
  MCIDEVICEID next_id = 1;
  HANDLE wake = nullptr;
  bool notifier_started = false;
  std::atomic<bool> exiting{false};  // the process is ending: the mixer may already be gone
  std::atomic<int> parked{0};
};

MciState& State() {
  static MciState* state = new MciState;  // lives as long as the notifier thread
  return *state;
}

void Post(HWND window, WPARAM code, MCIDEVICEID id) {
  if (window != nullptr) PostMessage(window, MM_MCINOTIFY, code, static_cast<LPARAM>(id));
}

// Works for the block of any command, since each one begins with dwCallback. The caller must have
// ruled out a null params.
HWND CallbackOf(DWORD_PTR params) {
  return reinterpret_cast<HWND>(reinterpret_cast<const MCI_GENERIC_PARMS*>(params)->dwCallback);
}

// The caller holds the lock.
bool AnyRunningLocked(MciState& s) {
  for (auto& [id, open] : s.devices)
    if (open.device->Running()) return true;
  return false;
}

// Polls the running devices every 10 ms of the platform clock and posts the notifications of
// plays that ended; sleeps without a deadline while nothing runs, so an idle run stays idle.
unsigned NotifierThread(void*) {
  MciState& s = State();
  for (;;) {
    DWORD timeout;
    {
      std::lock_guard guard(s.lock);
      timeout = !s.exiting && AnyRunningLocked(s) ? 10 : INFINITE;
    }
    // The event resets itself and stays signalled until a wait consumes it. A play started after
    // the timeout was chosen therefore still ends an INFINITE wait at once, and the next round
    // picks 10 ms.
    WaitForSingleObject(s.wake, timeout);
    if (s.exiting.load(std::memory_order_acquire)) platform::media::ParkForExit(s.parked);
    // Rendered outside the device table's lock, so that the exit handler never waits for a render
    // (a synthesizer render can stall once the process is ending).
    audio::GetMixer().SyncToClock();
    std::unique_lock guard(s.lock);
    // Checked again because the exit may have begun during the render. The lock is released first:
    // a thread parked while holding it would block everyone else who needs the table.
    if (s.exiting.load(std::memory_order_acquire)) {
      guard.unlock();
      platform::media::ParkForExit(s.parked);
    }
    for (auto& [id, open] : s.devices) {
      if (!open.device->Running()) continue;
      const platform::media::PollResult result = open.device->Poll();
      // The poll comes before the test of pending, so a running device is polled even when nobody
      // waits for its end; its result is then dropped.
      if (result == platform::media::PollResult::kNothing || !open.pending) continue;
      open.pending = false;
      Post(open.callback, result == platform::media::PollResult::kEnded ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE, id);
    }
  }
}

// The flag is set before the event, so that the thread finds it set when it wakes. In the other
// order it could wake, see no exit and go back to an endless sleep.
void StopNotifierAtExit() {
  MciState& s = State();
  // Not under the table's lock: the notifier may hold it while it polls a device.
  s.exiting.store(true, std::memory_order_release);
  SetEvent(s.wake);
  platform::media::AwaitParked(s.parked, 1);
}

// The caller holds the lock, which also keeps the new thread from looking at the table until Open
// has added its device.
void StartNotifierLocked(MciState& s) {
  if (s.notifier_started) return;
  // The mixer is made first, so the exit handler runs before the mixer is destroyed.
  audio::GetMixer();
  std::atexit(&StopNotifierAtExit);
  s.wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, &NotifierThread, nullptr, 0, nullptr);
  s.notifier_started = thread != 0;
}

// Folds only A to Z, whatever the locale. The final comparison demands that both strings end
// together: "cdaudio" against "cdaudio2" leaves a NUL against '2' and fails.
bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

// The device is created before the lock is taken, so a slow open holds up neither the notifier nor
// other commands, and a failed one leaves the table and p untouched.
MCIERROR Open(DWORD flags, MCI_OPEN_PARMS* p) {
  if (p == nullptr) return MCIERR_NULL_PARAMETER_BLOCK;
  if ((flags & MCI_OPEN_TYPE) == 0) return MCIERR_DEVICE_TYPE_REQUIRED;
  MCIERROR error = 0;
  std::unique_ptr<platform::media::MciDevice> device;
  if ((flags & MCI_OPEN_TYPE_ID) != 0) {
    // Here the pointer field carries a number, of which only the low 16 bits count: 0x00010204
    // gives 0x204, which is 516, CD audio.
    const auto type = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(p->lpstrDeviceType) & 0xFFFF);
    if (type == MCI_DEVTYPE_CD_AUDIO) {
      device = platform::media::OpenCdAudio(&error);
    } else if (type == MCI_DEVTYPE_SEQUENCER) {
      if ((flags & MCI_OPEN_ELEMENT) == 0 || p->lpstrElementName == nullptr) return MCIERR_FILENAME_REQUIRED;
      device = platform::media::OpenSequencer(p->lpstrElementName, &error);
    } else {
      return MCIERR_INVALID_DEVICE_NAME;
    }
  } else {
    if (p->lpstrDeviceType == nullptr) return MCIERR_DEVICE_TYPE_REQUIRED;
    if (EqualsIgnoringCase(p->lpstrDeviceType, "sequencer")) {
      if ((flags & MCI_OPEN_ELEMENT) == 0 || p->lpstrElementName == nullptr) return MCIERR_FILENAME_REQUIRED;
      device = platform::media::OpenSequencer(p->lpstrElementName, &error);
    } else if (EqualsIgnoringCase(p->lpstrDeviceType, "cdaudio")) {
      device = platform::media::OpenCdAudio(&error);
    } else {
      return MCIERR_INVALID_DEVICE_NAME;
    }
  }
  if (!device) return error != 0 ? error : MCIERR_CANNOT_LOAD_DRIVER;
  MciState& s = State();
  std::lock_guard guard(s.lock);
  StartNotifierLocked(s);
  const MCIDEVICEID id = s.next_id++;
  // Skips -1 and 0: once 0xFFFFFFFE has been handed out, the next id is 1.
  if (s.next_id == 0xFFFFFFFFu) s.next_id = 1;
  s.devices[id].device = std::move(device);
  p->wDeviceID = id;
  if ((flags & MCI_NOTIFY) != 0) Post(reinterpret_cast<HWND>(p->dwCallback), MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
  const auto f = static_cast<DWORD>(flags);
  if (message == MCI_OPEN) return Open(f, reinterpret_cast<MCI_OPEN_PARMS*>(params));
  MciState& s = State();
  // Declared outside the locked block so that the device outlives the lock.
  std::unique_ptr<platform::media::MciDevice> closing;
  MCIERROR result = 0;
  {
    std::lock_guard guard(s.lock);
    auto it = s.devices.find(device);
    if (it == s.devices.end()) return MCIERR_INVALID_DEVICE_ID;
    OpenDevice& open = it->second;
    if (message == MCI_CLOSE) {
      // The pending notification goes with the device.
      closing = std::move(open.device);
      s.devices.erase(it);
      // Closing is the one command here that accepts null params; it then posts nothing.
      if ((f & MCI_NOTIFY) != 0 && params != 0) Post(CallbackOf(params), MCI_NOTIFY_SUCCESSFUL, device);
    } else {
      if (params == 0) return MCIERR_NULL_PARAMETER_BLOCK;
      // Runs under the lock, so the notifier can't poll this device, nor another thread close it,
      // in the middle of a command.
      result = open.device->Command(message, f, params);
      if (result == 0) {
        const bool interrupts = message == MCI_PLAY || message == MCI_STOP || message == MCI_PAUSE || message == MCI_SEEK;
        const bool notify = (f & MCI_NOTIFY) != 0;
        // The old notification is settled before the new one is recorded, as a device holds only
        // one. A second notifying play posts ABORTED for the first; a notifying status query
        // during a play posts SUPERSEDED, then its own SUCCESSFUL.
        if (open.pending && (interrupts || notify)) {
          Post(open.callback, interrupts ? MCI_NOTIFY_ABORTED : MCI_NOTIFY_SUPERSEDED, device);
          open.pending = false;
        }
        if (notify) {
          // Asked after the command: a play that is no longer running has no end left to wait for
          // and is reported at once.
          if (message == MCI_PLAY && open.device->Running()) {
            open.pending = true;
            open.callback = CallbackOf(params);
          } else {
            Post(CallbackOf(params), MCI_NOTIFY_SUCCESSFUL, device);
          }
        }
        // Makes the notifier choose its timeout again, since the command may have started or
        // stopped a play.
        if (s.wake != nullptr) SetEvent(s.wake);
      }
    }
  }
  closing.reset();  // outside the lock: a device may wait for its worker
  return result;
}

namespace {

struct ErrorText {
  MCIERROR code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "The device identifier is not valid."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The device does not know this command."},
    {MCIERR_HARDWARE, "The media device reported a hardware problem."},
    {MCIERR_INVALID_DEVICE_NAME, "The device type is not known."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for this command."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The device driver could not be started."},
    {MCIERR_BAD_INTEGER, "A number given to the command is not valid."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device cannot carry out this command."},
    {MCIERR_FILE_NOT_FOUND, "The file could not be found."},
    {MCIERR_DEVICE_NOT_READY, "The device is not ready."},
    {MCIERR_INTERNAL, "The media device failed inside."},
    {MCIERR_OUTOFRANGE, "The value given is out of range for this device."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The flags given cannot be used together."},
    {MCIERR_DEVICE_TYPE_REQUIRED, "A device type must be given."},
    {MCIERR_MISSING_DEVICE_NAME, "A device name must be given."},
    {MCIERR_BAD_TIME_FORMAT, "The time format is not supported by this device."},
    {MCIERR_INVALID_FILE, "The file is not in a format this device can play."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The command needs a parameter block."},
    {MCIERR_NONAPPLICABLE_FUNCTION, "The command does not apply in the device's present state."},
    {MCIERR_FILENAME_REQUIRED, "A file name must be given."},
    {MCIERR_MISSING_PARAMETER, "The command needs a parameter that was not given."},
    {MCIERR_SEQ_NOMIDIPRESENT, "There is no MIDI output for the sequencer."},
};

}  // namespace

BOOL mciGetErrorStringA(MCIERROR error, char* text, UINT length) {
  if (text == nullptr || length == 0) return FALSE;
  text[0] = '\0';
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code != error) continue;
    // Cuts the text to fit with its NUL: length 5 yields "The " and still returns TRUE.
    const std::size_t n = std::min<std::size_t>(std::strlen(entry.text), length - 1);
    std::memcpy(text, entry.text, n);
    text[n] = '\0';
    return TRUE;
  }
  return FALSE;
}

}  // namespace win

namespace platform::media {

// The lock is dropped before the wait, because the notifier may need it to reach the point where
// it parks. With no notifier started there is no thread to wait for.
void StopMciNotifier() {
  {
    std::lock_guard guard(win::State().lock);
    if (!win::State().notifier_started) return;
  }
  win::StopNotifierAtExit();
}

}  // namespace platform::media
