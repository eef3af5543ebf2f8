// Loadable modules: LoadLibraryA, GetProcAddress and FreeLibrary over a table of modules built
// into the player and over the host's shared objects, and COM's per-thread start.
//
// A built-in module is found by the file part of the name (after the last '\' or '/'), compared
// ignoring ASCII case. Any other name is a shared object loaded with dlopen (RTLD_NOW |
// RTLD_LOCAL): a Windows path through the drive map, a bare name searched as dlopen searches. A
// missing module fails with ERROR_MOD_NOT_FOUND (126), a file that is no shared object of this
// machine (a PE DLL among them) with ERROR_BAD_EXE_FORMAT (193), a missing export with
// ERROR_PROC_NOT_FOUND (127). Each LoadLibraryA of a module counts one reference that FreeLibrary
// gives back; the module's release runs when the last one goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/error_text.h"
#include "platform/base/win_types.h"

namespace win {

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using FARPROC = void (*)();

inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

HMODULE LoadLibraryA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* export_name);
BOOL FreeLibrary(HMODULE module);

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

// Counted per thread: the first call answers S_OK, the others S_FALSE; each needs its
// CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// The thread's count of CoInitialize calls not yet given back.
int CoInitializeCount();

}  // namespace win

namespace platform {

// A module built into the player. `load` runs at the first reference and may refuse (false: the
// load fails with `load_error`); `find` answers an export or null; `release` runs when the last
// reference goes. All are called with no lock held.
struct BuiltinModule {
  std::string name;  // e.g. "riched20.dll"
  bool (*load)() = nullptr;
  win::DWORD load_error = win::ERROR_MOD_NOT_FOUND;
  win::FARPROC (*find)(const char* export_name) = nullptr;
  void (*release)() = nullptr;
};

// Adds a module to the table (a module of the same name is replaced). Call before loading.
void RegisterBuiltinModule(const BuiltinModule& module);

// Loads a shared object from its bytes through a sealed memory file, for copies whose folder does
// not allow mapping code; a handle as LoadLibraryA gives, or null with ERROR_BAD_EXE_FORMAT.
win::HMODULE LoadLibraryFromBytes(const void* bytes, std::size_t size);

// Whether the file system that holds a Windows folder lets code be mapped from it (it is not
// mounted noexec). False when the folder cannot be found.
bool FolderAllowsCode(const char* windows_folder);

}  // namespace platform
