/*
 * Keeps one process-wide table of built-in modules and dlopen'ed libraries, and hands out the
 * addresses of its records as module handles. LoadLibraryA tries the built-in modules first and
 * falls back to the host's loader; GetProcAddress and FreeLibrary look a handle up among the
 * native records, then among the built-in ones. The table's lock guards the lists and the
 * reference counts. A record whose count is zero stays in the table, but its handle is refused.
 * COM's start count is separate from all this and belongs to the thread.
 */
#include "platform/system/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/path_map.h"

namespace platform {
namespace {

struct LoadedModule {
  BuiltinModule module;
  // Zero means registered but not loaded.
  int references = 0;
};

// A shared object loaded with dlopen; each LoadLibraryA of it counts one reference.
struct NativeModule {
  // Null once the last reference is given back; the emptied record stays so that its address is
  // not handed out again.
  void* library = nullptr;
  int references = 0;
};

struct ModuleTable {
  std::mutex lock;
  std::vector<std::unique_ptr<LoadedModule>> modules;  // never shrinks: handles stay valid
  std::vector<std::unique_ptr<NativeModule>> natives;  // the same
};

ModuleTable& Table() {
  // Never deleted, so calls made while static objects are being destroyed still find a table.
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
  // Both separators count, so C:\dir/x.dll gives x.dll; a name ending in a separator gives an
  // empty string.
  const std::size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

LoadedModule* FromHandle(win::HMODULE handle) {
  ModuleTable& table = Table();
  // The handle is only compared with record addresses, never dereferenced, so a value that was not
  // handed out yields null. The caller holds the table's lock.
  for (const auto& m : table.modules) {
    if (reinterpret_cast<win::HMODULE>(m.get()) == handle) return m.get();
  }
  return nullptr;
}

NativeModule* NativeFromHandle(win::HMODULE handle) {
  ModuleTable& table = Table();
  for (const auto& m : table.natives) {
    if (reinterpret_cast<win::HMODULE>(m.get()) == handle) return m.get();
  }
  return nullptr;
}

// The handle of a dlopen result: one record per library, counted per load.
win::HMODULE RecordNative(void* library) {
  ModuleTable& table = Table();
  // Taken here, so callers must not hold it already: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(table.lock);
  for (const auto& m : table.natives) {
    // A closed record has a null library and a zero count, so loading the same library again makes
    // a new record with a new handle.
    if (m->library == library && m->references > 0) {
      ++m->references;
      dlclose(library);  // dlopen counted it once more; the record holds one
      return reinterpret_cast<win::HMODULE>(m.get());
    }
  }
  auto entry = std::make_unique<NativeModule>();
  entry->library = library;
  entry->references = 1;
  table.natives.push_back(std::move(entry));
  return reinterpret_cast<win::HMODULE>(table.natives.back().get());
}

// Whether a file starts like a shared object of this machine.
bool IsElfOfThisMachine(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // In an ELF header the class is byte 4, the byte order byte 5 and the machine bytes 18 and 19,
  // so 20 bytes are enough for the tests below.
  unsigned char head[20] = {};
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  // A failed read gives -1 and is refused together with a short file; the cast keeps the
  // comparison signed.
  if (got < static_cast<ssize_t>(sizeof head)) return false;
  if (std::memcmp(head, "\x7f" "ELF", 4) != 0) return false;
  const bool is64 = head[4] == 2;
  const bool little = head[5] == 1;
  // Joined low byte first, which fits only little-endian files; each return below asks for one as
  // well.
  const unsigned machine = head[18] | (head[19] << 8);
#if defined(__x86_64__)
  return is64 && little && machine == 62;
#elif defined(__aarch64__)
  return is64 && little && machine == 183;
#else
  return little && sizeof(void*) == (is64 ? 8u : 4u) && machine != 0;
#endif
}

// LoadLibraryA of a name that no built-in module answers: a Windows path goes through the drive
// map, a bare name is searched as dlopen searches.
win::HMODULE LoadNative(const char* name) {
  const std::string text(name);
  void* library = nullptr;
  // A colon also marks a path, so D:name goes through the drive map and not through dlopen's
  // search.
  if (text.find_first_of("\\/:") == std::string::npos) {
    library = dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      win::SetLastError(win::ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return RecordNative(library);
  }
  win::paths::HostPath resolved;
  // Existence is settled before the header is read, because IsElfOfThisMachine also answers false
  // for a file it cannot open and a missing file would then be reported as a bad format.
  if (win::paths::ResolveToHost(text, resolved) != 0 || !resolved.exists) {
    win::SetLastError(win::ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A PE DLL ("MZ") or any other file that is no shared object of this machine.
  if (!IsElfOfThisMachine(resolved.path)) {
    win::SetLastError(win::ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  library = dlopen(resolved.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW binds every symbol at once, so an unresolved symbol or a missing dependency ends here
  // too, not at the first call.
  if (library == nullptr) {
    win::SetLastError(win::ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return RecordNative(library);
}

thread_local int t_com_count = 0;

}  // namespace

void RegisterBuiltinModule(const BuiltinModule& module) {
  ModuleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const auto& m : table.modules) {
    if (SameName(m->module.name, module.name)) {
      // Only the description is replaced; the record keeps its address and its reference count.
      m->module = module;
      return;
    }
  }
  auto entry = std::make_unique<LoadedModule>();
  entry->module = module;
  table.modules.push_back(std::move(entry));
}

win::HMODULE LoadLibraryFromBytes(const void* bytes, std::size_t size) {
  const auto* head = static_cast<const unsigned char*>(bytes);
  // The size is tested before memcmp reads the bytes. Only the ELF mark is checked here; a library
  // for another machine is left for dlopen to refuse.
  if (bytes == nullptr || size < 20 || std::memcmp(head, "\x7f" "ELF", 4) != 0) {
    win::SetLastError(win::ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // Without MFD_ALLOW_SEALING the file would refuse the seals added below.
  const int fd = memfd_create("marquee-library", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::size_t done = 0;
  while (done < size) {
    // One write may take fewer bytes than asked, so done advances by what was really written.
    const ssize_t n = write(fd, head + done, size - done);
    if (n <= 0) {
      close(fd);
      win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    done += static_cast<std::size_t>(n);
  }
  // Must come after the loop: with F_SEAL_WRITE set, the writes above would fail.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);  // the mapping keeps the bytes
  if (library == nullptr) {
    win::SetLastError(win::ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return RecordNative(library);
}

bool FolderAllowsCode(const char* windows_folder) {
  win::paths::HostPath resolved;
  if (windows_folder == nullptr || win::paths::ResolveToHost(windows_folder, resolved) != 0 || !resolved.exists)
    return false;
  struct statvfs info {};
  if (statvfs(resolved.path.c_str(), &info) != 0) return false;
  // The answer comes from the mount flags alone; the folder's own permissions play no part.
  return (info.f_flag & ST_NOEXEC) == 0;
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
    // Already loaded: count one more and do not run load again.
    if (found && found->references > 0) {
      ++found->references;
      return reinterpret_cast<HMODULE>(found);
    }
  }
  if (!found) return platform::LoadNative(name);
  // The reference is counted only after load has agreed, so a refusal leaves the count at zero and
  // the next LoadLibraryA tries again.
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
    if (platform::NativeModule* native = platform::NativeFromHandle(module)) {
      // Tested before dlsym because library is null after the last FreeLibrary, and where
      // RTLD_DEFAULT is null, as in glibc, dlsym would then search the whole program.
      if (native->references == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      void* symbol = export_name != nullptr && *export_name != '\0' ? dlsym(native->library, export_name) : nullptr;
      if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
      return reinterpret_cast<FARPROC>(symbol);
    }
    m = platform::FromHandle(module);
    if (!m || m->references == 0) m = nullptr;
  }
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A null name and a module without a find function both end as ERROR_PROC_NOT_FOUND.
  FARPROC proc = export_name && m->module.find ? m->module.find(export_name) : nullptr;
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  // Picked up under the lock but called after it is released, so a release function can itself
  // free another module without deadlock.
  void (*release)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::Table().lock);
    if (platform::NativeModule* native = platform::NativeFromHandle(module)) {
      if (native->references == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
      }
      // Three loads of one library make three dlopen counts; RecordNative gave two back at once,
      // and this dlclose returns the last.
      if (--native->references == 0) {
        dlclose(native->library);
        native->library = nullptr;
      }
      return TRUE;
    }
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

// The old count decides: 0 gives S_OK and leaves 1, the next call gives S_FALSE and leaves 2.
HRESULT CoInitialize(void*) { return platform::t_com_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // A surplus call is ignored; a negative count would make the next CoInitialize answer S_FALSE.
  if (platform::t_com_count > 0) --platform::t_com_count;
}

int CoInitializeCount() { return platform::t_com_count; }

}  // namespace win
