#include "engine/services/neighbour_services.h"

#include <new>

#include "engine/interpreter/interpreter.h"

namespace {

// The stand-in device: opens, plays nothing.
class NullSoundDevice final : public cSoundDevice {
 public:
  int Open(void*) override {
    // A second Open answers 0 although the device is open, so 0 here does not mean failure; IsOpen
    // tells the state.
    if (m_open) return 0;
    m_open = true;
    return 1;
  }
  bool IsOpen() const override { return m_open; }
  // The device frees itself, so it must come from new, as in CreateDevice, and must not be touched
  // afterwards.
  void Release() override { delete this; }

 private:
  bool m_open = false;
};

class NullSoundMgr final : public cSoundMgr {
 public:
  cSoundDevice* CreateDevice(std::int32_t, void*) override { return new (std::nothrow) NullSoundDevice(); }
};

class EmptyFilterList final : public CImageFilterRegistry {
 public:
  int Init(void*) override { return 1; }
};

NullSoundMgr g_nullSoundMgr;
cSoundMgr* g_soundMgr = &g_nullSoundMgr;
FilterListFactory g_filterFactory = nullptr;
NetworkRootFactory g_networkRootFactory = nullptr;
NeighbourHooks g_hooks;

}  // namespace

cSoundMgr* GetSoundMgr() { return g_soundMgr; }
void SetSoundMgr(cSoundMgr* manager) { g_soundMgr = manager != nullptr ? manager : &g_nullSoundMgr; }

void SetFilterListFactory(FilterListFactory factory) { g_filterFactory = factory; }
CImageFilterRegistry* CreateFilterList() {
  // The factory's answer is passed on as it is; a null from it does not bring in the empty list.
  if (g_filterFactory != nullptr) return g_filterFactory();
  return new (std::nothrow) EmptyFilterList();
}

void SetNetworkRootFactory(NetworkRootFactory factory) { g_networkRootFactory = factory; }

CNetworkRootHolder::~CNetworkRootHolder() { delete m_root; }

CNetworkRoot* CNetworkRootHolder::Get(CInterpretor& interpreter) {
  // The root is made once and then kept until the holder is destroyed. When the factory is not
  // there yet or answers null, the next call tries again.
  if (m_root == nullptr && g_networkRootFactory != nullptr) m_root = g_networkRootFactory(interpreter);
  return m_root;
}

NeighbourHooks& GetNeighbourHooks() { return g_hooks; }

std::int32_t GetScreenDepth() { return g_hooks.getScreenDepth != nullptr ? g_hooks.getScreenDepth() : 16; }
void AttachThreadToGraphics() {
  if (g_hooks.attachGraphicsThread != nullptr) g_hooks.attachGraphicsThread();
}
void DetachThreadFromGraphics() {
  if (g_hooks.detachGraphicsThread != nullptr) g_hooks.detachGraphicsThread();
}
int RegisterMainWindowClass() { return g_hooks.registerMainWindowClass != nullptr ? g_hooks.registerMainWindowClass() : 1; }
void UpdateSurfaceVideos(CInterpretor& interpreter) {
  if (g_hooks.updateSurfaceVideos != nullptr) g_hooks.updateSurfaceVideos(interpreter);
}
void UpdateQTimeMovies(CInterpretor& interpreter) {
  if (g_hooks.updateQTimeMovies != nullptr) g_hooks.updateQTimeMovies(interpreter);
}
// The holder polls only a root that already exists, so polling never creates one.
void PollVyxLibrary(CInterpretor& interpreter) { interpreter.GetNetworkRoot().PollAll(interpreter); }
void DispatchDownloadEvents(CInterpretor& interpreter) {
  if (g_hooks.dispatchDownloadEvents != nullptr) g_hooks.dispatchDownloadEvents(interpreter);
}
void DeleteTemporaryFile(const char* path) {
  if (g_hooks.deleteTemporaryFile != nullptr) g_hooks.deleteTemporaryFile(path);
}
