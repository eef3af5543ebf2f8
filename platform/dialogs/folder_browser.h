// The folder browser: the folder tree over the drive map as a path Edit and a list of the
// selected folder's subfolders ("[..]" goes up; a double click goes in), "Make New Folder" left
// out, OK and Cancel. It calls back with BFFM_INITIALIZED once it is shown and BFFM_SELCHANGED
// after every change of the selection, and takes BFFM_SETSELECTIONA (by path) and BFFM_ENABLEOK.
// The item it answers is a path record allocated through the shell's allocator (SHGetMalloc),
// which the caller frees through it; SHGetPathFromIDListA reads its path. A responder's answer
// that is a relative path names a folder inside the one shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/module.h"
#include "platform/window/window_types.h"

namespace win {

struct ITEMIDLIST;  // ours: a size word and a NUL-terminated Windows path
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lparam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  const ITEMIDLIST* pidlRoot;
  CHAR* pszDisplayName;  // MAX_PATH bytes: the chosen folder's name
  const CHAR* lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_ENABLEOK = 0x0400 + 101;
inline constexpr UINT BFFM_SETSELECTIONA = 0x0400 + 102;

// The shell's allocator.
class IMalloc {
 public:
  virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void* Alloc(std::size_t bytes) = 0;
  virtual void* Realloc(void* block, std::size_t bytes) = 0;
  virtual void Free(void* block) = 0;
  virtual std::size_t GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};

inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// S_OK with the allocator (one more reference), E_INVALIDARG for a null pointer.
HRESULT SHGetMalloc(IMalloc** allocator);
// The chosen folder's item, or null when cancelled.
ITEMIDLIST* SHBrowseForFolderA(BROWSEINFOA* info);
// Copies the item's path (at most MAX_PATH bytes with the NUL); FALSE for a null item or an empty
// path (the buffer then holds "").
BOOL SHGetPathFromIDListA(const ITEMIDLIST* item, CHAR* path);

}  // namespace win

namespace platform::dialogs {
inline constexpr int kFolderPathId = 0x3741;
inline constexpr int kFolderListId = 0x3742;
// The items the shell's allocator has handed out and not had back (tests check the callers free).
int ShellBlocksOutstanding();
// An item for a path, allocated through the shell's allocator.
win::ITEMIDLIST* MakeFolderItem(const std::string& path);
}  // namespace platform::dialogs
