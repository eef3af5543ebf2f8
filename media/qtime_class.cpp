/*
 * Shows and edits QuickTime movies for scripts, either in a child window or drawn into a surface
 * object. The QuickTime library is shared by the process under a use count. A windowed movie runs
 * on messages and a timer, while a surface movie draws into an offscreen GWorld that
 * PollQTimeMovies services and Refresh copies to the surface. Opening a file or creating an empty
 * movie closes the old one, binds the new one to the current port and attaches a movie controller.
 * CallMember steers playback through that controller, but appending frames and adding effects
 * require it to be detached first.
 */
#include "media/qtime_class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/members/qtime_members.h"
#include "engine/services/neighbour_services.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "platform/base/clock.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/media/movie_compress.h"
#include "platform/media/qt_files.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/timers.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "system/file_utilities.h"

namespace {

constexpr const char* kMovieWindowClass = "class_KORVANE_QT3";
// WS_CHILD together with WS_CLIPSIBLINGS. WS_VISIBLE is not part of it.
constexpr std::uint32_t kChildClipSiblings = 0x44000000u;
// The window timer that services playback in the movie window.
constexpr win::UINT_PTR kServiceTimer = 0x5154;
// The tick needs no handler of its own: it arrives as a window message, and OnWindowMessage turns
// it into an event that gives the controller time to run the movie.
constexpr win::UINT kServicePeriodMs = 10;

// Process-wide, under the process lock.
struct Library {
  std::int32_t useCount = 0;
  // True just while the library is in use, because ReleaseQuickTime clears it with the last user.
  // classRegistered, in contrast, survives so that the window class is registered once.
  bool vrAvailable = false;
  bool classRegistered = false;
};
Library g_library;

// Every QTime object, for the message pump's service of surface movies (interpreter threads).
std::vector<CIQTime*>& LiveObjects() {
  // Allocated and never freed, so an object destroyed late in process shutdown still finds a valid
  // list. New objects go to the end, which makes back() the newest.
  static auto* live = new std::vector<CIQTime*>;
  return *live;
}

win::LRESULT MovieWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  auto* object = dynamic_cast<CIQTime*>(GetWindowObject(window));
  if (object != nullptr) {
    object->OnWindowMessage(window, message, wparam, lparam);
    // Without a movie the background is painted white. With one the message falls through to
    // DefWindowProc, and since the window class has no background brush, the picture isn't painted
    // over.
    if (message == win::WM_ERASEBKGND && !object->IsOpen())
      return object->OnEraseBackground(window, reinterpret_cast<win::HDC>(wparam));
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

qt::Boolean ActionFilter(qt::MovieController, short action, void*, long refCon) {
  auto* object = reinterpret_cast<CIQTime*>(static_cast<std::intptr_t>(refCon));
  // The result tells the controller whether the action was dealt with: 0 lets it go on as usual,
  // anything else stops it.
  return object != nullptr ? object->FilterAction(action) : 0;
}

CIBaseClassImpl* MakeQTime(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIQTime(interpreter, descriptor);
}

template <std::uint32_t Value>
void QTimeConstant(CInterpretor& interpreter) {
  // The table below needs plain functions, so each constant gets its own instance. The bits are
  // kept and the sign may change: 0xDEB20000 reaches the script as -558759936.
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 118 to 135 in order.
const StaticMemberFunction kStatics[] = {
    &QTimeConstant<0xDEB20000>, &QTimeConstant<0xDEB00001>, &QTimeConstant<0xDEB10002>, &QTimeConstant<0xDEB00003>,
    &QTimeConstant<0xDEB00004>, &QTimeConstant<0xDEB20005>, &QTimeConstant<0xDEB00006>, &QTimeConstant<1>,
    &QTimeConstant<2>,          &QTimeConstant<4>,          &QTimeConstant<0x100>,      &QTimeConstant<0x200>,
    &QTimeConstant<0x300>,      &QTimeConstant<0x63766964>, &QTimeConstant<0x736D6320>, &QTimeConstant<0x726C6520>,
    &QTimeConstant<0x72707A61>, &QTimeConstant<0x79757632>,
};
// 135 - 118 + 1 = 18. A constant is found by its position alone, so an entry added or dropped in
// the middle would shift the ones after it.
static_assert(std::size(kStatics) == 18);

// A length-prefixed name of at most 255 bytes made into a file record.
bool MakeSpec(const char* path, qt::FSSpec* spec) {
  unsigned char name[256] = {};
  // The first byte holds the length, so a longer path is cut to 255 bytes. Its text follows from
  // index 1 and needs no terminator.
  const std::size_t length = std::min<std::size_t>(std::strlen(path), 255);
  name[0] = static_cast<unsigned char>(length);
  std::memcpy(name + 1, path, length);
  const qt::OSErr err = qt::FSMakeFSSpec(0, 0, name, spec);
  // "File not found" still yields a usable record, which saving and exporting to a new file depend
  // on. When opening, the missing file shows up later, in OpenMovieFile.
  return err == qt::noErr || err == qt::fnfErr;
}

bool IsMissingText(const char* text) { return text == nullptr || text == DEFAULT_STRING_TEXT; }

}  // namespace

// Unlike the use count of a plain load attempt, this one rises on success only, so a caller that
// gets 0 owes no ReleaseQuickTime. A failing step undoes the ones before it. QTVR is optional: its
// failure is just recorded.
std::int32_t AcquireQuickTime() {
  ProcessLockGuard guard;
  if (g_library.useCount == 0) {
    if (!g_library.classRegistered) {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &MovieWindowProc;
      wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
      wc.lpszClassName = kMovieWindowClass;
      if (win::RegisterClass(&wc) == 0) return 0;
      g_library.classRegistered = true;
    }
    if (qt::InitializeQTML(0) != qt::noErr) return 0;
    if (qt::EnterMovies() != qt::noErr) {
      qt::TerminateQTML();
      return 0;
    }
    g_library.vrAvailable = qt::InitializeQTVR() == qt::noErr;
  }
  ++g_library.useCount;
  return 1;
}

// Shuts down in the reverse order of the start, QTVR before the movie toolbox and that before
// QTML. A call at count zero does nothing.
void ReleaseQuickTime() {
  ProcessLockGuard guard;
  if (g_library.useCount == 0) return;
  if (--g_library.useCount != 0) return;
  if (g_library.vrAvailable) {
    g_library.vrAvailable = false;
    qt::TerminateQTVR();
  }
  qt::ExitMovies();
  qt::TerminateQTML();
}

std::int32_t IsQuickTimeVRAvailable() {
  ProcessLockGuard guard;
  return g_library.vrAvailable ? 1 : 0;
}

std::int32_t QuickTimeUseCountForTesting() {
  ProcessLockGuard guard;
  return g_library.useCount;
}

void PollQTimeMovies(CInterpretor& interpreter) {
  {
    ProcessLockGuard guard;
    // The lock covers this test alone and is given up before the loop, so no movie is serviced
    // while it is held.
    if (g_library.useCount == 0) return;
  }
  // The DirectDraw hand-over has no counterpart here: movies draw through their GWorlds.
  const std::vector<CIQTime*> live = LiveObjects();
  for (CIQTime* object : live) {
    // The loop runs over a copy of the list, because servicing a movie can change the real one. An
    // object deleted meanwhile is still in the copy, so it must be found in the real list before
    // it is touched.
    if (std::find(LiveObjects().begin(), LiveObjects().end(), object) == LiveObjects().end()) continue;
    // Leaves the movies of other interpreters to their own message pumps.
    if (object->GetInterpreter() != interpreter.Services()) continue;
    object->ServiceSurfaceMovie();
  }
}

CIQTime::CIQTime(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  // Position, size and style for a script that doesn't give them; ParseWindowArguments runs later,
  // in Construct.
  m_x = 10;
  m_y = 10;
  m_width = 320;
  m_height = 200;
  m_style = kChildClipSiblings;
  LiveObjects().push_back(this);
}

CIQTime::~CIQTime() {
  auto& live = LiveObjects();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void CIQTime::Construct() {
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(kParseX | kParseY | kParseWidth | kParseHeight | kParseText | kParseParent | kParseStyles |
                           kParseOptions | kParseExtra | kParseParentRequired,
                       extras, 0, m_run.GetArgumentCount());
  CISurface* surface = nullptr;
  // The array starts out as nulls and the first null ends the walk. At most one extra is allowed
  // and it must be a surface. This is settled before QuickTime is acquired, so a raise here has no
  // library use to give back.
  for (CValue** e = extras; *e != nullptr; ++e) {
    auto* candidate = (*e)->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>((*e)->GetObject()) : nullptr;
    if (candidate == nullptr || surface != nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    surface = candidate;
  }
  // The text argument is the movie's file name, not a caption. It is opened at the very end, when
  // there is a port for the movie to draw in.
  const std::string fileName = m_text != nullptr ? m_text : "";
  if (AcquireQuickTime() == 0) m_run.RaiseError(ScriptError::NO_MOVIE_LIBRARY);
  // Set after the acquire, because a failed AcquireQuickTime hasn't counted. Destroy releases just
  // what this flag records.
  m_counted = true;
  bool created = false;
  if (surface != nullptr) {
    // A surface movie gets neither a window nor a timer, so its playback depends on
    // PollQTimeMovies being called.
    AttachToSurface(surface);
    Create();
    created = true;
  } else if (CreateControlWindow(kMovieWindowClass, nullptr, this, nullptr, kCreateKeepChild | kCreateSetProperty) !=
             nullptr) {
    // QuickTime draws into ports, not windows; the association gives the window one. It stays in
    // m_windowPort so that DetachFromSurface can return to it.
    m_windowPort = qt::CreatePortAssociation(m_window, nullptr, 1);
    m_moviePort = m_windowPort;
    win::SetTimer(m_window, kServiceTimer, kServicePeriodMs, nullptr);
    Create();
    created = true;
  }
  // Without a window the object stays uncreated and New raises its error; a file is still opened.
  (void)created;
  // CloseMovie, called inside, returns early while there is no movie, and so the surface attached
  // above stays attached for this first file.
  if (!fileName.empty()) OpenFile(fileName.c_str());
}

void CIQTime::Destroy() {
  CloseMovie();
  // CloseMovie detaches too, but not when no movie was ever opened, so this call covers a surface
  // object without one.
  DetachFromSurface();
  if (m_windowPort != nullptr) {
    qt::DestroyPortAssociation(m_windowPort);
    // m_moviePort is an alias of either the window's port or the GWorld and must not outlive the
    // port it names.
    if (m_moviePort == m_windowPort) m_moviePort = nullptr;
    m_windowPort = nullptr;
  }
  if (m_window != nullptr) win::KillTimer(m_window, kServiceTimer);
  // Covers a temporary file whose movie could not be made, since CloseMovie returns early then.
  DeleteTemporaryMovie();
  if (m_counted) {
    m_counted = false;
    // Must come after the last QuickTime call of this object, because the final use shuts the
    // library down.
    ReleaseQuickTime();
  }
  CIChildWindow::Destroy();
}

bool CIQTime::OnObjectDeleted(CIBaseClassImpl* object) {
  // A movie can't go on without the surface it draws on, so the loss of the surface marks this
  // object for deletion too.
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_targetSurface)) return MarkForDeletion();
  return CIChildWindow::OnObjectDeleted(object);
}

std::int32_t CIQTime::HasWindow() {
  // Both fields are tested because AttachToSurface records the surface even when no GWorld could
  // be made.
  if (m_targetSurface != nullptr && m_world != nullptr) return 0;
  return CIChildWindow::HasWindow();
}

void CIQTime::Refresh() {
  if (m_targetSurface == nullptr || m_world == nullptr || m_targetHandle == nullptr) {
    CIChildWindow::Refresh();
    return;
  }
  cSurfaceHandle frame;
  // Wraps the GWorld's device context as a surface handle so that the ordinary blit can copy the
  // movie's picture. The target is then marked dirty, or the new picture would not reach the
  // surface's own display.
  if (frame.CreateFromDC(qt::GetPortHDC(m_world)) != nullptr) {
    frame.BlitTo(m_targetHandle, 0, 0, 0, 0, m_targetSurface->GetWidth(), m_targetSurface->GetHeight(), 0, 0, 0, 0);
    m_targetSurface->SetDirty();
    m_targetSurface->MarkAllDirty();
  }
  m_dirty = 0;
  frame.Release();
}

void CIQTime::ServiceSurfaceMovie() {
  if (m_movie == nullptr || m_targetSurface == nullptr) return;
  // Lets the toolbox work for up to 150 milliseconds on the movie. It draws into the GWorld at
  // most, so the object is marked dirty to have Refresh bring the picture over.
  qt::MoviesTask(m_movie, 150);
  SetDirty();
}

void CIQTime::OnWindowMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // True for messages that arrive while the window is being created, and for an object on a
  // surface.
  if (m_windowPort == nullptr) return;
  if (m_controller != nullptr) {
    win::MSG record{window, message, wparam, lparam, win::GetTickCount(), win::POINT{0, 0}};
    qt::EventRecord event{};
    // The controller understands Macintosh events, so the Windows message is translated first. Its
    // answer is dropped: MovieWindowProc passes the message on to the default handling either way.
    if (qt::WinEventToMacEvent(&record, &event)) qt::MCIsPlayerEvent(m_controller, &event);
  }
  if (message == win::WM_SIZE && m_controller != nullptr) UpdateControllerBounds();
}

win::LRESULT CIQTime::OnEraseBackground(win::HWND window, win::HDC dc) {
  win::RECT area{};
  win::GetClientRect(window, &area);
  win::FillRect(dc, &area, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  return 1;
}

// The controller fills the client area; the bar takes its bottom 16 pixels when shown.
void CIQTime::UpdateControllerBounds() {
  if (m_controller == nullptr || m_window == nullptr) return;
  win::RECT client{};
  win::GetClientRect(m_window, &client);
  // The fields of a QuickTime Rect run top, left, bottom, right, unlike a Windows RECT.
  qt::Rect bounds{static_cast<std::int16_t>(client.top), static_cast<std::int16_t>(client.left),
                  static_cast<std::int16_t>(client.bottom), static_cast<std::int16_t>(client.right)};
  // With the bar hidden the bounds reach 16 pixels below the window, where the bar would be, so
  // the picture gets the full height: a client 200 pixels high gives a bottom of 216.
  if (!m_barVisible) bounds.bottom = static_cast<std::int16_t>(bounds.bottom + qt::kControllerBarHeight);
  qt::MCSetControllerBoundsRect(m_controller, &bounds);
}

qt::Boolean CIQTime::FilterAction(short action) {
  switch (action) {
    case qt::mcActionPlay:
    case qt::mcActionResume:
      // Reached also when the user starts the movie with the bar or the keyboard, which doesn't
      // pass through CallMember.
      StopSoundForMovie();
      return 0;
    case qt::mcActionMovieClick:
      // Swallows the click, so clicking in the picture neither starts nor stops the movie.
      return 1;
    case qt::mcActionControllerSizeChanged:
      SetDirty();
      return 0;
    default:
      return 0;
  }
}

// Asks for the first enabled track of the sound type; a disabled sound track doesn't count.
bool CIQTime::HasEnabledSoundTrack() const {
  return m_movie != nullptr &&
         qt::GetMovieIndTrackType(m_movie, 1, qt::SoundMediaType, qt::movieTrackMediaType | qt::movieTrackEnabledOnly) !=
             nullptr;
}

void CIQTime::StopSoundForMovie() {
  // A silent movie leaves the program's other sounds running.
  if (!HasEnabledSoundTrack()) return;
  if (cSoundMgr* manager = GetSoundMgr()) manager->StopAll();
}

// Converts milliseconds to the movie's own units: at 600 units per second, 2500 ms is 2500 * 600 /
// 1000 = 1500. The unsigned form reads a negative argument as a huge time, so -1 becomes
// 4294967295 ms and 2576980377 units, while the signed form truncates it to 0. Without a movie the
// scale is 0 and so is the result.
std::int64_t CIQTime::MsToTime(std::int64_t ms, bool unsignedDivision) const {
  const std::int64_t scale = m_movie != nullptr ? qt::GetMovieTimeScale(m_movie) : 0;
  if (unsignedDivision) {
    const std::uint64_t product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(ms)) * static_cast<std::uint64_t>(scale);
    return static_cast<std::int64_t>(product / 1000);
  }
  return ms * scale / 1000;
}

void CIQTime::Action(short action, void* params) {
  // Without a controller nothing happens and an output parameter keeps its value, which is why the
  // getters in CallMember start theirs at 0.
  if (m_controller != nullptr) qt::MCDoAction(m_controller, action, params);
}

// Expects movie units, not milliseconds; callers convert with MsToTime. The scale goes along in
// the record so that the controller reads the number correctly.
void CIQTime::GoToTime(std::int64_t at) {
  qt::TimeRecord to{at, m_movie != nullptr ? qt::GetMovieTimeScale(m_movie) : qt::kMovieTimeScale, nullptr};
  Action(qt::mcActionGoToTime, &to);
}

// The controller refers to the movie and its port, so it must go before either of them. The bar
// disappears with it.
void CIQTime::DisposeController() {
  if (m_controller == nullptr) return;
  qt::DisposeMovieController(m_controller);
  m_controller = nullptr;
  m_barVisible = 0;
}

void CIQTime::AttachController() {
  DisposeController();
  if (m_moviePort == nullptr || m_movie == nullptr) return;
  // The controller is created in the current port, so the movie's port is made current first.
  qt::SetGWorld(m_moviePort, qt::GetGWorldDevice(m_moviePort));
  qt::Rect bounds{};
  qt::GetPortBounds(m_moviePort, &bounds);
  // Scales the movie to the port, anchors it at the top left and starts with the bar hidden.
  // Creating a controller anew therefore also hides a bar that was showing.
  m_controller = qt::NewMovieController(m_movie, &bounds, qt::mcTopLeftMovie | qt::mcScaleMovieToFit | qt::mcNotVisible);
  if (m_controller == nullptr) return;
  m_barVisible = qt::MCGetVisible(m_controller) != 0 ? 1 : 0;
  // Hands this object to ActionFilter as its reference value. The controller is disposed in
  // CloseMovie, so the filter isn't called for an object that has gone.
  qt::MCSetActionFilterWithRefCon(m_controller, &ActionFilter, static_cast<long>(reinterpret_cast<std::intptr_t>(this)));
  // Cut, paste, clear and undo go through the controller and need editing switched on.
  qt::MCEnableEditing(m_controller, 1);
  if (qt::PixMapHandle pixels = qt::GetGWorldPixMap(m_moviePort)) {
    if (qt::LockPixels(pixels)) {
      // On a palette display the controller is told to use the window's palette. The flags are
      // read first and one bit is added, so the others keep their setting.
      if ((*pixels)->pixelSize <= 8) {
        long flags = 0;
        qt::MCDoAction(m_controller, qt::mcActionGetFlags, &flags);
        qt::MCDoAction(m_controller, qt::mcActionSetFlags,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(flags | qt::mcFlagsUseWindowPalette)));
      }
      qt::UnlockPixels(pixels);
    }
  }
  qt::MCDoAction(m_controller, qt::mcActionSetKeysEnabled, reinterpret_cast<void*>(static_cast<std::intptr_t>(1)));
}

