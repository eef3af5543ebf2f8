// The services of the neighbouring subsystems that the interpreter itself calls: the sound
// output device, the image-filter registry, the network library root, the graphics layer's
// thread attachment, the media and download polls of the message pump, the animated objects and
// the few window-layer helpers of a run. Each subsystem installs its implementation when it
// lands; until then the minimal stand-ins here answer: a sound device that plays nothing, an
// empty filter registry, a network root without sessions, and polls with nothing to do.
#pragma once

#include <cstdint>

class CInterpretor;
class CIBaseClassImpl;

class CInputStream;
class cSoundVoice;

// The sound output device of an interpreter (owned by it, ended with Release).
class cSoundDevice {
 public:
  virtual ~cSoundDevice() = default;
  virtual int Open(void* window) = 0;  // 1 when this call opened the device
  virtual bool IsOpen() const = 0;
  virtual void Release() = 0;
  // A voice playing the stream (which stays the caller's); null when none can be made.
  virtual cSoundVoice* CreateSound(CInputStream* stream, std::int32_t flags) {
    (void)stream;
    (void)flags;
    return nullptr;
  }
};

// The process's sound manager: makes devices, and lets go of the sound card (StopAll) before
// another player makes sound of its own.
class cSoundMgr {
 public:
  virtual ~cSoundMgr() = default;
  // A new device; null when none can be made.
  virtual cSoundDevice* CreateDevice(std::int32_t flags, void* window) = 0;
  // Stops every voice of every device and releases the sound output until the next Play.
  virtual void StopAll() {}
};
cSoundMgr* GetSoundMgr();
void SetSoundMgr(cSoundMgr* manager);

// The image-filter registry of an interpreter.
class CImageFilterRegistry {
 public:
  virtual ~CImageFilterRegistry() = default;
  virtual int Init(void* moduleHandle) = 0;  // 1 on success
};
using FilterListFactory = CImageFilterRegistry* (*)();
void SetFilterListFactory(FilterListFactory factory);
CImageFilterRegistry* CreateFilterList();

// The network library root of an interpreter. The interpreter embeds a holder; the root itself
// is made by the factory that the network area installs at start-up (none: a root without
// sessions), on first use, and destroyed with the interpreter.
class CNetworkRoot {
 public:
  virtual ~CNetworkRoot() = default;
  // One polling round over every object of the library.
  virtual void PollAll() = 0;
};
using NetworkRootFactory = CNetworkRoot* (*)(CInterpretor& interpreter);
void SetNetworkRootFactory(NetworkRootFactory factory);

class CNetworkRootHolder {
 public:
  CNetworkRootHolder() = default;
  ~CNetworkRootHolder();
  CNetworkRootHolder(const CNetworkRootHolder&) = delete;
  CNetworkRootHolder& operator=(const CNetworkRootHolder&) = delete;
  // The root, made on first use; null without a factory or when it cannot be made.
  CNetworkRoot* Get(CInterpretor& interpreter);
  // The root when it was made, else null.
  CNetworkRoot* Peek() const { return m_root; }
  void PollAll(CInterpretor&) {
    if (m_root != nullptr) m_root->PollAll();
  }

 private:
  CNetworkRoot* m_root = nullptr;
};

// An object that the housekeeping pass advances every animation period.
class CAnimStepper {
 public:
  virtual ~CAnimStepper() = default;
  virtual void Advance(std::uint32_t now) = 0;
  std::uint32_t lastStep = 0;  // stamped when the object is added
};

// Hooks of the window, graphics, media and network layers; each is a plain function pointer
// that its subsystem replaces. The defaults do nothing (and answer what a headless run needs).
struct NeighbourHooks {
  void (*attachGraphicsThread)() = nullptr;
  void (*detachGraphicsThread)() = nullptr;
  int (*registerMainWindowClass)() = nullptr;
  std::int32_t (*getScreenDepth)() = nullptr;  // 16 without a graphics layer
  // Polls of the message pump, in this order.
  void (*updateSurfaceVideos)(CInterpretor&) = nullptr;
  void (*updateQTimeMovies)(CInterpretor&) = nullptr;
  void (*dispatchDownloadEvents)(CInterpretor&) = nullptr;
  // The end of every refresh pass redraws visible group boxes and static texts.
  void (*redrawVisibleGroupBoxes)(CInterpretor&) = nullptr;
  void (*redrawVisibleStaticTexts)(CInterpretor&) = nullptr;
  // A Surface answers true (the refresh pass treats surfaces apart).
  bool (*isSurface)(const class CIRefresh*) = nullptr;
  // Run preparation with a host window: the script's main Window as a child filling it.
  void (*createMainWindow)(CInterpretor&, void* hostWindow) = nullptr;
  // The per-run default font container: made by the first preparation, released by the reset.
  void* (*createDefaultFontContainer)(CInterpretor&) = nullptr;
  void (*releaseDefaultFontContainer)(void*) = nullptr;
  // The hidden window that receives the MIDI sequencer's notifications (the media layer makes it).
  void* (*createMciCallbackWindow)(CInterpretor&) = nullptr;
  void (*destroyMciCallbackWindow)(void* window) = nullptr;
  // Makes a registered temporary file writable and deletes it; failures are ignored.
  void (*deleteTemporaryFile)(const char* path) = nullptr;
  // Whether the application's current window belongs to the active application.
  std::int32_t (*isApplicationActive)(CInterpretor&) = nullptr;
  // The counted attachment of the process-memory statistics: first and last on every
  // interpreter thread.
  std::int32_t (*attachMemoryStatistics)() = nullptr;
  std::int32_t (*detachMemoryStatistics)() = nullptr;
};
NeighbourHooks& GetNeighbourHooks();

std::int32_t GetScreenDepth();
void AttachThreadToGraphics();
void DetachThreadFromGraphics();
int RegisterMainWindowClass();
void UpdateSurfaceVideos(CInterpretor& interpreter);
void UpdateQTimeMovies(CInterpretor& interpreter);
void PollVyxLibrary(CInterpretor& interpreter);
void DispatchDownloadEvents(CInterpretor& interpreter);
void DeleteTemporaryFile(const char* path);
