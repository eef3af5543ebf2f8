/*
 * Implements a built-in module named npmod32.dll whose functions play tracker music through
 * libopenmpt, opened at run time. The exported functions turn an id into a Player from a shared
 * map; each Player owns one mixer channel and at most one libopenmpt module, and the mixer draws
 * samples through Pull. LoadOpenMpt must succeed before Create gives out ids. Locks are taken in a
 * fixed order, the mixer's and then the player's, so calls into the mixer are made without lock_
 * held.
 */
#include "platform/media/modplug.h"

#include <dlfcn.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/base/kernel_object.h"
#include "platform/system/file_api.h"
#include "platform/system/module.h"

namespace platform::media {
namespace {

// The library's calls, bound by name from the soname (never a path).
struct OpenMpt {
  void* handle = nullptr;
  decltype(&openmpt_module_create_from_memory2) create = nullptr;
  decltype(&openmpt_module_destroy) destroy = nullptr;
  decltype(&openmpt_module_read_interleaved_float_stereo) read = nullptr;
  decltype(&openmpt_module_set_position_seconds) set_position = nullptr;
  decltype(&openmpt_module_get_position_seconds) get_position = nullptr;
  decltype(&openmpt_module_get_duration_seconds) duration = nullptr;
  decltype(&openmpt_module_set_repeat_count) set_repeat = nullptr;
};

OpenMpt g_mpt;

template <typename T>
bool Bind(T& slot, const char* name) {
  slot = reinterpret_cast<T>(dlsym(g_mpt.handle, name));
  return slot != nullptr;
}

bool LoadOpenMpt() {
  const char* setting = std::getenv("MARQUEE_OPENMPT");
  if (setting != nullptr && std::strcmp(setting, "off") == 0) return false;
  g_mpt.handle = dlopen("libopenmpt.so.0", RTLD_NOW | RTLD_LOCAL);
  if (g_mpt.handle == nullptr) return false;
  // Every call must bind; if one is missing, the library is closed and the table reset, so Create
  // does not see a half-filled table.
  if (Bind(g_mpt.create, "openmpt_module_create_from_memory2") && Bind(g_mpt.destroy, "openmpt_module_destroy") &&
      Bind(g_mpt.read, "openmpt_module_read_interleaved_float_stereo") &&
      Bind(g_mpt.set_position, "openmpt_module_set_position_seconds") &&
      Bind(g_mpt.get_position, "openmpt_module_get_position_seconds") &&
      Bind(g_mpt.duration, "openmpt_module_get_duration_seconds") &&
      Bind(g_mpt.set_repeat, "openmpt_module_set_repeat_count"))
    return true;
  dlclose(g_mpt.handle);
  g_mpt = OpenMpt{};
  return false;
}

// One plug-in player: a module and the stream that renders it.
class Player final : public win::audio::StreamSource {
 public:
  Player() : channel_(this, win::audio::kOutputRate) { win::audio::GetMixer().Add(&channel_); }
  // The channel leaves the mixer first, so that the mixer does not pull from a player whose module
  // is gone.
  ~Player() override {
    win::audio::GetMixer().Remove(&channel_);
    std::lock_guard guard(lock_);
    if (module_ != nullptr) g_mpt.destroy(module_);
  }

  // out holds interleaved left and right samples. A short read marks the end of the song; the rest
  // is filled with silence and the full count is returned either way. With 480 frames asked for
  // and 100 rendered, 760 floats from out + 200 are zeroed.
  std::size_t Pull(float* out, std::size_t frames) override {
    std::lock_guard guard(lock_);
    std::size_t got = 0;
    if (rendering_ && module_ != nullptr && !at_end_) {
      got = g_mpt.read(module_, win::audio::kOutputRate, frames, out);
      if (got < frames) at_end_ = true;
    }
    std::memset(out + 2 * got, 0, (frames - got) * 2 * sizeof(float));
    return frames;
  }

  // A load that fails leaves the player without a module.
  int Load(const char* file_name) {
    Stop();
    std::string bytes;
    openmpt_module* module = nullptr;
    if (ReadFile(file_name, bytes)) {
      auto silent_log = [](const char*, void*) {};
      auto no_error = [](int, void*) { return OPENMPT_ERROR_FUNC_RESULT_NONE; };
      // The file is read and parsed with no lock held, so the mixer is not kept waiting.
      // libopenmpt does not need the bytes once the module exists.
      module = g_mpt.create(bytes.data(), bytes.size(), silent_log, nullptr, no_error, nullptr, nullptr, nullptr, nullptr);
      if (module != nullptr) g_mpt.set_repeat(module, 0);
    }
    openmpt_module* old = nullptr;
    // Only the pointer swap and the flag run under the locks; the old module is destroyed
    // afterwards, when Pull can no longer reach it. A failed load swaps in null.
    Reposition([&] {
      old = module_;
      module_ = module;
      at_end_ = false;
    });
    if (old != nullptr) g_mpt.destroy(old);
    return module != nullptr ? 1 : 0;
  }