void CIQTime::AttachToSurface(CISurface* surface) {
  // Noted before DetachFromSurface, which can dispose the controller and leave none behind when
  // there is no window port.
  const bool hadController = m_controller != nullptr;
  DetachFromSurface();
  cSurfaceHandle* handle = surface->GetPixels();
  if (handle == nullptr) return;
  // The GWorld has the size of the surface, so Refresh can copy it one to one.
  const qt::Rect bounds{0, 0, static_cast<std::int16_t>(surface->GetHeight()), static_cast<std::int16_t>(surface->GetWidth())};
  const std::int32_t depth = surface->GetDepth();
  qt::QDErr err = qt::noErr;
  if (depth <= 8) {
    // The first call asks just for the number of entries. Clamping keeps at least one entry and at
    // most the 256 an 8-bit pixel can address.
    const int count = std::clamp(handle->GetPaletteEntries(nullptr, 0, 0), 1, 256);
    std::vector<win::PALETTEENTRY> entries(static_cast<std::size_t>(count));
    handle->GetPaletteEntries(entries.data(), 0, count);
    m_colourTable = qt::NewColorTable(count);
    if (m_colourTable != nullptr) {
      for (int i = 0; i < count; ++i) {
        qt::ColorSpec& spec = (*m_colourTable)->ctTable[i];
        spec.value = static_cast<std::int16_t>(i);
        // Multiplying by 257 repeats the byte and spreads 0 to 255 over the full 16 bits: 0x80
        // gives 0x8080 and 0xFF gives 0xFFFF.
        spec.rgb = qt::RGBColor{static_cast<std::uint16_t>(entries[i].peRed * 257),
                                static_cast<std::uint16_t>(entries[i].peGreen * 257),
                                static_cast<std::uint16_t>(entries[i].peBlue * 257)};
      }
    }
    // Depths below 8 also get an 8-bit world. The colour table stays with it and is disposed in
    // DetachFromSurface.
    err = qt::NewGWorld(&m_world, 8, &bounds, m_colourTable, nullptr, 0);
  } else {
    // Picks the pixel layout that matches the surface's depth; a depth not listed gets the 32-bit
    // one.
    const qt::OSType format = depth == 15   ? qt::k16LE555PixelFormat
                              : depth == 16 ? qt::k16LE565PixelFormat
                              : depth == 24 ? qt::k24BGRPixelFormat
                                            : qt::k32BGRAPixelFormat;
    err = qt::QTNewGWorld(&m_world, format, &bounds, nullptr, nullptr, 0);
  }
  if (err != qt::noErr) m_world = nullptr;
  // Recorded even when the GWorld failed. The handle belongs to the surface and is not freed here.
  m_targetSurface = surface;
  m_targetHandle = handle;
  if (m_world == nullptr) return;
  if (m_movie != nullptr) qt::SetMovieGWorld(m_movie, m_world, qt::GetGWorldDevice(m_world));
  m_moviePort = m_world;
  // A controller is bound to the port it was made in, so it is built again for the GWorld.
  if (hadController) AttachController();
}

