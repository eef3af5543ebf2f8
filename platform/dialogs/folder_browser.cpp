/*
 * Runs the folder browser and provides the shell allocator and the item blocks its answers travel
 * in. An item here is a 2-byte size followed by the path's text and a NUL; MakeFolderItem writes
 * it, and PathOfItem and SHGetPathFromIDListA read it. While the dialog is open a Browser holds
 * the selection. Select tells the caller's callback of each move, and the callback can steer the
 * dialog with BFFM messages. The folder confirmed goes back as a new item, which the caller frees
 * through the allocator from SHGetMalloc.
 */
#include "platform/dialogs/folder_browser.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/controls/button_messages.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/listbox.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/dialogs/dialog_files.h"
#include "platform/system/file_api.h"
#include "platform/system/path_map.h"
#include "platform/window/message_box.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::dialogs {
namespace {

// Goes up in Alloc and down in Free; resizing an existing block leaves it alone.
std::atomic<int> g_outstanding{0};

// Blocks carry their size in front of the bytes handed out.
class ShellAllocator final : public win::IMalloc {
 public:
  win::HRESULT QueryInterface(const void*, void** object) override {
    if (object) *object = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return 2; }  // lives as long as the process
  win::ULONG Release() override { return 1; }
  // Two words go in front of the caller's bytes, the size and then the mark, and the pointer
  // handed out is just past them. With 8-byte words Alloc(10) takes 26 bytes and answers the
  // address 16 into them.
  void* Alloc(std::size_t bytes) override {
    auto* block = static_cast<std::size_t*>(std::malloc(sizeof(std::size_t) * 2 + bytes));
    if (!block) return nullptr;
    block[0] = bytes;
    block[1] = kMark;
    ++g_outstanding;
    return block + 2;
  }
  void* Realloc(void* memory, std::size_t bytes) override {
    if (!memory) return Alloc(bytes);
    auto* block = static_cast<std::size_t*>(memory) - 2;
    // The mark moves along with the block, so only the size is written again. On failure the old
    // block stays valid and still belongs to the caller.
    auto* grown = static_cast<std::size_t*>(std::realloc(block, sizeof(std::size_t) * 2 + bytes));
    if (!grown) return nullptr;
    grown[0] = bytes;
    return grown + 2;
  }
  void Free(void* memory) override {
    if (!memory) return;
    auto* block = static_cast<std::size_t*>(memory) - 2;
    block[1] = 0;
    std::free(block);
    --g_outstanding;
  }
  std::size_t GetSize(void* memory) override { return memory ? static_cast<std::size_t*>(memory)[-2] : static_cast<std::size_t>(-1); }
  int DidAlloc(void* memory) override { return memory && static_cast<std::size_t*>(memory)[-1] == kMark ? 1 : 0; }
  void HeapMinimize() override {}

 private:
  static constexpr std::size_t kMark = 0x5E11A10C;
};

ShellAllocator& Allocator() {
  // Never deleted, so the allocator still works for blocks freed while the process is ending; this
  // also fits the fixed counts of AddRef and Release.
  static ShellAllocator* allocator = new ShellAllocator;
  return *allocator;
}

std::string PathOfItem(const win::ITEMIDLIST* item) {
  if (item == nullptr) return {};
  const char* bytes = reinterpret_cast<const char*>(item);
  win::WORD size = 0;
  std::memcpy(&size, bytes, sizeof size);
  // The stored size limits the search for the NUL, so the text ends within the block. A null item
  // reads as an empty path.
  return std::string(bytes + 2, ::strnlen(bytes + 2, size));
}

// An empty selection stands for the level above the drive, shown as "Computer"; it can be browsed
// but not confirmed.
struct Browser {
  win::BROWSEINFOA* info = nullptr;
  std::string selected;
  bool ok_enabled = true;
};

void Call(CommonDialog& d, Browser& b, win::UINT message, win::LPARAM lparam) {
  if (b.info->lpfn) b.info->lpfn(d.window, message, lparam, b.info->lParam);
}

void ShowFolder(CommonDialog& d, Browser& b, const std::string& folder) {
  b.selected = folder;
  d.SetText(kFolderPathId, folder.empty() ? "Computer" : folder);
  win::HWND list = d.Control(kFolderListId);
  if (list == nullptr) return;
  win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
  if (folder.empty()) {
    win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("C:\\"));
    return;
  }
  // Added at a drive root as well, since the parent of "C:\" is the empty path and so leads to the
  // "Computer" level.
  win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("[..]"));
  for (const std::string& name : ListFolders(folder))
    win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
}

// Moves to a folder and tells the callback. The item is only lent for the call and is freed right
// after it, so the callback must copy what it wants to keep.
void Select(CommonDialog& d, Browser& b, const std::string& folder) {
  ShowFolder(d, b, folder);
  win::ITEMIDLIST* item = MakeFolderItem(folder);
  Call(d, b, win::BFFM_SELCHANGED, reinterpret_cast<win::LPARAM>(item));
  Allocator().Free(item);
}

// The state is kept in the Browser too, because confirm and apply test it there and not on the
// button.
void EnableOk(CommonDialog& d, Browser& b, bool enable) {
  b.ok_enabled = enable;
  if (win::HWND ok = d.Control(win::IDOK)) win::EnableWindow(ok, enable ? win::TRUE : win::FALSE);
}

}  // namespace

int ShellBlocksOutstanding() { return g_outstanding.load(); }