  // Moves the module to position ms (when one is loaded); what the stream held from before is
  // dropped, so the next frame heard is the new position's.
  void Seek(int position) {
    Reposition([&] {
      if (module_ != nullptr) {
        // The position goes from milliseconds to seconds: 1500 becomes 1.5. Clearing at_end_ lets
        // a song that ran out be heard again.
        g_mpt.set_position(module_, position / 1000.0);
        at_end_ = false;
      }
    });
  }

  int Play() {
    win::audio::GetMixer().SyncToClock();
    {
      std::lock_guard guard(lock_);
      if (module_ == nullptr) return 0;
      rendering_ = true;
    }
    // Started after lock_ is released, since the mixer's lock comes before it. Play does not clear
    // at_end_, so a song that ran out stays silent until a Seek or Load.
    win::audio::GetMixer().Start(&channel_);
    return 1;
  }

  void Stop() {
    win::audio::GetMixer().Stop(&channel_);
    std::lock_guard guard(lock_);
    rendering_ = false;
  }

  // f runs under the mixer's lock and then this player's, the order in which the mixer pulls.
  template <typename F>
  void Reposition(F f) {
    win::audio::GetMixer().Reposition(&channel_, [this, &f] {
      std::lock_guard guard(lock_);
      f();
    });
  }

  template <typename F>
  auto Locked(F f) {
    // The mixer is called before lock_ is taken, to keep the lock order. f then reads the module
    // and its flags in one step, and its result is passed back.
    win::audio::GetMixer().SyncToClock();
    std::lock_guard guard(lock_);
    return f();
  }

  // These three are guarded by lock_; outside the class they are read only inside Locked.
  openmpt_module* module_ = nullptr;
  bool rendering_ = false;
  bool at_end_ = false;

