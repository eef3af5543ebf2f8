/*
 * Plays MIDI files for scripts through one MCI sequencer device per interpreter, which records the
 * open device and the object that owns it. Construct only settles on a path: a file checked for a
 * MIDI header, or a bank element copied to a temporary file. Play closes whatever is current,
 * opens the device and takes ownership; Pause, Resume and Stop do nothing for an object that isn't
 * the owner. When MCI reports the end of a play to the notification window, the window procedure
 * passes it to the owner's OnMciNotify, which replays from the start or closes the device.
 */
#include "media/music_class.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/input_stream.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/music_members.h"
#include "engine/services/app_container.h"
#include "engine/services/neighbour_services.h"
#include "platform/gdi/system_colours.h"
#include "platform/media/mci.h"
#include "platform/media/mmio.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "system/file_utilities.h"

namespace {

constexpr const char* kCallbackClass = "KorvMciCallback";
bool g_callbackClassRegistered = false;

CIBaseClassImpl* MakeMusic(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIMusic(interpreter, descriptor);
}

// Neither 0 nor -1 is a device to close. StopCurrentMusic turns a real device into 0 but lets -1
// stand.
bool DeviceHeld(std::int32_t device) { return device != 0 && device != -1; }

// Nothing is current any more and a held device is closed (the caller clears the flags of the
// object that was current).
void StopCurrentMusic(CInterpretor& run);

win::LRESULT MciCallbackWndProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Null while CreateWindowEx is still running, since the pointer is stored after it returns, and
  // again after WM_NCDESTROY. Such messages go straight to the default procedure.
  auto* run = reinterpret_cast<CInterpretor*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
  if (run != nullptr && run->IsResetInProgress() == 0) {
    if (message == win::WM_NCDESTROY) {
      win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
    } else if (message == win::MM_MCINOTIFY && static_cast<std::int32_t>(lparam) == run->GetMidiDevice()) {
      if (auto* music = static_cast<CIMusic*>(run->GetMidiOwner())) music->OnMciNotify(static_cast<std::uint32_t>(wparam));
    }
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

void DestroyMciCallbackWindow(void* window) { win::DestroyWindow(static_cast<win::HWND>(window)); }

win::DWORD_PTR CallbackOf(CInterpretor& run) { return reinterpret_cast<win::DWORD_PTR>(run.GetMciCallbackWindow()); }

}  // namespace

void* CreateMciCallbackWindow(CInterpretor& interpreter) {
  if (!g_callbackClassRegistered) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &MciCallbackWndProc;
    wc.hbrBackground = win::GetSysColorBrush(win::COLOR_WINDOW);
    wc.lpszClassName = kCallbackClass;
    if (win::RegisterClass(&wc) == 0) return nullptr;
    g_callbackClassRegistered = true;
  }
  win::HWND window = win::CreateWindowEx(0, kCallbackClass, "Korv MCI callback", win::WS_OVERLAPPEDWINDOW, win::CW_USEDEFAULT,
                                         win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT, nullptr, nullptr,
                                         nullptr, nullptr);
  if (window != nullptr) win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(&interpreter));
  return window;
}

namespace {

void StopCurrentMusic(CInterpretor& run) {
  const std::int32_t device = run.GetMidiDevice();
  // The interpreter forgets the device before it is closed, so a notification caused by the close
  // no longer matches a current device.
  run.SetMidiDevice(DeviceHeld(device) ? 0 : device, nullptr);
  if (DeviceHeld(device)) win::mciSendCommandA(static_cast<win::MCIDEVICEID>(device), win::MCI_CLOSE, 0, 0);
}

}  // namespace