void CIQTime::DetachFromSurface() {
  if (m_world == nullptr || m_targetHandle == nullptr) return;
  const bool hadController = m_controller != nullptr;
  // The order matters from here: first the controller lets go of the GWorld, then the movie is
  // moved to the window's port, and after that nothing draws into the GWorld when it is disposed.
  DisposeController();
  m_moviePort = m_windowPort;
  if (m_moviePort != nullptr && m_movie != nullptr)
    qt::SetMovieGWorld(m_movie, m_moviePort, qt::GetGWorldDevice(m_moviePort));
  qt::DisposeGWorld(m_world);
  if (m_colourTable != nullptr) qt::DisposeColorTable(m_colourTable);
  m_world = nullptr;
  m_colourTable = nullptr;
  // Comes back just for an object with a window; with no port, AttachController returns without
  // making one.
  if (hadController) AttachController();
  m_targetSurface = nullptr;
  m_targetHandle = nullptr;
}

void CIQTime::OpenFile(const char* path) {
  if (IsMissingText(path)) return;
  // The old movie goes before the new path is tried, so a failed open leaves the object with no
  // movie at all.
  CloseMovie();
  qt::FSSpec spec{};
  if (!MakeSpec(path, &spec)) return;
  if (m_moviePort != nullptr) qt::SetGWorld(m_moviePort, qt::GetGWorldDevice(m_moviePort));
  std::int16_t file = 0;
  if (qt::OpenMovieFile(&spec, &file, qt::fsRdPerm) != qt::noErr) return;
  qt::Movie movie = nullptr;
  const qt::OSErr err = qt::NewMovieFromFile(&movie, file, nullptr, nullptr, qt::newMovieActive, nullptr);
  // The file reference is needed just to build the movie and is closed whether or not that worked.
  qt::CloseMovieFile(file);
  if (err != qt::noErr || movie == nullptr) return;
  m_movie = movie;
  // The movie must have its port before AttachController, which takes the controller's bounds from
  // the same port.
  if (m_moviePort != nullptr) qt::SetMovieGWorld(m_movie, m_moviePort, qt::GetGWorldDevice(m_moviePort));
  AttachController();
  // A 16.16 fixed-point rate, where 0x00010000 is normal speed. Play and Resume use it, and
  // PlayReverse changes its sign.
  m_playRate = qt::GetMoviePreferredRate(m_movie);
  // Set last, after every step that can fail. From here on MovieWindowProc stops erasing to white.
  m_open = 1;
}

void CIQTime::CloseMovie() {
  if (!m_open && m_movie == nullptr) return;
  if (m_effectDescription != nullptr) {
    qt::QTDisposeAtomContainer(m_effectDescription);
    m_effectDescription = nullptr;
  }
  DetachFromSurface();
  // DetachFromSurface can attach a fresh controller for the window, so this call must follow it
  // and come before the movie is disposed.
  DisposeController();
  if (m_movie != nullptr) qt::DisposeMovie(m_movie);
  m_movie = nullptr;
  // The track and the media belong to the movie and went with it; the pointers are just forgotten.
  m_editMedia = nullptr;
  m_editTrack = nullptr;
  m_open = 0;
  DeleteTemporaryMovie();
  // With m_open cleared, the repaint erases the last picture to white.
  if (m_window != nullptr) win::InvalidateRect(m_window, nullptr, 1);
}

void CIQTime::DeleteTemporaryMovie() {
  if (m_temporaryMovie.empty()) return;
  DeletePath(m_temporaryMovie.c_str());
  // The movie can have a companion file with ".#res" added to the full name: for a.mov that is
  // a.mov.#res.
  DeletePath((m_temporaryMovie + ".#res").c_str());
  m_temporaryMovie.clear();
}

