#include "platform/system/module.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/last_error.h"

namespace platform {
namespace {

struct LoadedModule {
  BuiltinModule module;
  int references = 0;
};

struct ModuleTable {
  std::mutex lock;
  std::vector<std::unique_ptr<LoadedModule>> modules;  // never shrinks: handles stay valid
};

ModuleTable& Table() {
  static ModuleTable* table = new ModuleTable;
  return *table;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string FilePart(const char* name) {
  std::string s(name);
  const std::size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

LoadedModule* FromHandle(win::HMODULE handle) {
  ModuleTable& table = Table();
  for (const auto& m : table.modules) {
    if (reinterpret_cast<win::HMODULE>(m.get()) == handle) return m.get();
  }
  return nullptr;
}

thread_local int t_com_count = 0;

}  // namespace

void RegisterBuiltinModule(const BuiltinModule& module) {
  ModuleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const auto& m : table.modules) {
    if (SameName(m->module.name, module.name)) {
      m->module = module;
      return;
    }
  }
  auto entry = std::make_unique<LoadedModule>();
  entry->module = module;
  table.modules.push_back(std::move(entry));
}

}  // namespace platform

namespace win {

HMODULE LoadLibraryA(const char* name) {
  using platform::LoadedModule;
  if (!name || !*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::string file = platform::FilePart(name);
  platform::ModuleTable& table = platform::Table();
  LoadedModule* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& m : table.modules) {
      if (platform::SameName(m->module.name, file)) found = m.get();
    }
    if (found && found->references > 0) {
      ++found->references;
      return reinterpret_cast<HMODULE>(found);
    }
  }
  if (!found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (found->module.load && !found->module.load()) {
    SetLastError(found->module.load_error);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(table.lock);
  ++found->references;
  return reinterpret_cast<HMODULE>(found);
}

FARPROC GetProcAddress(HMODULE module, const char* export_name) {
  platform::LoadedModule* m = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::Table().lock);
    m = platform::FromHandle(module);
    if (!m || m->references == 0) m = nullptr;
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = export_name && m->module.find ? m->module.find(export_name) : nullptr;
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  void (*release)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::Table().lock);
    platform::LoadedModule* m = platform::FromHandle(module);
    if (!m || m->references == 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    if (--m->references == 0) release = m->module.release;
  }
  if (release) release();
  return TRUE;
}

HRESULT CoInitialize(void*) { return platform::t_com_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (platform::t_com_count > 0) --platform::t_com_count;
}

int CoInitializeCount() { return platform::t_com_count; }

}  // namespace win