 private:
  static bool ReadFile(const char* name, std::string& bytes) {
    if (name == nullptr) return false;
    win::HANDLE file = win::CreateFile(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                       win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return false;
    win::DWORD high = 0;
    const win::DWORD size = win::GetFileSize(file, &high);
    // 0xFFFFFFFF is GetFileSize's failure value, and files over 256 MiB are refused. An empty file
    // passes here and is left for libopenmpt to judge.
    bool ok = high == 0 && size != 0xFFFFFFFFu && size <= (256u << 20);
    if (ok) {
      bytes.resize(size);
      win::DWORD got = 0;
      ok = size == 0 || (win::ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    }
    win::CloseHandle(file);
    return ok;
  }

  std::mutex lock_;
  // Declared last, so the members Pull uses are ready before the channel is given this, and
  // outlive it.
  win::audio::StreamChannel channel_;
};

std::mutex g_players_lock;
std::map<ModPlugPlayer, std::unique_ptr<Player>> g_players;
ModPlugPlayer g_next_player = 1;

// The pointer stays good until Destroy or ReleaseOpenMpt takes the player out of the map.
Player* Find(ModPlugPlayer id) {
  std::lock_guard guard(g_players_lock);
  auto it = g_players.find(id);
  return it == g_players.end() ? nullptr : it->second.get();
}

// Rounds to the nearest millisecond: 1.2346 s gives 1235. Zero and negative times give 0.
int Ms(double seconds) { return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5); }

ModPlugPlayer Create() {
  if (g_mpt.handle == nullptr) return 0;
  std::lock_guard guard(g_players_lock);
  const ModPlugPlayer id = g_next_player++;
  g_players[id] = std::make_unique<Player>();
  return id;
}
ModPlugPlayer CreateEx(const char*) { return Create(); }
void Destroy(ModPlugPlayer id) {
  // Declared outside the block so that the Player is destroyed after g_players_lock is released;
  // its destructor calls the mixer and takes the player's own lock.
  std::unique_ptr<Player> gone;
  {
    std::lock_guard guard(g_players_lock);
    auto it = g_players.find(id);
    if (it == g_players.end()) return;
    gone = std::move(it->second);
    g_players.erase(it);
  }
}
int Load(ModPlugPlayer id, const char* file_name) {
  Player* p = Find(id);
  return p != nullptr ? p->Load(file_name) : 0;
}
void SetWindow(ModPlugPlayer, win::HWND__*) {}
int Play(ModPlugPlayer id) {
  Player* p = Find(id);
  return p != nullptr ? p->Play() : 0;
}
void Stop(ModPlugPlayer id) {
  if (Player* p = Find(id)) p->Stop();
}
int GetVersion() { return 0x0100; }
int IsReady(ModPlugPlayer id) {
  Player* p = Find(id);
  return p != nullptr && p->Locked([p] { return p->module_ != nullptr; }) ? 1 : 0;
}
int IsPlaying(ModPlugPlayer id) {
  Player* p = Find(id);
  // at_end_ is tested because rendering_ stays true when a song runs out.
  return p != nullptr && p->Locked([p] { return p->module_ != nullptr && p->rendering_ && !p->at_end_; }) ? 1 : 0;
}
int GetMaxPosition(ModPlugPlayer id) {
  Player* p = Find(id);
  return p == nullptr ? 0 : p->Locked([p] { return p->module_ != nullptr ? Ms(g_mpt.duration(p->module_)) : 0; });
}
int GetCurrentPosition(ModPlugPlayer id) {
  Player* p = Find(id);
  return p == nullptr ? 0 : p->Locked([p] { return p->module_ != nullptr ? Ms(g_mpt.get_position(p->module_)) : 0; });
}
void SetCurrentPosition(ModPlugPlayer id, int position) {
  if (Player* p = Find(id)) p->Seek(position);
}
void RegisterCallback(ModPlugPlayer, ModPlugCallback, void*) {}
int GetSongLength(ModPlugPlayer id) { return GetMaxPosition(id); }
int GetVUMeter(ModPlugPlayer) { return 0; }

struct Export {
  const char* name;
  win::FARPROC address;
};

const Export kExports[] = {
    {"ModPlug_Create", reinterpret_cast<win::FARPROC>(&Create)},
    {"ModPlug_CreateEx", reinterpret_cast<win::FARPROC>(&CreateEx)},
    {"ModPlug_Destroy", reinterpret_cast<win::FARPROC>(&Destroy)},
    {"ModPlug_Load", reinterpret_cast<win::FARPROC>(&Load)},
    {"ModPlug_SetWindow", reinterpret_cast<win::FARPROC>(&SetWindow)},
    {"ModPlug_Play", reinterpret_cast<win::FARPROC>(&Play)},
    {"ModPlug_Stop", reinterpret_cast<win::FARPROC>(&Stop)},
    {"ModPlug_GetVersion", reinterpret_cast<win::FARPROC>(&GetVersion)},
    {"ModPlug_IsReady", reinterpret_cast<win::FARPROC>(&IsReady)},
    {"ModPlug_IsPlaying", reinterpret_cast<win::FARPROC>(&IsPlaying)},
    {"ModPlug_GetMaxPosition", reinterpret_cast<win::FARPROC>(&GetMaxPosition)},
    {"ModPlug_GetCurrentPosition", reinterpret_cast<win::FARPROC>(&GetCurrentPosition)},
    {"ModPlug_SetCurrentPosition", reinterpret_cast<win::FARPROC>(&SetCurrentPosition)},
    {"ModPlug_RegisterCallback", reinterpret_cast<win::FARPROC>(&RegisterCallback)},
    {"ModPlug_GetSongLength", reinterpret_cast<win::FARPROC>(&GetSongLength)},
    {"ModPlug_GetVUMeter", reinterpret_cast<win::FARPROC>(&GetVUMeter)},
};

win::FARPROC FindExport(const char* name) {
  for (const Export& e : kExports)
    if (std::strcmp(e.name, name) == 0) return e.address;
  return nullptr;
}

void ReleaseOpenMpt() {
  // Players left by their owners go before the library.
  std::map<ModPlugPlayer, std::unique_ptr<Player>> left;
  {
    std::lock_guard guard(g_players_lock);
    left.swap(g_players);
  }
  // Player destructors call g_mpt.destroy, so they must finish before dlclose lets go of the
  // library's code.
  left.clear();
  if (g_mpt.handle != nullptr) dlclose(g_mpt.handle);
  g_mpt = OpenMpt{};
}

}  // namespace

// Repeated calls register the module once. The library is not opened here: LoadOpenMpt is only
// handed over as the load hook.
void RegisterModPlugModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    BuiltinModule module;
    module.name = "npmod32.dll";
    module.load = &LoadOpenMpt;
    module.find = &FindExport;
    module.release = &ReleaseOpenMpt;
    RegisterBuiltinModule(module);
  });
}

}  // namespace platform::media