// The temporary movie is made exclusively in the private temporary folder and kept reserved until
// Close deletes it; the new movie is the library's empty movie.
void CIQTime::CreateEmptyMovie() {
  // Must come before the new name is stored, because CloseMovie deletes the file named in
  // m_temporaryMovie.
  CloseMovie();
  char path[512] = {};
  if (MakeTempFileName(nullptr, "mov", path, "mov", 1, 0) == 0) return;
  m_temporaryMovie.assign(path, std::min<std::size_t>(std::strlen(path), 255));
  if (m_moviePort != nullptr) qt::SetGWorld(m_moviePort, qt::GetGWorldDevice(m_moviePort));
  qt::Movie movie = qt::NewMovie(qt::newMovieActive);
  if (movie == nullptr) return;
  m_movie = movie;
  if (m_moviePort != nullptr) qt::SetMovieGWorld(m_movie, m_moviePort, qt::GetGWorldDevice(m_moviePort));
  AttachController();
  m_playRate = qt::GetMoviePreferredRate(m_movie);
  m_open = 1;
}

void CIQTime::InsertSegment() {
  if (m_movie == nullptr) return;
  auto* source = dynamic_cast<CIQTime*>(m_run.GetObjectArgument(0));
  if (source == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  if (source == this || source->m_movie == nullptr) return;
  // The two movies can count time in different units. Start and duration are measured in the
  // source's scale and the insert position in this movie's: with 600 and 1000 units per second, a
  // start of 2000 ms is 1200 and a position of 500 ms is 500.
  const std::int64_t s = qt::GetMovieTimeScale(source->m_movie);
  const std::int64_t d = qt::GetMovieTimeScale(m_movie);
  // By default the segment runs from the start of the source to its end and is appended behind
  // this movie. A given start shortens the default duration by the same amount.
  const std::int64_t start = m_run.IsArgumentMissing(1) ? 0 : std::int64_t{m_run.GetIntArgument(1)} * s / 1000;
  const std::int64_t duration = m_run.IsArgumentMissing(2) ? qt::GetMovieDuration(source->m_movie) - start
                                                           : std::int64_t{m_run.GetIntArgument(2)} * s / 1000;
  const std::int64_t at =
      m_run.IsArgumentMissing(3)
          ? qt::GetMovieDuration(m_movie)
          : static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_run.GetIntArgument(3))) *
                                      static_cast<std::uint64_t>(d) / 1000);
  qt::InsertMovieSegment(source->m_movie, m_movie, static_cast<qt::TimeValue>(start),
                         static_cast<qt::TimeValue>(duration), static_cast<qt::TimeValue>(at));
}

void CIQTime::DeleteSegment() {
  // The duration has no default, so a call without it changes nothing. At 600 units per second,
  // the arguments 1000 and 500 remove 300 units from 600 onwards.
  if (m_movie == nullptr || m_run.IsArgumentMissing(1)) return;
  const std::int64_t start = m_run.IsArgumentMissing(0) ? 0 : MsToTime(m_run.GetIntArgument(0), false);
  const std::int64_t duration = MsToTime(m_run.GetIntArgument(1), false);
  qt::DeleteMovieSegment(m_movie, static_cast<qt::TimeValue>(start), static_cast<qt::TimeValue>(duration));
}