win::ITEMIDLIST* MakeFolderItem(const std::string& path) {
  // The size counts the NUL and must fit in 16 bits, so a longer path is cut. "C:\docs" gives size
  // 8 and a block of 10 bytes.
  const std::size_t size = std::min<std::size_t>(path.size() + 1, 0xFFFF);
  char* bytes = static_cast<char*>(Allocator().Alloc(2 + size));
  if (!bytes) return nullptr;
  const win::WORD word = static_cast<win::WORD>(size);
  std::memcpy(bytes, &word, 2);
  std::memcpy(bytes + 2, path.data(), size - 1);
  bytes[2 + size - 1] = '\0';
  return reinterpret_cast<win::ITEMIDLIST*>(bytes);
}

}  // namespace platform::dialogs

namespace win {

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (allocator == nullptr) return E_INVALIDARG;
  *allocator = &platform::dialogs::Allocator();
  (*allocator)->AddRef();
  return S_OK;
}

BOOL SHGetPathFromIDListA(const ITEMIDLIST* item, CHAR* path) {
  if (path == nullptr) return FALSE;
  // Cleared first, so a failure after this point leaves an empty string. The buffer must hold
  // MAX_PATH characters, and a path that leaves no room for its NUL is refused.
  path[0] = '\0';
  const std::string text = platform::dialogs::PathOfItem(item);
  if (text.empty() || text.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}

ITEMIDLIST* SHBrowseForFolderA(BROWSEINFOA* info) {
  using namespace platform::dialogs;
  SetCommDlgError(0);
  if (info == nullptr) return nullptr;
  Browser b;
  b.info = info;
  std::string chosen;

  CommonDialog d;
  d.kind = AnswerKind::kFolder;
  d.title = info->lpszTitle && *info->lpszTitle ? info->lpszTitle : "Browse For Folder";
  d.owner = info->hwndOwner;
  d.width = 320;
  d.height = 300;
  d.controls.push_back({"STATIC", d.title, 0, {10, 8, 310, 40}, 0x3740});
  d.controls.push_back({"EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {10, 44, 310, 65}, kFolderPathId});
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, {10, 72, 310, 255}, kFolderListId});
  d.controls.push_back({"BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {154, 265, 229, 288}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {235, 265, 310, 288}, IDCANCEL});
  d.initialise = [&](CommonDialog& dialog) {
    // ShowFolder and not Select, so that this step sends no selection message before
    // BFFM_INITIALIZED.
    ShowFolder(dialog, b, CurrentFolder());
    Call(dialog, b, BFFM_INITIALIZED, 0);
  };
  d.message = [&](CommonDialog& dialog, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
    if (message == BFFM_ENABLEOK) {
      EnableOk(dialog, b, lparam != 0);
      return 0;
    }
    if (message == BFFM_SETSELECTIONA) {
      // A nonzero wparam says lparam is a path string, zero that it is an item. A path that is no
      // existing folder changes nothing, yet the message still counts as taken.
      const std::string path = wparam ? TidyPath(reinterpret_cast<const char*>(lparam))
                                      : PathOfItem(reinterpret_cast<const ITEMIDLIST*>(lparam));
      if (IsFolder(path)) Select(dialog, b, path);
      return 0;
    }
    return std::nullopt;
  };
  d.command = [&](CommonDialog& dialog, int id, int code) {
    if (id != kFolderListId || code != LBN_DBLCLK) return;
    HWND list = dialog.Control(kFolderListId);
    const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index < 0) return;
    char name[MAX_PATH + 8] = {};
    // The length leaves out the NUL, so one equal to the buffer's size is already too long.
    if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= static_cast<LRESULT>(sizeof name)) return;
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    const std::string text = name;
    // At the "Computer" level the entry is itself a full path, "C:\"; elsewhere it is a name
    // inside the selected folder.
    Select(dialog, b, text == "[..]" ? ParentOf(b.selected) : b.selected.empty() ? text : JoinPath(b.selected, text));
  };
  d.confirm = [&](CommonDialog&) {
    if (!b.ok_enabled || b.selected.empty()) return false;
    chosen = b.selected;
    return true;
  };
  d.apply = [&](CommonDialog& dialog, const DialogAnswer& answer) {
    // A relative answer names a folder inside the one shown.
    std::string path = answer.texts.empty() ? std::string() : TidyPath(answer.texts.front());
    // With "C:\work" shown, "docs" becomes "C:\work\docs". A drive path or a leading backslash is
    // used as given.
    const bool relative = !path.empty() && !(path.size() >= 2 && path[1] == ':') && path[0] != '\\';
    if (relative && !b.selected.empty()) {
      std::string full;
      if (win::paths::MakeFullPath(JoinPath(b.selected, path), full) == 0) path = TidyPath(full);
    }
    if (!IsFolder(path)) {
      const std::string text = path + "\nThe folder cannot be found.";
      MessageBox(dialog.window, text.c_str(), dialog.title.c_str(), MB_OK | MB_ICONWARNING);
      return false;
    }
    // Select comes before the test because the callback it runs may disable OK, and then the
    // answer is turned down as it would be for the user.
    Select(dialog, b, path);
    if (!b.ok_enabled) return false;
    chosen = path;
    return true;
  };
  if (!RunCommonDialog(d)) return nullptr;
  if (info->pszDisplayName) {
    const std::size_t slash = chosen.find_last_of('\\');
    // The last part of the path is the display name: "docs" for "C:\docs". A drive root ends in
    // its backslash and is kept whole.
    std::string name = slash == std::string::npos || slash + 1 == chosen.size() ? chosen : chosen.substr(slash + 1);
    name = name.substr(0, MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
  }
  // The caller owns this item. It is null if the allocation fails, even though a folder was
  // confirmed.
  return MakeFolderItem(chosen);
}

}  // namespace win