CIMusic::CIMusic(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIMusic::Destroy() {
  // Another object's music must go on, so the device is closed just for its owner. That happens
  // before the temporary file is deleted, because the sequencer may still have the file open.
  if (m_run.GetMidiOwner() == this) {
    m_playing = m_paused = m_completed = 0;
    StopCurrentMusic(m_run);
  }
  if (m_isTemporary != 0) DeletePath(m_path.c_str());
  m_path.clear();
  CIBaseClassImpl::Destroy();
  delete this;
}

void CIMusic::Construct() {
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  const CValue* argument = m_run.GetArgument(0);
  switch (argument->GetKind()) {
    case ValueKind::Integer:
    case ValueKind::Real: {
      const std::int32_t index = m_run.GetIntArgument(0);
      CAppContainer* container = m_run.GetContainer();
      CBank* bank = container != nullptr ? container->FindBank(BANK_TYPE_MUSIC) : nullptr;
      if (bank == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      // Indexes count from 0: a bank of 3 elements takes 0 to 2, and 3 or -1 raises
      // ELEMENT_NOT_FOUND.
      CElement* element = index >= 0 && index < bank->GetElementCount() ? bank->GetElement(index) : nullptr;
      if (element == nullptr) m_run.RaiseError(ScriptError::ELEMENT_NOT_FOUND);
      OpenElement(element);
      return;
    }
    case ValueKind::String:
      OpenFile(argument->GetStringOrEmpty());
      return;
    default:
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

// Text is tried as the name of a music element first and as a file path second. Only the header is
// examined here; MCI opens the file again by its path in Play.
void CIMusic::OpenFile(const char* text) {
  m_run.SelectScriptModule();
  CAppContainer* container = m_run.GetContainer();
  if (container != nullptr) {
    if (CElement* element = container->FindElement(text, BANK_TYPE_MUSIC, 1)) {
      OpenElement(element);
      return;
    }
  }
  char full[260];
  if (container != nullptr) {
    container->MakeFullPath(full, sizeof full, text);
  } else {
    std::strncpy(full, text, sizeof full - 1);
    // strncpy writes no terminator when the text fills its limit of 259 characters.
    full[sizeof full - 1] = '\0';
  }
  win::HMMIO file = win::mmioOpenA(full, nullptr, win::MMIO_READ);
  if (file == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  win::MMCKINFO form{};
  form.fccType = win::mmioFOURCC('R', 'M', 'I', 'D');
  bool midi = win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0;
  // Two forms are accepted: a RIFF file of type RMID, or a plain file that starts with MThd. The
  // failed search may have moved the file position, hence the seek back to 0.
  if (!midi) {
    char magic[4];
    midi = win::mmioSeek(file, 0, 0) == 0 && win::mmioRead(file, magic, 4) == 4 && std::memcmp(magic, "MThd", 4) == 0;
  }
  win::mmioClose(file, 0);
  if (!midi) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  m_path = full;
  m_isTemporary = 0;
  Create();
}

void CIMusic::OpenElement(CElement* element) {
  std::unique_ptr<CInputStream> stream(element->OpenData(1));
  if (!stream) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  // The name is reserved by creating the file exclusively in the private temporary folder, and the
  // copy goes into that same file, so no other file can take its place in between.
  char path[260];
  if (MakeTempFileName(nullptr, "mid", path, "mid", 1, 0) == 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  FileHandle file = OpenFileHandle(path, FILE_OPEN_WRITE);
  if (file == win::INVALID_HANDLE_VALUE) {
    DeletePath(path);
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  ResultCode result = RESULT_OK;
  {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[8192]);
    if (buffer == nullptr) result = RESULT_NO_MEMORY;
    std::uint32_t left = stream->Size();
    while (result == RESULT_OK && left > 0) {
      // Copies in blocks of at most 8192 bytes: 20000 bytes go as 8192, 8192 and 3616. The first
      // error ends the loop.
      const std::uint32_t chunk = left < 8192 ? left : 8192;
      result = stream->ReadExact(buffer.get(), chunk);
      if (result == RESULT_OK) result = WriteFileBlock(file, buffer.get(), chunk);
      left -= chunk;
    }
  }
  // Closed before the failure branch, since Windows would refuse to delete a file this handle
  // still holds open.
  CloseFileHandle(file);
  stream.reset();
  if (result != RESULT_OK) {
    DeletePath(path);
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  m_path = path;
  m_isTemporary = 1;
  Create();
}

void CIMusic::Play() {
  if (auto* current = static_cast<CIMusic*>(m_run.GetMidiOwner())) {
    current->m_playing = current->m_paused = current->m_completed = 0;
    StopCurrentMusic(m_run);
  }
  // Play works on copies of the settings, so SetLoop during a play takes effect at the next Play,
  // and the countdown doesn't use up the setting.
  m_loopsLeft = m_loopCountSetting;
  m_loopActive = m_loopSetting;
  win::MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = m_path.c_str();
  if (win::mciSendCommandA(0, win::MCI_OPEN, win::MCI_OPEN_TYPE | win::MCI_OPEN_ELEMENT,
                           reinterpret_cast<win::DWORD_PTR>(&open)) != 0)
    return;
  win::MCI_PLAY_PARMS play{};
  play.dwCallback = CallbackOf(m_run);
  if (win::mciSendCommandA(open.wDeviceID, win::MCI_PLAY, win::MCI_NOTIFY, reinterpret_cast<win::DWORD_PTR>(&play)) != 0) {
    win::mciSendCommandA(open.wDeviceID, win::MCI_CLOSE, 0, 0);
    return;
  }
  m_playing = 1;
  m_paused = 0;
  m_completed = 0;
  // Ownership is taken last, when the device is known to be playing. The failed paths above leave
  // nothing current.
  m_run.SetMidiDevice(static_cast<std::int32_t>(open.wDeviceID), this);
}

void CIMusic::Pause() {
  const std::int32_t device = m_run.GetMidiDevice();
  if (m_run.GetMidiOwner() != this || m_playing == 0 || m_paused != 0 || !DeviceHeld(device)) return;
  // The flags change before the command, because OnMciNotify ignores notifications while m_playing
  // is 0. They are put back if MCI refuses to pause.
  m_paused = 1;
  m_playing = 0;
  win::MCI_GENERIC_PARMS parms{};
  if (win::mciSendCommandA(static_cast<win::MCIDEVICEID>(device), win::MCI_PAUSE, 0,
                           reinterpret_cast<win::DWORD_PTR>(&parms)) != 0) {
    m_paused = 0;
    m_playing = 1;
  }
}

void CIMusic::Resume() {
  const std::int32_t device = m_run.GetMidiDevice();
  if (m_run.GetMidiOwner() != this || m_paused == 0 || !DeviceHeld(device)) return;
  m_paused = 0;
  m_playing = 1;
  win::MCI_PLAY_PARMS play{};
  play.dwCallback = CallbackOf(m_run);
  // No MCI_FROM, so the sequencer goes on from where it was paused. The new play needs its own
  // MCI_NOTIFY, or its end would go unreported.
  if (win::mciSendCommandA(static_cast<win::MCIDEVICEID>(device), win::MCI_PLAY, win::MCI_NOTIFY,
                           reinterpret_cast<win::DWORD_PTR>(&play)) != 0) {
    m_playing = m_paused = m_completed = 0;
    StopCurrentMusic(m_run);
  }
}

void CIMusic::OnMciNotify(std::uint32_t code) {
  if (m_playing == 0) return;
  if (code == win::MCI_NOTIFY_ABORTED) return;
  if (code != win::MCI_NOTIFY_SUCCESSFUL) {
    if (m_run.GetMidiOwner() == this) {
      m_playing = m_paused = m_completed = 0;
      StopCurrentMusic(m_run);
    }
    return;
  }
  // A count of 0 with looping on means endless. With SetLoop(1, 3) the ends of the plays bring the
  // count to 2, 1 and 0, and the third switches looping off: three plays in all.
  if (m_loopActive != 0 && m_loopsLeft != 0) {
    if (--m_loopsLeft == 0) m_loopActive = 0;
  }
  if (m_loopActive == 0) {
    if (m_run.GetMidiOwner() == this) {
      m_playing = m_paused = m_completed = 0;
      StopCurrentMusic(m_run);
    }
    // Must follow the block above, which clears m_completed along with the other flags.
    m_completed = 1;
    return;
  }
  win::MCI_PLAY_PARMS play{};
  play.dwCallback = CallbackOf(m_run);
  play.dwFrom = 0;
  if (win::mciSendCommandA(static_cast<win::MCIDEVICEID>(m_run.GetMidiDevice()), win::MCI_PLAY,
                           win::MCI_NOTIFY | win::MCI_FROM, reinterpret_cast<win::DWORD_PTR>(&play)) != 0) {
    m_playing = m_paused = m_completed = 0;
    StopCurrentMusic(m_run);
    return;
  }
  m_playing = 1;
  m_paused = 0;
  m_completed = 0;
}

void CIMusic::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const std::int32_t count = m_run.GetArgumentCount();
  switch (static_cast<MusicMember>(member_id)) {
    case MusicMember::Play:
      Play();
      return;
    case MusicMember::Stop:
      if (m_run.GetMidiOwner() == this) {
        m_playing = m_paused = m_completed = 0;
        StopCurrentMusic(m_run);
      }
      return;
    case MusicMember::Pause:
      Pause();
      return;
    case MusicMember::Resume:
      Resume();
      return;
    case MusicMember::SetLoop:
      // Without arguments this gives 1 and 0, an endless loop.
      m_loopSetting = count >= 1 ? m_run.GetIntArgument(0) : 1;
      m_loopCountSetting = count >= 2 ? m_run.GetIntArgument(1) : 0;
      return;
    case MusicMember::IsPlaying:
      result->SetInt(m_playing);
      return;
    case MusicMember::IsPaused:
      result->SetInt(m_paused);
      return;
    case MusicMember::IsCompleted:
      result->SetInt(m_completed);
      return;
    case MusicMember::IsLooping:
      // A count of 1 means the last play is running, so nothing will be repeated after it.
      result->SetInt(m_loopsLeft == 1 ? 0 : m_loopActive);
      return;
    case MusicMember::GetLoopCount:
      // During a play the current pass is taken off. With a count of 3 the script reads 2, then 1,
      // then 0 repeats to come; an endless loop reads 0.
      result->SetInt((m_playing != 0 || m_paused != 0) && m_loopsLeft != 0 ? m_loopsLeft - 1 : m_loopsLeft);
      return;
  }
}

void RegisterMusicClass() {
  // Play takes the notification window from the interpreter. In this code the window is created
  // and destroyed just through these two hooks.
  GetNeighbourHooks().createMciCallbackWindow = &CreateMciCallbackWindow;
  GetNeighbourHooks().destroyMciCallbackWindow = &DestroyMciCallbackWindow;
  ScriptClassEntry entry;
  entry.create = &MakeMusic;
  RegisterScriptClass(kClassMusic, entry);
}