void CIQTime::AppendVideoFrame() {
  // Works just with the controller detached. CreateEmptyMovie attaches one when there is a port,
  // so a script calls DetachMovieController before its first frame.
  if (m_movie == nullptr || m_controller != nullptr) return;
  auto* surface = dynamic_cast<CISurface*>(m_run.GetObjectArgument(0));
  if (surface == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const std::int32_t width = surface->GetWidth();
  const std::int32_t height = surface->GetHeight();
  // The first frame opens an editing session and later ones add to the same media until
  // EndVideoEdit. An enabled video track is reused; otherwise one is made in the size of this
  // surface, with FixRatio turning 320 into the fixed-point 0x01400000.
  if (m_editMedia == nullptr) {
    m_editTrack = qt::GetMovieIndTrackType(m_movie, 1, qt::kCharacteristicCanSendVideo,
                                           qt::movieTrackCharacteristic | qt::movieTrackEnabledOnly);
    if (m_editTrack == nullptr)
      m_editTrack = qt::NewMovieTrack(m_movie, qt::FixRatio(static_cast<std::int16_t>(width), 1),
                                      qt::FixRatio(static_cast<std::int16_t>(height), 1), 0);
    if (m_editTrack == nullptr) return;
    m_editMedia = qt::NewTrackMedia(m_editTrack, qt::VideoMediaType, qt::kMovieTimeScale, nullptr, 0);
    if (m_editMedia == nullptr) {
      m_editTrack = nullptr;
      return;
    }
    qt::BeginMediaEdits(m_editMedia);
  }
  const qt::TimeValue duration =
      m_run.IsArgumentMissing(1) ? qt::GetTrackDuration(m_editTrack)
                                 : static_cast<qt::TimeValue>(MsToTime(m_run.GetIntArgument(1), true));
  const qt::CodecType codec =
      m_run.IsArgumentMissing(2) ? qt::kAnimationCodecType : static_cast<qt::CodecType>(m_run.GetIntArgument(2));
  qt::CodecQ quality = m_run.IsArgumentMissing(3) ? qt::codecNormalQuality
                                                  : static_cast<qt::CodecQ>(m_run.GetIntArgument(3));
  // Low and high are kept as given; any other number is treated as normal.
  if (quality != qt::codecLowQuality && quality != qt::codecHighQuality) quality = qt::codecNormalQuality;

  const qt::Rect bounds{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  qt::GWorldPtr world = nullptr;
  if (qt::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != qt::noErr || world == nullptr)
    m_run.RaiseError(ScriptError::NO_FRAME_BUFFER);
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(world);
  qt::LockPixels(pixels);
  long size = 0;
  qt::Handle buffer = nullptr;
  qt::Handle description = nullptr;
  // Gives the largest size the compressed frame can have, so the buffer is big enough before
  // anything is compressed. It is locked because CompressImage gets its address.
  if (qt::GetMaxCompressionSize(pixels, &bounds, 0, quality, codec, qt::anyCodec, &size) == qt::noErr) {
    buffer = qt::NewHandle(size);
    if (buffer != nullptr) qt::HLock(buffer);
    description = qt::NewHandle(static_cast<qt::Size>(sizeof(qt::ImageDescription)));
  }
  qt::CGrafPtr savedPort = nullptr;
  qt::GDHandle savedDevice = nullptr;
  // Drawing needs the frame's GWorld as the current port. The previous port is put back below,
  // after the sample has been added.
  qt::GetGWorld(&savedPort, &savedDevice);
  qt::SetGWorld(world, qt::GetGWorldDevice(world));
  cSurfaceHandle frame;
  cSurfaceHandle* source = surface->GetPixels();
  // Copies the surface through the GWorld's device context, which also converts its pixels to 32
  // bits for the compressor.
  if (source != nullptr && frame.CreateFromDC(qt::GetPortHDC(world)) != nullptr) source->CopyTo(&frame);
  frame.Release();
  if (buffer != nullptr && description != nullptr &&
      qt::CompressImage(pixels, &bounds, quality, codec, description, *buffer) == qt::noErr) {
    // The compressor has filled in the description. Its dataSize is the true length of the frame,
    // normally less than the buffer, and just that much is stored.
    qt::ImageDescription made{};
    std::memcpy(&made, *description, sizeof made);
    qt::AddMediaSample(m_editMedia, buffer, 0, static_cast<unsigned long>(made.dataSize), duration, description, 1, 0,
                       nullptr);
  }
  qt::SetGWorld(savedPort, savedDevice);
  if (buffer != nullptr) qt::DisposeHandle(buffer);
  if (description != nullptr) qt::DisposeHandle(description);
  qt::UnlockPixels(pixels);
  qt::DisposeGWorld(world);
}

void CIQTime::EndVideoEdit() {
  if (m_editMedia == nullptr) return;
  // Ends the session begun by the first appended frame. The samples are in the media but not yet
  // on the track, so the whole media is then inserted at time 0 at normal rate. Without this step
  // the appended frames would not show.
  qt::EndMediaEdits(m_editMedia);
  qt::InsertMediaIntoTrack(m_editTrack, 0, 0, qt::GetMediaDuration(m_editMedia), qt::fixed1);
  m_editMedia = nullptr;
  m_editTrack = nullptr;
}

void CIQTime::VrMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  if (id == static_cast<std::int32_t>(QTimeMember::IsVRMovie)) {
    // No movie has a VR instance: there is no VR engine.
    result->SetInt(0);
    return;
  }
  // Comes after the query above, so a script can ask whether a movie is VR even where QTVR is
  // missing, while the other VR members raise an error there.
  if (IsQuickTimeVRAvailable() == 0) m_run.RaiseError(ScriptError::NO_MOVIE_VR);
  result->SetInt(0);
}

void CIQTime::ChooseEffectDialog() {
  CValue* result = m_run.ResultCell();
  if (m_effectDescription != nullptr) qt::QTDisposeAtomContainer(m_effectDescription);
  m_effectDescription = nullptr;
  // The new container stays empty. If it survives this method, EffectFromDialog takes it over,
  // finds no effect named in it and raises BAD_ARGUMENT.
  qt::QTNewAtomContainer(&m_effectDescription);
  qt::QTAtomContainer list = nullptr;
  if (qt::QTGetEffectsList(&list, 0, 1, 0) != qt::noErr) {
    // No dialog was shown: nothing was chosen, so EffectFromDialog has nothing to use.
    qt::QTDisposeAtomContainer(m_effectDescription);
    m_effectDescription = nullptr;
    result->SetInt(0);
    return;
  }
  // A list would need the standard parameter dialog, which the library does not have either.
  qt::QTDisposeAtomContainer(list);
  result->SetInt(0);
}

void CIQTime::CallMember(std::int32_t member_id) {
  // The ids 1 to 37 are handled by the window base class, and the movie's own members lie above
  // them.
  if (member_id >= 1 && member_id <= 37) {
    CallSharedMember(member_id);
    return;
  }
  CValue* result = m_run.ResultCell();
  const auto id = static_cast<QTimeMember>(member_id);
  switch (id) {
    case QTimeMember::Play:
      if (m_controller == nullptr) return;
      StopSoundForMovie();
      // Rewinds first and starts afterwards. The rate travels in the pointer argument itself, not
      // as an address.
      GoToTime(0);
      Action(qt::mcActionPlay, reinterpret_cast<void*>(static_cast<std::intptr_t>(m_playRate)));
      return;
    case QTimeMember::Stop:
      if (m_controller == nullptr) return;
      // A null argument is a rate of 0, which halts the movie. Stop then rewinds, while Pause
      // leaves the position alone.
      Action(qt::mcActionPlay, nullptr);
      GoToTime(0);
      return;
    case QTimeMember::Pause:
      Action(qt::mcActionPlay, nullptr);
      return;
    case QTimeMember::Resume:
      if (m_controller == nullptr) return;
      StopSoundForMovie();
      Action(qt::mcActionPlay, reinterpret_cast<void*>(static_cast<std::intptr_t>(m_playRate)));
      return;
    case QTimeMember::PlayReverse:
      if (m_controller == nullptr) return;
      StopSoundForMovie();
      // The flipped sign stays in m_playRate, so Play and Resume also use it until PlayReverse is
      // called again or another movie is opened.
      m_playRate = -m_playRate;
      Action(qt::mcActionPlay, reinterpret_cast<void*>(static_cast<std::intptr_t>(m_playRate)));
      return;
    case QTimeMember::OpenFile:
    case QTimeMember::ImportMovie: {
      const char* path = m_run.GetStringArgument(0);
      if (!IsMissingText(path)) OpenFile(std::string(path).c_str());
      return;
    }
    case QTimeMember::Close:
      CloseMovie();
      return;
    case QTimeMember::GetTime: {
      std::int64_t ms = 0;
      if (m_movie != nullptr) {
        const std::int64_t t = qt::GetMovieTime(m_movie, nullptr);
        const std::int64_t scale = qt::GetMovieTimeScale(m_movie);
        // GetMoviesError reports whether the time query above failed; then the answer is 0.
        // Otherwise 1500 units at 600 per second give 2500 ms.
        if (qt::GetMoviesError() == qt::noErr && scale != 0) ms = t * 1000 / scale;
      }
      result->SetInt(static_cast<std::int32_t>(ms));
      return;
    }
    case QTimeMember::GetDuration: {
      std::int64_t ms = 0;
      // Needs a controller as well as a movie, unlike GetTime, so a detached movie reports a
      // duration of 0.
      if (m_controller != nullptr && m_movie != nullptr) {
        const std::int64_t scale = qt::GetMovieTimeScale(m_movie);
        if (scale != 0) ms = std::int64_t{qt::GetMovieDuration(m_movie)} * 1000 / scale;
      }
      result->SetInt(static_cast<std::int32_t>(ms));
      return;
    }
    case QTimeMember::GotoBegin:
      if (m_controller != nullptr) GoToTime(0);
      return;
    case QTimeMember::GotoEnd:
      if (m_controller != nullptr) GoToTime(qt::GetMovieDuration(m_movie));
      return;
    case QTimeMember::GotoTime:
      if (m_controller != nullptr) GoToTime(m_run.IsArgumentMissing(0) ? 0 : MsToTime(m_run.GetIntArgument(0), true));
      return;
    case QTimeMember::StepFrame: {
      const std::int32_t count = m_run.IsArgumentMissing(0) ? 1 : m_run.GetIntArgument(0);
      Action(qt::mcActionStep, reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
      return;
    }
    case QTimeMember::SetLooping: {
      const std::int32_t flag = m_run.GetIntArgument(0);
      // Accepts exactly 0 and 1, where SetPlaySelection below takes any nonzero number as 1.
      if (flag != 0 && flag != 1) m_run.RaiseError(ScriptError::BAD_TEXT_ARGUMENT);
      Action(qt::mcActionSetLooping, reinterpret_cast<void*>(static_cast<std::intptr_t>(flag)));
      return;
    }
    case QTimeMember::IsLooping: {
      qt::Boolean looping = 0;
      Action(qt::mcActionGetLooping, &looping);
      result->SetInt(looping != 0 ? 1 : 0);
      return;
    }
    case QTimeMember::SetVolume:
      if (!m_run.IsArgumentMissing(0)) {
        // The volume is passed as the address of a 16-bit number, unlike the looping flag, which
        // is the pointer value itself. Higher bits of the argument are cut off.
        auto volume = static_cast<std::int16_t>(m_run.GetIntArgument(0));
        Action(qt::mcActionSetVolume, &volume);
      }
      return;
    case QTimeMember::GetVolume: {
      std::int16_t volume = 0;
      Action(qt::mcActionGetVolume, &volume);
      result->SetInt(volume);
      return;
    }
    case QTimeMember::SelectAll:
      if (m_controller != nullptr && m_movie != nullptr) {
        qt::TimeRecord begin{0, qt::GetMovieTimeScale(m_movie), nullptr};
        qt::TimeRecord length{qt::GetMovieDuration(m_movie), qt::GetMovieTimeScale(m_movie), nullptr};
        Action(qt::mcActionSetSelectionBegin, &begin);
        Action(qt::mcActionSetSelectionDuration, &length);
      }
      return;
    case QTimeMember::SetSelection:
      // The length is required and a missing one leaves the selection as it was. A missing start
      // means the beginning.
      if (m_controller != nullptr && m_movie != nullptr && !m_run.IsArgumentMissing(1)) {
        const std::int64_t start = m_run.IsArgumentMissing(0) ? 0 : MsToTime(m_run.GetIntArgument(0), true);
        qt::TimeRecord begin{start, qt::GetMovieTimeScale(m_movie), nullptr};
        qt::TimeRecord length{MsToTime(m_run.GetIntArgument(1), false), qt::GetMovieTimeScale(m_movie), nullptr};
        Action(qt::mcActionSetSelectionBegin, &begin);
        Action(qt::mcActionSetSelectionDuration, &length);
      }
      return;
    case QTimeMember::SetPlaySelection: {
      const std::int32_t flag = m_run.GetIntArgument(0) != 0 ? 1 : 0;
      Action(qt::mcActionSetPlaySelection, reinterpret_cast<void*>(static_cast<std::intptr_t>(flag)));
      return;
    }
    case QTimeMember::GetPlaySelection: {
      qt::Boolean selection = 0;
      Action(qt::mcActionGetPlaySelection, &selection);
      result->SetInt(selection);
      return;
    }
    case QTimeMember::ClearSelection:
      // Deletes the selected part from the movie; it doesn't merely drop the selection.
      if (m_controller != nullptr && m_movie != nullptr) qt::MCClear(m_controller);
      return;
    case QTimeMember::Undo:
      if (m_controller != nullptr) qt::MCUndo(m_controller);
      return;
    case QTimeMember::Cut:
    case QTimeMember::Copy:
      if (m_controller != nullptr) {
        qt::Movie taken = id == QTimeMember::Cut ? qt::MCCut(m_controller) : qt::MCCopy(m_controller);
        if (taken != nullptr) {
          // The cut or copied movie belongs to the caller, so once it is on the scrap it is
          // disposed.
          qt::PutMovieOnScrap(taken, 0);
          qt::DisposeMovie(taken);
        }
      }
      return;
    case QTimeMember::Paste:
      if (m_controller != nullptr) {
        qt::MCPaste(m_controller, nullptr);
        // Pasting can change the movie's dimensions, so the controller is fitted to the window
        // again.
        UpdateControllerBounds();
      }
      return;
    case QTimeMember::ShowPlayBar:
    case QTimeMember::HidePlayBar: {
      const bool show = id == QTimeMember::ShowPlayBar;
      if (m_controller == nullptr) {
        m_barVisible = 0;
        return;
      }
      const bool visible = qt::MCGetVisible(m_controller) != 0;
      // The bounds move only when the state really changes, or repeated calls would shift them by
      // 16 pixels each time. In a client 200 pixels high, showing takes the bottom from 216 to 200
      // and hiding takes it back, as in UpdateControllerBounds.
      if (visible != show) {
        qt::MCSetVisible(m_controller, show ? 1 : 0);
        qt::Rect bounds{};
        qt::MCGetControllerBoundsRect(m_controller, &bounds);
        bounds.bottom = static_cast<std::int16_t>(bounds.bottom + (show ? -qt::kControllerBarHeight : qt::kControllerBarHeight));
        qt::MCSetControllerBoundsRect(m_controller, &bounds);
      }
      m_barVisible = show ? 1 : 0;
      return;
    }
    case QTimeMember::GetMovieNativeWidth:
    case QTimeMember::GetMovieNativeHeight: {
      std::int32_t answer = 0;
      qt::Track track = m_movie != nullptr ? qt::GetMovieIndTrackType(m_movie, 1, qt::VideoMediaType,
                                                                     qt::movieTrackMediaType | qt::movieTrackEnabledOnly)
                                           : nullptr;
      if (track != nullptr) {
        qt::Fixed w = 0, h = 0;
        qt::GetTrackDimensions(track, &w, &h);
        const qt::Fixed v = id == QTimeMember::GetMovieNativeWidth ? w : h;
        // Track sizes are 16.16 fixed-point. Dividing by 65536 and rounding turns 0x01400000 into
        // 320 and 0x01408000, which is 320.5, into 321.
        answer = static_cast<std::int32_t>(std::lround(v / 65536.0));
      }
      result->SetInt(answer);
      return;
    }
    case QTimeMember::GetMoviesError:
      result->SetInt(static_cast<std::int16_t>(qt::GetMoviesError()));
      return;
    case QTimeMember::AttachMovieController:
      AttachController();
      return;
    case QTimeMember::IsControllerAttached:
      result->SetInt(m_movie != nullptr && m_controller != nullptr ? 1 : 0);
      return;
    case QTimeMember::DetachMovieController:
      if (m_movie != nullptr) DisposeController();
      return;
    case QTimeMember::HasSoundTrack:
      result->SetInt(HasEnabledSoundTrack() ? 1 : 0);
      return;
    case QTimeMember::HasVideoTrack:
      result->SetInt(m_movie != nullptr && qt::GetMovieIndTrackType(m_movie, 1, qt::kCharacteristicCanSendVideo,
                                                                    qt::movieTrackCharacteristic |
                                                                        qt::movieTrackEnabledOnly) != nullptr
                         ? 1
                         : 0);
      return;
    case QTimeMember::SaveAsFile: {
      const char* path = m_run.GetStringArgument(0);
      if (m_movie == nullptr || IsMissingText(path)) return;
      qt::FSSpec spec{};
      if (!MakeSpec(path, &spec)) return;
      // Writes the movie with its data into one file and replaces a file already there. The movie
      // it returns is a new one and is disposed, so this object goes on with its own.
      qt::Movie flat = qt::FlattenMovieData(m_movie, qt::flattenAddMovieToDataFork, &spec, qt::FourCharCode('T', 'V', 'O', 'D'),
                                            -1, qt::createMovieFileDeleteCurFile);
      if (flat != nullptr) qt::DisposeMovie(flat);
      return;
    }
    case QTimeMember::ExportMovieToDV:
    case QTimeMember::ExportMovieToAVI: {
      const char* path = m_run.GetStringArgument(0);
      if (m_movie == nullptr || IsMissingText(path)) return;
      qt::FSSpec spec{};
      if (!MakeSpec(path, &spec)) return;
      const qt::OSType type = id == QTimeMember::ExportMovieToDV ? qt::FourCharCode('d', 'v', 'c', '!')
                                                                 : qt::FourCharCode('V', 'f', 'W', ' ');
      // The null track stands for the whole movie. The type code chosen above selects the
      // exporter, and the flags of 0 ask for no dialog.
      qt::ConvertMovieToFile(m_movie, nullptr, &spec, type, qt::FourCharCode('K', 'O', 'R', 'V'), -2, nullptr, 0,
                             nullptr);
      return;
    }
    case QTimeMember::CreateEmptyMovie:
      CreateEmptyMovie();
      return;
    case QTimeMember::BeginVideoEdit:
      // Nothing to do: AppendVideoFrame opens the editing session itself when the first frame
      // comes.
      return;
    case QTimeMember::EndVideoEdit:
      EndVideoEdit();
      return;
    case QTimeMember::AppendVideoFrame:
      AppendVideoFrame();
      return;
    case QTimeMember::InsertMovieSegment:
      InsertSegment();
      return;
    case QTimeMember::DeleteMovieSegment:
      DeleteSegment();
      return;
    case QTimeMember::GetFileNamePreview: {
      qt::StandardFileReply reply{};
      qt::StandardGetFilePreview(nullptr, -1, nullptr, &reply);
      std::string answer;
      // When the user cancels, the answer is an empty string. The chosen file is not opened here.
      if (reply.sfGood) {
        char path[512] = {};
        if (qt::FSSpecToNativePathName(&reply.sfFile, path, sizeof path, 0) == qt::noErr) answer = path;
      }
      result->SetString(answer.c_str());
      return;
    }
    // The slot is the distance from OnLeavingNode, so these five ids must stay consecutive and in
    // the order of the handlers.
    case QTimeMember::OnLeavingNode:
    case QTimeMember::OnEnteringNode:
    case QTimeMember::OnEnteringHotSpot:
    case QTimeMember::OnMovingWithinHotSpot:
    case QTimeMember::OnLeavingHotSpot:
      // The handlers are kept; with no VR engine they never run.
      m_vrHandlers[member_id - static_cast<std::int32_t>(QTimeMember::OnLeavingNode)] = m_run.ReadHandlerAssignment();
      return;
    case QTimeMember::GotToVRNode:
    case QTimeMember::GetCurrentVRNode:
    case QTimeMember::VRPointToHotSpotID:
    case QTimeMember::VREnableHotSpot:
    case QTimeMember::VRDisableHotSpot:
    case QTimeMember::VREnableAllHotSpot:
    case QTimeMember::VRDisableAllHotSpot:
    case QTimeMember::VRGetVisibleHotSpots:
    case QTimeMember::VRGetNVisibleHotSpots:
    case QTimeMember::VRSetMouseOverTracking:
    case QTimeMember::VRGetMouseOverTracking:
    case QTimeMember::VRSetMouseDownTracking:
    case QTimeMember::VRGetMouseDownTracking:
    case QTimeMember::IsVRMovie:
      VrMember(member_id);
      return;
    case QTimeMember::ChooseEffectDialog:
      ChooseEffectDialog();
      return;
    case QTimeMember::BlurEffect:
    case QTimeMember::ColorStyleEffect:
    case QTimeMember::ColorTintEffect:
    case QTimeMember::EdgeDetectionEffect:
    case QTimeMember::EmbossEffect:
    case QTimeMember::FilmNoiseEffect:
    case QTimeMember::RGBBalanceEffect:
    case QTimeMember::RippleEffect:
    case QTimeMember::SharpenEffect:
    case QTimeMember::CloudEffect:
    case QTimeMember::FireEffect:
    case QTimeMember::EffectFromDialog:
      EffectMember(member_id);
      return;
  }
}

namespace {

// Tells how EffectMember checks a script argument and in which bytes it stores it.
enum class ParameterKind { kKernel, kReal, kInteger, kColour, kFlagByte, kFade };
struct Parameter {
  // Four characters and the terminator of the literal; Code reads just the four.
  char atom[5];
  ParameterKind kind;
};
// Describes one effect as data. The parameters stand in the order of the script's arguments, where
// argument 0 is the quality, so entry k reads argument k + 1.
struct EffectRecipe {
  QTimeMember member;
  char effect[5];
  int count;
  Parameter parameters[8];
};

// A new effect with these kinds of parameter needs a row here and a case in CallMember.
// EffectFromDialog has no row, since its description comes ready-made. The ripple's zero count
// stands for a call without parameters; its mask is added separately.
constexpr EffectRecipe kEffects[] = {
    {QTimeMember::BlurEffect, "blur", 2, {{"ksiz", ParameterKind::kKernel}, {"ksum", ParameterKind::kReal}}},
    {QTimeMember::ColorStyleEffect,
     "solr",
     3,
     {{"solr", ParameterKind::kInteger}, {"solp", ParameterKind::kInteger}, {"post", ParameterKind::kInteger}}},
    {QTimeMember::ColorTintEffect,
     "tint",
     4,
     {{"back", ParameterKind::kColour},
      {"fore", ParameterKind::kColour},
      {"brig", ParameterKind::kInteger},
      {"cont", ParameterKind::kInteger}}},
    {QTimeMember::EdgeDetectionEffect, "edge", 2, {{"ksiz", ParameterKind::kKernel}, {"colz", ParameterKind::kFlagByte}}},
    {QTimeMember::EmbossEffect, "embs", 1, {{"ksiz", ParameterKind::kKernel}}},
    {QTimeMember::FilmNoiseEffect,
     "fmns",
     8,
     {{"hden", ParameterKind::kInteger},
      {"hlen", ParameterKind::kInteger},
      {"sden", ParameterKind::kInteger},
      {"sdur", ParameterKind::kInteger},
      {"swid", ParameterKind::kInteger},
      {"dden", ParameterKind::kInteger},
      {"dsiz", ParameterKind::kInteger},
      {"fade", ParameterKind::kFade}}},
    {QTimeMember::RGBBalanceEffect,
     "rgbb",
     3,
     {{"rmul", ParameterKind::kReal}, {"gmul", ParameterKind::kReal}, {"bmul", ParameterKind::kReal}}},
    {QTimeMember::RippleEffect, "ripl", 0, {}},
    {QTimeMember::SharpenEffect, "shrp", 2, {{"ksiz", ParameterKind::kKernel}, {"ksum", ParameterKind::kReal}}},
    {QTimeMember::CloudEffect, "clou", 2, {{"fgdc", ParameterKind::kColour}, {"bckc", ParameterKind::kColour}}},
    {QTimeMember::FireEffect,
     "fire",
     4,
     {{"sprd", ParameterKind::kInteger},
      {"decy", ParameterKind::kInteger},
      {"watr", ParameterKind::kInteger},
      {"rset", ParameterKind::kInteger}}},
};

// Packs the first character into the highest byte: "blur" becomes 0x626C7572.
constexpr qt::OSType Code(const char* text) { return qt::FourCharCode(text[0], text[1], text[2], text[3]); }

// Effect descriptions are big-endian, unlike the machine, so the bytes are written one by one:
// 0x626C7572 is stored as 62 6C 75 72.
void PutBig32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

void PutBig16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v);
}

bool InsertLeaf(qt::QTAtomContainer container, qt::QTAtom parent, qt::OSType type, const void* data, long size) {
  // Adds the atom behind its siblings with id 1. Effect parameters occur once per type, so the
  // fixed id doesn't clash.
  return qt::QTInsertChild(container, parent, type, 1, 0, size, data, nullptr) == qt::noErr;
}

bool InsertBig32(qt::QTAtomContainer container, qt::OSType type, std::uint32_t value) {
  std::uint8_t bytes[4];
  PutBig32(bytes, value);
  return InsertLeaf(container, qt::kParentAtomIsContainer, type, bytes, 4);
}

// QuickTime's image description of an effect sample: 86 bytes, big-endian.
void FillImageDescription(qt::Handle handle, qt::OSType effect, std::int32_t quality, std::int32_t width,
                          std::int32_t height) {
  // The handle must already hold 86 bytes, as the caller's NewHandleClear(86) provides. Fields not
  // written below stay zero.
  auto* d = reinterpret_cast<std::uint8_t*>(*handle);
  std::memset(d, 0, 86);
  PutBig32(d + 0, 86);
  PutBig32(d + 4, effect);
  PutBig32(d + 20, Code("appl"));
  // The same quality is entered twice, once for temporal and once for spatial compression.
  PutBig32(d + 24, static_cast<std::uint32_t>(quality));
  PutBig32(d + 28, static_cast<std::uint32_t>(quality));
  PutBig16(d + 32, static_cast<std::uint16_t>(width));
  PutBig16(d + 34, static_cast<std::uint16_t>(height));
  // Both resolutions are 72 dots per inch in 16.16 fixed-point, as 0x48 is 72.
  PutBig32(d + 36, 0x00480000);
  PutBig32(d + 40, 0x00480000);
  PutBig16(d + 48, 1);
  PutBig16(d + 82, 0);
  // A colour table id of -1, which means that no table follows.
  PutBig16(d + 84, 0xFFFF);
}

}  // namespace

