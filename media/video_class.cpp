/*
 * Runs the script's Video object over one of two backends: an MCI movie window driven by messages,
 * or a software player drawing into a Surface. Construct reads the arguments and chooses: a
 * Surface leads to OpenSurfacePlayer, otherwise Create and SetupMedia run. After that a non-null
 * m_player tells the playback commands and position queries which backend to address. The movie
 * window stands in one time format, frames or milliseconds by m_options, and a call needing the
 * other switches first. The software player advances in Refresh, which UpdateSurfaceVideosOf
 * brings about by marking such Videos dirty.
 */
#include "media/video_class.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/video_members.h"
#include "engine/services/app_container.h"
#include "engine/services/neighbour_services.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface_class.h"
#include "gui/window_class.h"
#include "media/surface_avi_player.h"
#include "platform/media/avi_file.h"
#include "platform/media/mci_window.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace {

// Styles of the movie window: with a parent a child without error boxes; without one an
// overlapped window without error boxes or menu.
constexpr win::DWORD kChildStyle = win::WS_CHILD | win::MCIWNDF_NOERRORDLG;
constexpr win::DWORD kTopLevelStyle = win::WS_OVERLAPPEDWINDOW | win::MCIWNDF_NOERRORDLG | win::MCIWNDF_NOMENU;
// Both values contain kVideoPlayAtOnce and kVideoOwnSize (2 + 4), so a movie given no options
// starts by itself at its own size.
constexpr std::uint32_t kDefaultOptionsChild = 6, kDefaultOptionsTopLevel = 7;
// Every kind of constructor argument; the parent is never taken from CurWindow.
constexpr std::uint32_t kVideoArguments =
    kParseX | kParseY | kParseWidth | kParseHeight | kParseText | kParseParent | kParseStyles | kParseOptions | kParseExtra;
// Room for the mode name GETMODEA writes.
constexpr win::WPARAM kModeNameRoom = 14;

CIBaseClassImpl* MakeVideo(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIVideo(interpreter, descriptor);
}

// The table of statics holds functions, so each constant gets one of its own. A value with the top
// bit set becomes a negative integer.
template <std::uint32_t Value>
void VideoConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 56 to 65: NOBORDER, TABSTOP, STATICEDGE, VSCROLL, HSCROLL, HIDDEN, BORDER, OKF_SHIFT,
// OKF_CONTROL, OKF_ALT.
const StaticMemberFunction kStatics[] = {
    &VideoConstant<0xDEB20000>, &VideoConstant<0xDEB00001>, &VideoConstant<0xDEB10002>, &VideoConstant<0xDEB00003>,
    &VideoConstant<0xDEB00004>, &VideoConstant<0xDEB20005>, &VideoConstant<0xDEB00006>, &VideoConstant<OKF_SHIFT>,
    &VideoConstant<OKF_CONTROL>, &VideoConstant<OKF_ALT>,
};
static_assert(std::size(kStatics) == 10);

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

void StopAllSound() {
  if (cSoundMgr* manager = GetSoundMgr()) manager->StopAll();
}

// Narrows by saturating: 3,000,000,000 ms become 2,147,483,647 and not a negative number.
// INT32_MIN itself is never returned.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

}  // namespace

