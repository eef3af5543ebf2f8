/*
 * Plays tracker modules for scripts by driving a plug-in library through function pointers looked
 * up at run time. One process-wide record holds the library, its bound functions and a use count
 * under the process lock, and AcquirePlugIn and ReleasePlugIn move that count in pairs. Construct
 * takes a use, makes a player and a window for it, and may load a first module; CallMember then
 * turns script calls into plug-in calls on that player. Release destroys the player before it
 * gives the use back, while the library is still loaded.
 */
#include "media/modplayer_class.h"

#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/members/modplayer_members.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/media/modplug.h"
#include "platform/system/module.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"

namespace {

using namespace platform::media;

constexpr const char* kWindowClass = "class_KORV_ModPlug";

// Process-wide, under the process lock.
struct PlugIn {
  // Stays true once registered: ReleasePlugIn leaves the window class in place, so a later reload
  // must not register it again.
  bool classRegistered = false;
  std::int32_t useCount = 0;
  // Null means no usable plug-in. The function pointers below keep their old values after the
  // library is freed, so this handle, not they, tells whether a call is possible.
  win::HMODULE library = nullptr;
  ModPlugCreateFn create = nullptr;
  ModPlugCreateExFn createEx = nullptr;
  ModPlugDestroyFn destroy = nullptr;
  ModPlugLoadFn load = nullptr;
  ModPlugSetWindowFn setWindow = nullptr;
  ModPlugPlayFn play = nullptr;
  ModPlugStopFn stop = nullptr;
  ModPlugGetVersionFn getVersion = nullptr;
  ModPlugIsReadyFn isReady = nullptr;
  ModPlugIsPlayingFn isPlaying = nullptr;
  ModPlugGetMaxPositionFn getMaxPosition = nullptr;
  ModPlugGetCurrentPositionFn getCurrentPosition = nullptr;
  ModPlugSetCurrentPositionFn setCurrentPosition = nullptr;
  ModPlugRegisterCallbackFn registerCallback = nullptr;
  ModPlugGetSongLengthFn getSongLength = nullptr;
  ModPlugGetVUMeterFn getVUMeter = nullptr;
};
PlugIn g_plugIn;

template <typename T>
bool Bind(T& slot, const char* name) {
  slot = reinterpret_cast<T>(win::GetProcAddress(g_plugIn.library, name));
  return slot != nullptr;
}

// Binds the library when the first user comes; true when the plug-in is present.
bool AcquirePlugIn() {
  ProcessLockGuard guard;
  // Loading is tried just at count zero. If it fails while one object still holds its use, a
  // second object raises the count to 2 and gets false without a new attempt.
  if (g_plugIn.useCount == 0) {
    bool ok = true;
    if (!g_plugIn.classRegistered) {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &win::DefWindowProc;
      wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
      wc.lpszClassName = kWindowClass;
      g_plugIn.classRegistered = win::RegisterClass(&wc) != 0;
      ok = g_plugIn.classRegistered;
    }
    if (ok) {
      RegisterModPlugModule();
      g_plugIn.library = win::LoadLibraryA("npmod32.dll");
      if (g_plugIn.library != nullptr) {
        // Every entry point is bound, also after one is missing.
        bool all = true;
        // Bind stands left of && because a false value on the left would skip the lookup.
        all = Bind(g_plugIn.create, "ModPlug_Create") && all;
        all = Bind(g_plugIn.createEx, "ModPlug_CreateEx") && all;
        all = Bind(g_plugIn.destroy, "ModPlug_Destroy") && all;
        all = Bind(g_plugIn.load, "ModPlug_Load") && all;
        all = Bind(g_plugIn.setWindow, "ModPlug_SetWindow") && all;
        all = Bind(g_plugIn.play, "ModPlug_Play") && all;
        all = Bind(g_plugIn.stop, "ModPlug_Stop") && all;
        all = Bind(g_plugIn.getVersion, "ModPlug_GetVersion") && all;
        all = Bind(g_plugIn.isReady, "ModPlug_IsReady") && all;
        all = Bind(g_plugIn.isPlaying, "ModPlug_IsPlaying") && all;
        all = Bind(g_plugIn.getMaxPosition, "ModPlug_GetMaxPosition") && all;
        all = Bind(g_plugIn.getCurrentPosition, "ModPlug_GetCurrentPosition") && all;
        all = Bind(g_plugIn.setCurrentPosition, "ModPlug_SetCurrentPosition") && all;
        all = Bind(g_plugIn.registerCallback, "ModPlug_RegisterCallback") && all;
        all = Bind(g_plugIn.getSongLength, "ModPlug_GetSongLength") && all;
        all = Bind(g_plugIn.getVUMeter, "ModPlug_GetVUMeter") && all;
        // A library that lacks one of the functions counts as absent, so callers need no null test
        // for a single pointer.
        if (!all) {
          win::FreeLibrary(g_plugIn.library);
          g_plugIn.library = nullptr;
        }
      }
    }
  }
  // The count goes up on failure too, so a caller owes one ReleasePlugIn whatever the answer was.
  ++g_plugIn.useCount;
  return g_plugIn.library != nullptr;
}

void ReleasePlugIn() {
  ProcessLockGuard guard;
  if (g_plugIn.useCount > 0 && --g_plugIn.useCount == 0 && g_plugIn.library != nullptr) {
    win::FreeLibrary(g_plugIn.library);
    g_plugIn.library = nullptr;
  }
}

CIBaseClassImpl* MakeMODPlayer(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIMODPlayer(interpreter, descriptor);
}

}  // namespace