void CIQTime::EffectMember(std::int32_t memberId) {
  // Effects edit the movie's tracks directly and so need the controller detached. A call that
  // fails this test returns without setting a result.
  if (m_movie == nullptr || !m_open || m_controller != nullptr) return;
  const auto member = static_cast<QTimeMember>(memberId);
  const bool fromDialog = member == QTimeMember::EffectFromDialog;
  if (fromDialog && m_effectDescription == nullptr) return;
  const EffectRecipe* recipe = nullptr;
  for (const EffectRecipe& r : kEffects)
    if (r.member == member) recipe = &r;

  qt::QTAtomContainer description = nullptr;
  if (fromDialog) {
    // Ownership moves here, so the container is disposed at the end whether or not the effect
    // succeeds. The dialog's choice serves once.
    description = m_effectDescription;
    m_effectDescription = nullptr;
  }
  qt::Handle image = nullptr;
  bool built = false;
  std::int32_t added = 0;
  // A block with one way out: a failing step breaks to the shared clean-up below. built separates
  // the two kinds of failure, since before it is set the call raises BAD_ARGUMENT and after it the
  // script just gets 0.
  do {
    qt::Track source =
        qt::GetMovieIndTrackType(m_movie, 1, qt::VideoMediaType, qt::movieTrackMediaType | qt::movieTrackEnabledOnly);
    if (source == nullptr) break;
    qt::Fixed w = 0, h = 0;
    qt::GetTrackDimensions(source, &w, &h);
    // The effect gets a track of its own with the source's dimensions and refers to the source
    // instead of changing its samples.
    qt::Track track = qt::NewMovieTrack(m_movie, w, h, 0x100);
    if (track == nullptr) break;
    // A track read from a file has no media record of its own: its media runs on the movie's scale.
    qt::Media sourceMedia = qt::GetTrackMedia(source);
    const qt::TimeScale scale =
        sourceMedia != nullptr ? qt::GetMediaTimeScale(sourceMedia) : qt::GetMovieTimeScale(m_movie);
    qt::Media media = qt::NewTrackMedia(track, qt::VideoMediaType, scale, nullptr, 0);
    if (media == nullptr || qt::BeginMediaEdits(media) != qt::noErr) break;
    const qt::TimeValue duration = qt::GetTrackDuration(source);
    std::int32_t quality = m_run.IsArgumentMissing(0) ? 512 : m_run.GetIntArgument(0);
    // Other numbers fall back to 512 rather than failing.
    if (quality != 256 && quality != 512 && quality != 768) quality = 512;

    qt::OSType effect = 0;
    if (fromDialog) {
      qt::QTAtom what = qt::QTFindChildByIndex(description, qt::kParentAtomIsContainer, Code("what"), 1, nullptr);
      // The pointer to an atom's data holds just while the container is locked, so the code is
      // read before the unlock.
      if (what == 0 || qt::QTLockContainer(description) != qt::noErr) break;
      long size = 0;
      qt::Ptr data = nullptr;
      const bool ok = qt::QTGetAtomDataPtr(description, what, &size, &data) == qt::noErr && size == 4;
      // Rebuilds the big-endian code. The casts through an unsigned byte keep a value of 0x80 or
      // more from spreading its sign over the higher bits.
      if (ok) effect = (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[0])) << 24) |
                       (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[1])) << 16) |
                       (static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[2])) << 8) |
                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[3]));
      qt::QTUnlockContainer(description);
      if (!ok) break;
    } else {
      if (recipe == nullptr || qt::QTNewAtomContainer(&description) != qt::noErr) break;
      effect = Code(recipe->effect);
      if (!InsertBig32(description, Code("what"), effect)) break;
    }
    // Names the effect's input. The same "srcA" must appear in the input map below, or the effect
    // would not find its picture.
    if (!InsertBig32(description, Code("src "), Code("srcA"))) break;
    image = qt::NewHandleClear(86);
    if (image == nullptr) break;
    const auto width = static_cast<std::int32_t>(std::lround(w / 65536.0));
    const auto height = static_cast<std::int32_t>(std::lround(h / 65536.0));
    FillImageDescription(image, effect, quality, width, height);

    bool parametersOk = true;
    if (recipe != nullptr) {
      for (int k = 0; k < recipe->count && parametersOk; ++k) {
        const Parameter& p = recipe->parameters[k];
        const std::int32_t index = k + 1;
        // Parameters have no defaults: one missing argument fails the call.
        if (m_run.IsArgumentMissing(index)) {
          parametersOk = false;
          break;
        }
        std::uint8_t bytes[6] = {};
        long size = 4;
        switch (p.kind) {
          case ParameterKind::kKernel: {
            // The script gives a strength from 1 to 7 and the atom holds the odd kernel width 2n +
            // 1: 1 gives 3, 3 gives 7, and 9 is clamped to 7 and gives 15.
            const std::int32_t n = std::clamp(m_run.GetIntArgument(index), 1, 7);
            PutBig32(bytes, static_cast<std::uint32_t>(2 * n + 1));
            break;
          }
          case ParameterKind::kReal: {
            // The fixed-point value keeps the machine's byte order.
            const double real = m_run.GetFloatArgument(index) * 65536.0;
            // 1.5 becomes 98304, or 0x18000. A number too big for 32 bits is clamped to the
            // nearest end instead of wrapping.
            const auto fixed = static_cast<qt::Fixed>(std::clamp(std::lround(real), -0x7FFFFFFFL - 1, 0x7FFFFFFFL));
            std::memcpy(bytes, &fixed, 4);
            break;
          }
          case ParameterKind::kInteger:
            PutBig32(bytes, static_cast<std::uint32_t>(m_run.GetIntArgument(index)));
            break;
          case ParameterKind::kFade: {
            const std::int32_t fade = m_run.GetIntArgument(index);
            // Out of range, the value is still encoded, but the cleared flag keeps it from being
            // inserted and ends the loop.
            if (fade < 1 || fade > 5) parametersOk = false;
            PutBig32(bytes, static_cast<std::uint32_t>(fade));
            break;
          }
          case ParameterKind::kColour: {
            // The colour arrives as 0xRRGGBB and is stored as three 16-bit parts: 0xFF8000 gives
            // FFFF, 8080 and 0000, six bytes in all.
            const auto rgb = static_cast<std::uint32_t>(m_run.GetIntArgument(index));
            PutBig16(bytes, static_cast<std::uint16_t>(((rgb >> 16) & 0xFF) * 257));
            PutBig16(bytes + 2, static_cast<std::uint16_t>(((rgb >> 8) & 0xFF) * 257));
            PutBig16(bytes + 4, static_cast<std::uint16_t>((rgb & 0xFF) * 257));
            size = 6;
            break;
          }
          case ParameterKind::kFlagByte: {
            const std::int32_t flag = m_run.GetIntArgument(index);
            if (flag != 0 && flag != 1) parametersOk = false;
            bytes[0] = static_cast<std::uint8_t>(flag);
            size = 1;
            break;
          }
        }
        if (parametersOk && !InsertLeaf(description, qt::kParentAtomIsContainer, Code(p.atom), bytes, size))
          parametersOk = false;
      }
      if (parametersOk && member == QTimeMember::RippleEffect) {
        // One bit per pixel, with rows padded to 32 bits: a width of 100 takes (100 + 31) / 32 = 4
        // words or 16 bytes, so a height of 50 makes 800 bytes. The vector starts as zeros, and
        // negative sizes count as 0.
        const std::size_t rowBytes = static_cast<std::size_t>((std::max(width, 0) + 31) / 32) * 4;
        const std::vector<std::uint8_t> mask(rowBytes * static_cast<std::size_t>(std::max(height, 0)));
        parametersOk = InsertLeaf(description, qt::kParentAtomIsContainer, Code("mask"), mask.data(),
                                  static_cast<long>(mask.size()));
      }
    }
    if (!parametersOk) break;
    built = true;

    // Adding the effect: the first failing step ends it.
    if (qt::AddMediaSample(media, description, 0, static_cast<unsigned long>(qt::GetHandleSize(description)), duration,
                           image, 1, 0, nullptr) != qt::noErr)
      break;
    // The input map ties the source track to the name used in the description. Its entry holds the
    // kind of media and "srcA".
    qt::QTAtomContainer inputMap = nullptr;
    if (qt::QTNewAtomContainer(&inputMap) != qt::noErr) break;
    bool ok = false;
    long reference = 0;
    qt::QTAtom input = 0;
    std::uint8_t vide[4], srcA[4];
    PutBig32(vide, qt::VideoMediaType);
    PutBig32(srcA, Code("srcA"));
    // The order is fixed: the reference's index becomes the id of the input atom, the finished map
    // goes to the media, and the samples reach the track once editing has ended. The first failure
    // skips the rest.
    if (qt::AddTrackReference(track, source, Code("ssrc"), &reference) == qt::noErr &&
        qt::QTInsertChild(inputMap, qt::kParentAtomIsContainer, 0x696E, reference, 0, 0, nullptr, &input) == qt::noErr &&
        qt::QTInsertChild(inputMap, input, 0x7479, 1, 0, 4, vide, nullptr) == qt::noErr &&
        qt::QTInsertChild(inputMap, input, Code("dtst"), 1, 0, 4, srcA, nullptr) == qt::noErr &&
        qt::SetMediaInputMap(media, inputMap) == qt::noErr && qt::EndMediaEdits(media) == qt::noErr &&
        qt::InsertMediaIntoTrack(track, 0, 0, duration, qt::fixed1) == qt::noErr)
      ok = true;
    qt::QTDisposeAtomContainer(inputMap);
    added = ok ? 1 : 0;
  } while (false);
  if (description != nullptr) qt::QTDisposeAtomContainer(description);
  if (image != nullptr) qt::DisposeHandle(image);
  // Raised after both handles are disposed, because RaiseError doesn't come back. By then the
  // description has been dropped on success too.
  if (!built) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  m_run.ResultCell()->SetInt(added);
}