CMCIWnd::CMCIWnd(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {}

// Defined here because destroying m_player needs the complete CSurfaceAviPlayer, which the header
// only declares.
CMCIWnd::~CMCIWnd() = default;

void CMCIWnd::Construct() {
  SetCreateParams(10, 10, MISSING_INT, MISSING_INT, win::WS_VISIBLE, 0);
  // The marker keeps the case of no option given apart from an option word of 0; the defaults
  // replace it later.
  m_options = kVideoOptionsUnset;
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(kVideoArguments, extras, 0, m_run.GetArgumentCount());
  CISurface* target = nullptr;
  for (std::int32_t i = 0; extras[i] != nullptr; ++i) {
    CValue* value = extras[i];
    if (value->GetKind() == ValueKind::Object) {
      auto* surface = dynamic_cast<CISurface*>(value->GetObject());
      if (surface == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      // A second Surface is read as an option number, which an object is not.
      if (target != nullptr) m_run.RaiseError(ScriptError::NOT_NUMBER_OR_TEXT);
      target = surface;
      continue;
    }
    if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    const auto word = static_cast<std::uint32_t>(value->GetInt());
    // All tag bits must be set: 0xABCD0012 passes and contributes 0x12, play at once and count in
    // frames, while a plain 18 is refused. Several option words are combined. The first one clears
    // the unset marker, so even 0xABCD0000 switches the defaults off.
    if ((word & kVideoOptionTag) != kVideoOptionTag) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    if (m_options == kVideoOptionsUnset) m_options = 0;
    m_options |= word & 0xFFFFu;
  }
  if (target != nullptr) {
    const char* name = m_text != nullptr ? m_text : "";
    OpenSurfacePlayer(target, target->GetPixels(), name);
  } else {
    Create();
  }
}

std::int32_t CMCIWnd::Create() {
  m_zoom = 100;
  m_fileName = m_text != nullptr ? m_text : "";
  const bool child = m_parent != nullptr;
  m_style |= child ? kChildStyle : kTopLevelStyle;
  if (m_options == kVideoOptionsUnset) m_options = child ? kDefaultOptionsChild : kDefaultOptionsTopLevel;
  // A size given in full overrides the movie's own: a child's default 6 becomes 2, and SetupMedia
  // fits the window to that size. With only one of the two given the bit stays, and SetupMedia
  // measures both from the window.
  if (m_width != MISSING_INT && m_height != MISSING_INT) m_options &= ~kVideoOwnSize;
  if (m_optionWord & kOptionHidden) {
    m_style &= ~win::WS_VISIBLE;
  } else {
    m_style |= win::WS_VISIBLE;
  }
  win::DWORD style = m_style & ~win::WS_VISIBLE;
  if (child) style |= win::MCIWNDF_NOPLAYBAR;
  win::HWND parentWindow = child ? m_parent->GetWindowHandle() : nullptr;
  win::HWND window =
      win::MCIWndCreateA(parentWindow, nullptr, style, m_fileName.empty() ? nullptr : m_fileName.c_str());
  if (window == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  // Send addresses m_window, so it has to be set before SetupMedia.
  m_window = window;
  win::RECT rect{};
  win::GetWindowRect(window, &rect);
  if (m_width == MISSING_INT) m_width = rect.right - rect.left + 1;
  if (m_height == MISSING_INT) m_height = rect.bottom - rect.top + 1;
  if (m_x == MISSING_INT) m_x = rect.left;
  if (m_y == MISSING_INT) m_y = rect.top;
  // The answer does not stop the creation: a movie that fails a setup command still becomes a
  // control, and a refused time format shows in IsError.
  SetupMedia();
  CreateControlWindow("MCIWndClass", nullptr, this, window, kCreateKeepChild | kCreateSetProperty);
  return CIChildWindow::Create();
}

std::int32_t CMCIWnd::SetupMedia() {
  win::SetWindowLong(m_window, win::GWL_STYLE,
                     static_cast<win::LONG>(static_cast<win::DWORD>(win::GetWindowLong(m_window, win::GWL_STYLE)) &
                                            ~win::WS_BORDER));
  m_style &= ~win::WS_BORDER;
  m_reverse = 0;
  if (SetTimeFormat("frames") != 0) return 0;
  // Start plus length is the end position: start 1 and length 300 give 301. The unit is that of
  // the current format, hence the switch to frames here and to ms for the duration.
  m_frameCount = static_cast<std::int32_t>(Send(win::MCIWNDM_GETLENGTH) + Send(win::MCIWNDM_GETSTART));
  if (SetTimeFormat("ms") != 0) return 0;
  m_duration = static_cast<std::int32_t>(Send(win::MCIWNDM_GETLENGTH) + Send(win::MCIWNDM_GETSTART));
  if (m_options & kVideoContainerPalette) {
    CAppContainer* container = m_run.GetContainer();
    win::HPALETTE palette = container != nullptr ? GetPaletteGdiHandle(container->GetPalette()) : nullptr;
    if (Send(win::MCIWNDM_SETPALETTE, reinterpret_cast<win::WPARAM>(palette)) != 0) return 0;
  }
  // This is the format that stays. GetFrame, GetTime and the seeks infer it from kVideoCountFrames
  // and do not ask the window, so a change of the standing format must go together with that bit.
  if (SetTimeFormat((m_options & kVideoCountFrames) ? "frames" : "ms") != 0) return 0;
  if (m_options & kVideoOwnSize) {
    win::SetWindowPos(m_window, nullptr, m_x, m_y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // The zoom comes before the measuring, so the width and height kept are those of the zoomed
    // window.
    if ((m_options & kVideoApplyZoom) && Send(win::MCIWNDM_SETZOOM, 0, m_zoom) != 0) return 0;
    win::RECT rect{};
    win::GetWindowRect(m_window, &rect);
    m_width = rect.right - rect.left + 1;
    m_height = rect.bottom - rect.top + 1;
  } else {
    win::MoveWindow(m_window, m_x, m_y, m_width, m_height, 1);
  }
  if (m_options & kVideoPlayAtOnce) {
    StopAllSound();
    if (Send(win::MCI_PLAY) != 0) return 0;
    m_reverse = 0;
  } else if (Send(win::MCI_STOP) != 0) {
    return 0;
  }
  return 1;
}

void CMCIWnd::OpenSurfacePlayer(CISurface* surface, cSurfaceHandle* handle, const char* fileName) {
  m_player.reset(new (std::nothrow) CSurfaceAviPlayer(handle));
  // The code below uses m_player unchecked and counts on RaiseError not returning.
  if (m_player == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
  m_target = surface;
  if (m_options == kVideoOptionsUnset) m_options = kDefaultOptionsChild;
  // Without a name the Video is still created, with no movie open and a frame count of 0.
  if (fileName != nullptr && *fileName != '\0') {
    StopAllSound();
    m_lastResult = m_player->Open(fileName);
    // The object stays invalid, so New answers that it cannot be created.
    if (m_lastResult != 0) return;
    m_fileName = fileName;
    m_frameCount = m_player->GetFrameCount();
    m_duration = Clamp32(m_player->FramesToMilliseconds(m_frameCount));
    m_reverse = 0;
    if (m_options & kVideoPlayAtOnce) {
      StopAllSound();
      m_player->SetState(CSurfaceAviPlayer::kForward);
    } else {
      m_player->SetState(CSurfaceAviPlayer::kStopped);
    }
  }
  CIChildWindow::Create();
}

void CMCIWnd::Refresh() {
  if (m_player == nullptr) {
    CIChildWindow::Refresh();
    return;
  }
  if (m_player->Update() != 0 && m_target != nullptr) {
    m_target->SetDirty();
    m_target->MarkAllDirty();
  }
  // This ends the pass for the Video; UpdateSurfaceVideosOf sets the flag again for the next one.
  m_dirty = 0;
}

bool CMCIWnd::OnObjectDeleted(CIBaseClassImpl* object) {
  // The null test comes first because m_target is null for a movie window, and a null object would
  // otherwise match it.
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_target)) {
    // The player draws into the Surface's pixels: it goes with them.
    m_player.reset();
    m_target = nullptr;
    return MarkForDeletion();
  }
  return CIChildWindow::OnObjectDeleted(object);
}

void CMCIWnd::Destroy() {
  // The player's destructor closes it and ends the AVI services it started.
  m_player.reset();
  m_target = nullptr;
  CIChildWindow::Destroy();
}

win::LRESULT CMCIWnd::Send(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  return win::SendMessage(m_window, message, wparam, lparam);
}

// Zero is success. The answer also goes to m_lastResult, so a query that switches formats changes
// what IsError reports.
win::LRESULT CMCIWnd::SetTimeFormat(const char* name) {
  m_lastResult = static_cast<std::int32_t>(Send(win::MCIWNDM_SETTIMEFORMATA, 0, reinterpret_cast<win::LPARAM>(name)));
  return m_lastResult;
}

// The numeric mode is the message's own answer; the name it writes into the buffer is dropped.
std::int32_t CMCIWnd::Mode() {
  char name[16] = {};
  return static_cast<std::int32_t>(Send(win::MCIWNDM_GETMODEA, kModeNameRoom, reinterpret_cast<win::LPARAM>(name)));
}

std::int32_t CMCIWnd::IsPlaying() {
  if (m_player != nullptr) {
    const int state = m_player->GetState();
    return state == CSurfaceAviPlayer::kForward || state == CSurfaceAviPlayer::kBackward ? 1 : 0;
  }
  return Mode() == win::MCI_MODE_PLAY ? 1 : 0;
}

std::int32_t CMCIWnd::IsPaused() {
  if (m_player != nullptr) return m_player->GetState() == CSurfaceAviPlayer::kPaused ? 1 : 0;
  return Mode() == win::MCI_MODE_PAUSE ? 1 : 0;
}

std::int32_t CMCIWnd::IsStopped() {
  if (m_player != nullptr) return m_player->GetState() == CSurfaceAviPlayer::kStopped ? 1 : 0;
  return Mode() == win::MCI_MODE_STOP ? 1 : 0;
}

// With the default options the window counts in ms, so this switches to frames, reads the position
// and switches back. A failed switch gives 0.
std::int32_t CMCIWnd::GetFrame() {
  if (m_player != nullptr) return m_player->GetCurrentFrame();
  const bool switchFormat = (m_options & kVideoCountFrames) == 0;
  if (switchFormat && SetTimeFormat("frames") != 0) return 0;
  const auto position = static_cast<std::int32_t>(Send(win::MCIWNDM_GETPOSITIONA));
  if (switchFormat) SetTimeFormat("ms");
  return position;
}

// The mirror image of GetFrame: the window is switched only when it counts in frames. A software
// player at frame 10 of a 10-frames-a-second video gives 1000.
std::int32_t CMCIWnd::GetTime() {
  if (m_player != nullptr) return Clamp32(m_player->FramesToMilliseconds(m_player->GetCurrentFrame()));
  const bool switchFormat = (m_options & kVideoCountFrames) != 0;
  if (switchFormat && SetTimeFormat("ms") != 0) return 0;
  const auto position = static_cast<std::int32_t>(Send(win::MCIWNDM_GETPOSITIONA));
  if (switchFormat) SetTimeFormat("frames");
  return position;
}

void CMCIWnd::Play() {
  StopAllSound();
  if (m_player != nullptr) {
    m_player->SetState(CSurfaceAviPlayer::kForward);
    m_reverse = 0;
    return;
  }
  m_lastResult = static_cast<std::int32_t>(Send(win::MCI_PLAY));
  // The direction changes only when the command succeeded, so that Resume goes on the way the
  // movie really runs.
  if (m_lastResult == 0) m_reverse = 0;
}

// After Reverse and Pause this has to play backward again, so m_reverse replaces the plain resume
// with a backward command on either backend.
void CMCIWnd::Resume() {
  StopAllSound();
  if (m_player != nullptr) {
    if (m_reverse) {
      m_player->SetState(CSurfaceAviPlayer::kBackward);
    } else {
      m_player->Resume();
    }
    return;
  }
  m_lastResult = static_cast<std::int32_t>(Send(m_reverse ? win::MCIWNDM_PLAYREVERSE : win::MCI_RESUME));
}

void CMCIWnd::Reverse() {
  StopAllSound();
  if (m_player != nullptr) {
    m_player->SetState(CSurfaceAviPlayer::kBackward);
    m_reverse = 1;
    return;
  }
  m_lastResult = static_cast<std::int32_t>(Send(win::MCIWNDM_PLAYREVERSE));
  if (m_lastResult == 0) m_reverse = 1;
}

void CMCIWnd::SeekTime(std::int32_t ms) {
  if (m_player != nullptr) {
    const std::int64_t frames = ms < 0 ? 0 : m_player->MillisecondsToFrames(ms);
    // The upper limit is applied in 64 bits, before the cast, so a far-off time lands on the end
    // and does not wrap. At 10 frames a second 1250 ms give frame 12.
    m_player->SetCurrentFrame(static_cast<std::int32_t>(std::min<std::int64_t>(frames, m_player->GetFrameCount())));
    return;
  }
  // With a duration of 5000, 9000 becomes 5000 and -5 becomes 1. The inner max keeps the upper
  // bound at 1 or more when the duration is 0, since std::clamp needs its bounds in order.
  ms = std::clamp(ms, 1, std::max(m_duration, 1));
  const bool switchFormat = (m_options & kVideoCountFrames) != 0;
  if (switchFormat && SetTimeFormat("ms") != 0) return;
  m_lastResult = static_cast<std::int32_t>(Send(win::MCI_SEEK, 0, ms));
  if (m_lastResult == 0 && switchFormat) SetTimeFormat("frames");
}

void CMCIWnd::SeekFrame(std::int32_t frame) {
  if (m_player != nullptr) {
    m_player->SetCurrentFrame(frame);
    return;
  }
  // The same range rule in frames: the 0 that SetFrame passes for a missing argument goes to frame
  // 1.
  frame = std::clamp(frame, 1, std::max(m_frameCount, 1));
  const bool switchFormat = (m_options & kVideoCountFrames) == 0;
  if (switchFormat && SetTimeFormat("frames") != 0) return;
  m_lastResult = static_cast<std::int32_t>(Send(win::MCI_SEEK, 0, frame));
  if (m_lastResult == 0 && switchFormat) SetTimeFormat("ms");
}

// Keeps an omitted argument apart from a number, so each caller picks its own default: 0 for the
// seeks, 100 for the zoom.
std::int32_t CMCIWnd::IntArgument(std::int32_t index) {
  return m_run.IsArgumentMissing(index) ? MISSING_INT : m_run.GetIntArgument(index);
}

void CMCIWnd::CallVideoMember(std::int32_t memberId) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<VideoMember>(memberId)) {
    case VideoMember::Play:
      Play();
      return;
    case VideoMember::Stop:
      if (m_player != nullptr) {
        m_player->SetState(CSurfaceAviPlayer::kStopped);
      } else {
        m_lastResult = static_cast<std::int32_t>(Send(win::MCI_STOP));
      }
      return;
    case VideoMember::Pause:
      if (m_player != nullptr) {
        m_player->Pause();
      } else {
        m_lastResult = static_cast<std::int32_t>(Send(win::MCI_PAUSE));
      }
      return;
    case VideoMember::Reverse:
      Reverse();
      return;
    case VideoMember::SetTime: {
      const std::int32_t ms = IntArgument(0);
      SeekTime(ms == MISSING_INT ? 0 : ms);
      return;
    }
    case VideoMember::SetFrame: {
      const std::int32_t frame = IntArgument(0);
      SeekFrame(frame == MISSING_INT ? 0 : frame);
      return;
    }
    case VideoMember::Rewind:
      if (m_player != nullptr) {
        m_player->SetCurrentFrame(0);
      } else {
        // Position 0 is the same in frames and in ms, so no format switch is needed. Sent
        // directly, it is not raised to 1 as SeekFrame would do.
        m_lastResult = static_cast<std::int32_t>(Send(win::MCI_SEEK, 0, 0));
      }
      return;
    case VideoMember::SetZoom: {
      if (m_player != nullptr) return;
      std::int32_t percent = IntArgument(0);
      if (percent == MISSING_INT || percent < 1) percent = 100;
      m_lastResult = static_cast<std::int32_t>(Send(win::MCIWNDM_SETZOOM, 0, percent));
      return;
    }
    case VideoMember::GetTime:
      result->SetInt(GetTime());
      return;
    case VideoMember::GetFrame:
      result->SetInt(GetFrame());
      return;
    case VideoMember::Resume:
      Resume();
      return;
    case VideoMember::GetZoom:
      result->SetInt(m_player != nullptr ? 100 : static_cast<std::int32_t>(Send(win::MCIWNDM_GETZOOM)));
      return;
    case VideoMember::IsPlaying:
      result->SetInt(IsPlaying());
      return;
    case VideoMember::IsPaused:
      result->SetInt(IsPaused());
      return;
    case VideoMember::IsStopped:
      result->SetInt(IsStopped());
      return;
    case VideoMember::GetNFrames:
      result->SetInt(m_frameCount);
      return;
    case VideoMember::GetDuration:
      result->SetInt(m_duration);
      return;
    case VideoMember::IsError:
      // For a software Video this is the answer of Open, which later commands do not change.
      result->SetInt(m_lastResult != 0 ? 1 : 0);
      return;
  }
}

void CIVideo::CallMember(std::int32_t memberId) {
  if (memberId >= 1 && memberId <= 37) {
    CallSharedMember(memberId);
    return;
  }
  CallVideoMember(memberId);
}

void CIVideo::Destroy() {
  CMCIWnd::Destroy();
  // The object frees itself, so a caller must not touch it after Destroy, and the base cleanup has
  // to come before this.
  delete this;
}

void UpdateSurfaceVideosOf(CInterpretor& interpreter) {
  std::int32_t id = interpreter.FirstInstanceId(kClassVideo);
  // The id is the cursor of the walk: NextInstance moves it on, and 0 ends the loop. Movie windows
  // are passed over, since MCI plays them without the refresh pass.
  while (id != 0) {
    auto* video = dynamic_cast<CMCIWnd*>(interpreter.NextInstance(kClassVideo, id));
    if (video != nullptr && video->HasSurfacePlayer()) video->SetDirty();
  }
}

void RegisterVideoClass() {
  ScriptClassEntry entry;
  entry.create = &MakeVideo;
  entry.firstStaticId = kVideoFirstStaticId;
  // The entries of the table belong to consecutive ids from kVideoFirstStaticId on, so their order
  // must not change.
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassVideo, entry);
  GetNeighbourHooks().updateSurfaceVideos = &UpdateSurfaceVideosOf;
}