CIMODPlayer::CIMODPlayer(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIMODPlayer::Construct() {
  // Set before the acquire, which counts even when it fails: RaiseError leaves this method, and
  // Release must still give the use back.
  m_counted = true;
  if (!AcquirePlugIn()) m_run.RaiseError(ScriptError::NO_TRACKER_PLUGIN);
  m_player = g_plugIn.createEx("");
  if (m_player == 0) m_run.RaiseError(ScriptError::NO_TRACKER_PLUGIN);
  m_window = win::CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  if (m_window == nullptr) m_run.RaiseError(ScriptError::NO_TRACKER_PLUGIN);
  g_plugIn.setWindow(m_player, static_cast<win::HWND>(m_window));
  g_plugIn.stop(m_player);
  m_paused = 0;
  const char* name = m_run.GetStringArgument(0);
  // The default text is recognised by its address, not by its characters. A module that fails to
  // load leaves an empty name and raises nothing.
  if (name != DEFAULT_STRING_TEXT) m_fileName = g_plugIn.load(m_player, name) != 0 ? name : "";
  Create();
}

std::int32_t CIMODPlayer::Load(const char* name) {
  if (m_player == 0) return 0;
  g_plugIn.stop(m_player);
  m_paused = 0;
  // Without a name the player is just stopped and m_fileName is kept, which lets Play without an
  // argument restart the module loaded before.
  if (name == nullptr) return 0;
  const std::int32_t loaded = g_plugIn.load(m_player, name);
  m_fileName = loaded != 0 ? name : "";
  return loaded;
}

void CIMODPlayer::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  auto name_argument = [&]() -> const char* {
    const char* name = m_run.GetStringArgument(0);
    return name == DEFAULT_STRING_TEXT ? nullptr : name;
  };
  switch (static_cast<MODPlayerMember>(member_id)) {
    case MODPlayerMember::LoadModule:
      result->SetInt(Load(name_argument()));
      return;
    case MODPlayerMember::Play: {
      Load(name_argument());
      std::int32_t played = 0;
      // A failed load has emptied the name, so Play answers 0 then instead of starting the player.
      if (m_player != 0 && !m_fileName.empty()) {
        g_plugIn.setCurrentPosition(m_player, 0);
        played = g_plugIn.play(m_player);
      }
      result->SetInt(played);
      return;
    }
    case MODPlayerMember::Stop:
      if (m_player != 0) g_plugIn.stop(m_player);
      m_paused = 0;
      return;
    case MODPlayerMember::Pause:
      if (m_player != 0) g_plugIn.stop(m_player);
      // Set even when nothing was playing, so a later Resume starts the player. Resume gives no
      // position, unlike Play, which goes back to 0.
      m_paused = 1;
      return;
    case MODPlayerMember::Resume:
      if (m_paused != 0) {
        if (m_player != 0) g_plugIn.play(m_player);
        m_paused = 0;
      }
      return;
    case MODPlayerMember::IsPlaying:
      result->SetInt(m_player != 0 ? g_plugIn.isPlaying(m_player) : 0);
      return;
    case MODPlayerMember::IsPaused:
      result->SetInt(m_paused);
      return;
    case MODPlayerMember::GetMaxPosition:
      result->SetInt(m_player != 0 ? g_plugIn.getMaxPosition(m_player) : 0);
      return;
    case MODPlayerMember::GetPosition:
      result->SetInt(m_player != 0 ? g_plugIn.getCurrentPosition(m_player) : 0);
      return;
    case MODPlayerMember::GetDuration:
      result->SetInt(m_player != 0 ? g_plugIn.getSongLength(m_player) : 0);
      return;
  }
}

// Can run on a half-built object and more than once, because each resource is tested and then
// cleared. m_counted ties one ReleasePlugIn to one AcquirePlugIn.
void CIMODPlayer::Release() {
  if (m_player != 0) {
    g_plugIn.stop(m_player);
    // Each player goes with its object, before the library can.
    g_plugIn.destroy(m_player);
    m_player = 0;
  }
  m_paused = 0;
  if (m_window != nullptr) win::DestroyWindow(static_cast<win::HWND>(m_window));
  m_window = nullptr;
  if (m_counted) ReleasePlugIn();
  m_counted = false;
}

void CIMODPlayer::Destroy() {
  Release();
  CIBaseClassImpl::Destroy();
  m_fileName.clear();
  delete this;
}

// Tests loading alone and leaves the shared record untouched. A library without some of the entry
// points gives 1 here, yet AcquirePlugIn turns it down.
std::int32_t IsModPlugInstalled() {
  RegisterModPlugModule();
  win::HMODULE library = win::LoadLibraryA("npmod32.dll");
  if (library == nullptr) return 0;
  win::FreeLibrary(library);
  return 1;
}

void RegisterMODPlayerClass() {
  ScriptClassEntry entry;
  entry.create = &MakeMODPlayer;
  RegisterScriptClass(kClassMODPlayer, entry);
}
