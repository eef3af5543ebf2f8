// The open and save dialogs: "Look in" (the current folder's path), a list of its subfolders
// ("[..]" goes up, a double click goes in), the list of its files that match the selected filter
// pair, the name Edit, the filter combo box (a drop-down list), "Open as read-only" (unless OFN_HIDEREADONLY), OK and
// Cancel. Folders are Windows paths over the drive map.
//
// What the dialog answers and checks, for an answer and for the user alike:
// - names relative to the folder shown (or to the initial folder) are made full; a name without
//   an extension gets "." lpstrDefExt when that is given;
// - OFN_ALLOWMULTISELECT with two or more names answers the folder NUL name NUL ... NUL NUL; one
//   name answers its full path; without the flag only the first name counts;
// - OFN_PATHMUSTEXIST refuses a name whose folder is missing, OFN_FILEMUSTEXIST a missing file
//   (a warning box each); OFN_CREATEPROMPT asks before taking a missing file, OFN_OVERWRITEPROMPT
//   (save) before taking an existing one: a refused name shows its box and the dialog is
//   cancelled when an answer gave it, or stays open for the user;
// - without OFN_NODEREFERENCELINKS a name that is a link answers the path of what it points to;
// - without OFN_NOCHANGEDIR the chosen folder becomes the current directory;
// - an answer longer than nMaxFile fails with FNERR_BUFFERTOOSMALL, the buffer's first word
//   holding the size needed (bytes, terminating NULs included).
// OFN_EXPLORER, OFN_NONETWORKBUTTON and OFN_ENABLEHOOK without a hook change nothing.
#pragma once

#include "platform/window/window_types.h"

namespace win {

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const CHAR* lpstrFilter;
  CHAR* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  CHAR* lpstrFile;
  DWORD nMaxFile;
  CHAR* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const CHAR* lpstrInitialDir;
  const CHAR* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const CHAR* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const CHAR* lpTemplateName;
};

inline constexpr DWORD kOpenFileNameSize32 = 76;
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;

// TRUE when confirmed; FALSE when cancelled or failed (CommDlgExtendedError: 0 for a cancel,
// CDERR_STRUCTSIZE, CDERR_INITIALIZATION without a buffer, FNERR_BUFFERTOOSMALL).
BOOL GetOpenFileNameA(OPENFILENAMEA* open);
BOOL GetSaveFileNameA(OPENFILENAMEA* save);

}  // namespace win

namespace platform::dialogs {
inline constexpr int kLookInId = 0x471;
inline constexpr int kFolderListBoxId = 0x461;
inline constexpr int kFileListId = 0x460;
inline constexpr int kFileNameId = 0x480;
inline constexpr int kFilterId = 0x470;
inline constexpr int kReadOnlyId = 0x410;
}  // namespace platform::dialogs