bool ReadNewestEffectAtomForTesting(qt::OSType type, std::vector<std::uint8_t>* bytes) {
  CIQTime* qtime = LiveObjects().empty() ? nullptr : LiveObjects().back();
  if (qtime == nullptr || qtime->GetMovie() == nullptr || bytes == nullptr) return false;
  qt::Track last = nullptr;
  // Walks the video tracks, disabled ones included, until none is left. EffectMember makes a new
  // track for each effect, so the last one found is the newest.
  for (long i = 1;; ++i) {
    qt::Track t = qt::GetMovieIndTrackType(qtime->GetMovie(), i, qt::VideoMediaType, qt::movieTrackMediaType);
    if (t == nullptr) break;
    last = t;
  }
  if (last == nullptr) return false;
  const std::vector<std::uint8_t>* data = nullptr;
  const std::vector<std::uint8_t>* description = nullptr;
  qt::TimeValue duration = 0;
  if (qt::GetMediaSampleBytes(qt::GetTrackMedia(last), 1, &data, &description, &duration) != qt::noErr || data == nullptr)
    return false;
  // The stored sample is the effect's atom container as raw bytes. A copy in a handle lets the
  // atom functions search it.
  qt::Handle container = qt::NewHandle(static_cast<qt::Size>(data->size()));
  if (container == nullptr) return false;
  std::memcpy(*container, data->data(), data->size());
  bool found = false;
  const qt::QTAtom atom = qt::QTFindChildByIndex(container, qt::kParentAtomIsContainer, type, 1, nullptr);
  if (atom != 0 && qt::QTLockContainer(container) == qt::noErr) {
    long size = 0;
    qt::Ptr p = nullptr;
    if (qt::QTGetAtomDataPtr(container, atom, &size, &p) == qt::noErr) {
      // Copied while the container is locked, since the pointer is not valid after the unlock.
      bytes->assign(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + size);
      found = true;
    }
    qt::QTUnlockContainer(container);
  }
  qt::DisposeHandle(container);
  return found;
}

bool NewestControllerBoundsForTesting(qt::Rect* bounds) {
  CIQTime* qtime = LiveObjects().empty() ? nullptr : LiveObjects().back();
  // False without an object, without a controller or with a null bounds; the rectangle is then not
  // written.
  if (qtime == nullptr || qtime->GetController() == nullptr || bounds == nullptr) return false;
  return qt::MCGetControllerBoundsRect(qtime->GetController(), bounds) == qt::noErr;
}

void RegisterQTimeClass() {
  ScriptClassEntry entry;
  entry.create = &MakeQTime;
  entry.firstStaticId = kQTimeFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassQTime, entry);
  // Surface movies depend on this hook: no timer runs for them, so without it they would stand
  // still.
  GetNeighbourHooks().updateQTimeMovies = &PollQTimeMovies;
}
