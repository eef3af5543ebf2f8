/*
 * Runs the open and save dialogs from an OPENFILENAMEA and writes the choice back into it.
 * RunFileDialog checks the structure, works out the starting folder and name, and fills a
 * CommonDialog whose callbacks share one FileRun by reference; that works because RunCommonDialog
 * returns only when the dialog is over. ShowFolder sets the folder that later names are resolved
 * against. The user's OK and a responder's answer both end in Take, which checks the names and
 * records the choice. Only a confirmed dialog reaches the code that fills the caller's buffers.
 */
#include "platform/dialogs/file_dialog.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/button_messages.h"
#include "platform/controls/combobox.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/listbox.h"
#include "platform/dialogs/common_dialog.h"
#include "platform/dialogs/dialog_files.h"
#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "platform/system/path_map.h"
#include "platform/window/message_box.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::dialogs {
namespace {

struct FilterPair {
  std::string description, patterns;
};

// Splits the caller's list of NUL-ended strings, which an empty string ends:
// "Text\0*.txt\0All\0*.*\0\0" gives the pairs Text with *.txt and All with *.*. A null filter
// gives no pairs.
std::vector<FilterPair> ReadFilter(const char* filter) {
  std::vector<FilterPair> pairs;
  if (filter == nullptr) return pairs;
  while (*filter) {
    FilterPair pair;
    pair.description = filter;
    // The size leaves out the NUL, so one more reaches the next string.
    filter += pair.description.size() + 1;
    if (*filter == '\0') {  // a description without its patterns ends the list
      pairs.push_back(std::move(pair));
      break;
    }
    pair.patterns = filter;
    filter += pair.patterns.size() + 1;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// A name with a colon in second place or a leading slash of either kind is not joined to the
// folder shown, so "C:a.txt" counts as not relative. An empty name is relative.
bool IsRelative(const std::string& name) {
  return !(name.size() >= 2 && name[1] == ':') && !(!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

std::string FullName(const std::string& folder, const std::string& name) {
  std::string full;
  const std::string joined = IsRelative(name) ? JoinPath(folder, name) : name;
  // A nonzero result is a failure; the joined text is then used as it is.
  if (win::paths::MakeFullPath(joined, full) != 0) return joined;
  return full;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks for a dot in the last part only, so "C:\v1.2\notes" still gets its extension. At most
// three characters of it are used: "html" turns notes into notes.htm.
std::string WithDefaultExtension(const std::string& path, const char* extension) {
  if (extension == nullptr || *extension == '\0') return path;
  const std::string name = NameOf(path);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + std::string(extension).substr(0, 3);
}

// The target of a link, as a Windows path; the path itself when it is none.
std::string Dereferenced(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  // A path that is missing or is no reparse point is answered unchanged, as it is when a later
  // step fails.
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  win::paths::HostPath host;
  if (win::paths::ResolveToHost(path, host) != 0) return path;
  char target[PATH_MAX];
  // realpath follows a chain of links to its end and fails when the target is missing. A target
  // that has no Windows path on the drive map also leaves the link's own path as the answer.
  if (::realpath(host.path.c_str(), target) == nullptr) return path;
  const std::optional<std::string> windows = win::paths::HostToWindows(target);
  return windows ? TidyPath(*windows) : path;
}

// The names of a name Edit: one name, or several each in double quotes.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  // Without quotes the whole text is one name, so "my file.txt" with its inner space is not split.
  if (text.find('"') == std::string::npos) {
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (!name.empty()) names.push_back(name);
    return names;
  }
  // Takes what stands between each pair of quotes and skips what is between the pairs. For "a.txt"
  // "b.txt" the first pair is at 0 and 6, and the search goes on from 7. An unmatched quote ends
  // the list, and an empty pair adds nothing.
  for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return names;
}

// What the callbacks share during one run. The structure in ofn stays the caller's; the chosen
// folder and names are set by Take and hold a choice only once it has returned true.
struct FileRun {
  win::OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::vector<FilterPair> filters;
  int filter = 0;  // 0-based
  std::string folder;
  // The choice.
  std::string chosen_folder;
  std::vector<std::string> chosen_names;  // one: its full path is chosen_folder + name
  bool read_only = false;
};

// Answers false so that Take can refuse a name and show the reason in one statement.
bool Warn(const CommonDialog& d, const std::string& text) {
  win::MessageBox(d.window, text.c_str(), d.title.c_str(), win::MB_OK | win::MB_ICONWARNING);
  return false;
}

// Any result other than Yes counts as a refusal.
bool Ask(const CommonDialog& d, const std::string& text) {
  return win::MessageBox(d.window, text.c_str(), d.title.c_str(), win::MB_YESNO | win::MB_ICONWARNING) == win::IDYES;
}

// Checks the names against the flags and keeps them; false when one is refused.
bool Take(const CommonDialog& d, FileRun& run, const std::string& folder, std::vector<std::string> names) {
  const win::DWORD flags = run.ofn->Flags;
  // Nothing to take is refused without a box; the resize below also needs at least one name, or it
  // would add an empty one.
  if (names.empty()) return false;
  if ((flags & win::OFN_ALLOWMULTISELECT) == 0 || names.size() == 1) names.resize(1);
  std::vector<std::string> full;
  // Names are completed before they are checked, so "notes" with the default extension "txt" is
  // looked up, and asked about, as notes.txt.
  for (const std::string& name : names) full.push_back(WithDefaultExtension(FullName(folder, name), run.ofn->lpstrDefExt));
  // All paths are checked before anything is stored, so a refusal at the second name leaves the
  // run's choice as it was.
  for (const std::string& path : full) {
    const std::string shown = NameOf(path);
    const bool exists = IsFile(path);
    // OFN_FILEMUSTEXIST checks the folder too, and does so first, so that a wrong folder is
    // reported as a missing path and not as a missing file.
    if ((flags & (win::OFN_PATHMUSTEXIST | win::OFN_FILEMUSTEXIST)) && !IsFolder(ParentOf(path)))
      return Warn(d, path + "\nPath does not exist.\nCheck the path and try again.");
    if (IsFolder(path)) return Warn(d, path + "\nThis is a folder, not a file.");
    if (!exists && (flags & win::OFN_FILEMUSTEXIST))
      return Warn(d, shown + "\nFile not found.\nCheck the file name and try again.");
    // Reached for a missing file only without OFN_FILEMUSTEXIST, which has refused it above.
    if (!exists && (flags & win::OFN_CREATEPROMPT) && !Ask(d, shown + "\nThis file does not exist.\nDo you want to create it?"))
      return false;
    if (exists && run.save && (flags & win::OFN_OVERWRITEPROMPT) && !Ask(d, shown + " already exists.\nDo you want to replace it?"))
      return false;
  }
  if (full.size() == 1) {
    // A link can lead to another folder. Folder and name are both taken from the resolved path, so
    // the current directory set at the end follows the target.
    const std::string path = (flags & win::OFN_NODEREFERENCELINKS) ? full[0] : Dereferenced(full[0]);
    run.chosen_folder = ParentOf(path);
    run.chosen_names = {NameOf(path)};
  } else {
    // An answer of several names holds one folder, taken from the first path, and then bare names.
    // Links are not resolved here.
    run.chosen_folder = ParentOf(full[0]);
    run.chosen_names.clear();
    for (const std::string& path : full) run.chosen_names.push_back(NameOf(path));
  }
  return true;
}

// Shows a folder and makes it the one that relative names belong to. It runs at the start, after a
// change of filter and on each move to another folder.
void ShowFolder(CommonDialog& d, FileRun& run, const std::string& folder) {
  run.folder = folder;
  d.SetText(kLookInId, folder);
  if (win::HWND list = d.Control(kFolderListBoxId)) {
    win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
    // A drive root has no parent, so it gets no entry for going up.
    if (!ParentOf(folder).empty()) win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("[..]"));
    for (const std::string& name : ListFolders(folder))
      win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(("[" + name + "]").c_str()));
  }
  if (win::HWND list = d.Control(kFileListId)) {
    win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
    // With no filter pairs the index is 0 and the list is empty, so every file is shown. A pair
    // without patterns gets the same result inside ListFiles.
    const std::string patterns = run.filter < static_cast<int>(run.filters.size()) ? run.filters[run.filter].patterns : "*.*";
    for (const std::string& name : ListFiles(folder, patterns))
      win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
  }
}

std::string ItemText(win::HWND list, win::LRESULT index) {
  // The length is negative when the index names no item, and it leaves out the NUL that LB_GETTEXT
  // writes; hence one more byte below, cut off again afterwards.
  const win::LRESULT length = win::SendMessage(list, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  win::SendMessage(list, win::LB_GETTEXT, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

win::BOOL RunFileDialog(win::OPENFILENAMEA* ofn, bool save) {
  using namespace win;
  SetCommDlgError(0);
  // The fixed size 76 and this build's own size are both accepted. A null structure is reported as
  // a wrong size.
  if (ofn == nullptr || (ofn->lStructSize != kOpenFileNameSize32 && ofn->lStructSize != sizeof(OPENFILENAMEA))) {
    SetCommDlgError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    SetCommDlgError(CDERR_INITIALIZATION);
    return FALSE;
  }
  FileRun run;
  run.ofn = ofn;
  run.save = save;
  run.filters = ReadFilter(ofn->lpstrFilter);
  // nFilterIndex counts from 1 and is brought into range first: with three pairs, 0 gives index 0,
  // 2 gives 1 and 9 gives 2.
  run.filter = run.filters.empty() ? 0 : static_cast<int>(std::min<DWORD>(std::max<DWORD>(ofn->nFilterIndex, 1), run.filters.size())) - 1;
  // The length is bounded by nMaxFile, so a buffer without a NUL is not read past its end.
  const std::string initial(ofn->lpstrFile, ::strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string start = ofn->lpstrInitialDir && IsFolder(TidyPath(ofn->lpstrInitialDir)) ? TidyPath(ofn->lpstrInitialDir) : std::string();
  std::string initial_name = initial;
  // An initial name with a path is split when its folder exists: "C:\docs\a.txt" puts a.txt in the
  // Edit, and C:\docs becomes the start if lpstrInitialDir gave none. Otherwise the text goes into
  // the Edit whole.
  if (!IsRelative(initial) || initial.find('\\') != std::string::npos) {
    const std::string full = FullName(start.empty() ? CurrentFolder() : start, initial);
    if (IsFolder(ParentOf(full))) {
      if (start.empty()) start = ParentOf(full);
      initial_name = NameOf(full);
    }
  }
  if (start.empty()) start = CurrentFolder();
  const bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;

  CommonDialog d;
  d.kind = save ? AnswerKind::kSave : AnswerKind::kOpen;
  d.title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  d.owner = ofn->hwndOwner;
  d.width = 430;
  d.height = 300;
  d.controls.push_back({"STATIC", save ? "Save &in:" : "Look &in:", 0, {10, 12, 70, 28}, 0x472});
  d.controls.push_back({"STATIC", "", 0, {75, 12, 420, 28}, kLookInId});
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, {10, 36, 150, 196}, kFolderListBoxId});
  d.controls.push_back({"LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | (multi ? LBS_EXTENDEDSEL : 0),
                        {156, 36, 420, 196}, kFileListId});
  d.controls.push_back({"STATIC", "File &name:", 0, {10, 208, 100, 224}, 0x442});
  d.controls.push_back({"EDIT", initial_name, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {105, 205, 330, 226}, kFileNameId});
  d.controls.push_back({"STATIC", save ? "Save as &type:" : "Files of &type:", 0, {10, 238, 100, 254}, 0x441});
  d.controls.push_back({"COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST, {105, 235, 330, 335}, kFilterId});
  // When the box is left out, Control finds none for its id, which is why the code below tests for
  // it before use.
  if ((ofn->Flags & OFN_HIDEREADONLY) == 0)
    d.controls.push_back({"BUTTON", "Open as &read-only", WS_TABSTOP | BS_AUTOCHECKBOX, {105, 268, 330, 286}, kReadOnlyId});
  d.controls.push_back({"BUTTON", save ? "&Save" : "&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, {340, 204, 420, 227}, IDOK});
  d.controls.push_back({"BUTTON", "Cancel", WS_TABSTOP, {340, 234, 420, 257}, IDCANCEL});
  d.initialise = [&](CommonDialog& dialog) {
    if (HWND list = dialog.Control(kFilterId)) {
      // Added in the order of run.filters, so that the combo box's selected index can serve
      // directly as the filter index.
      for (const FilterPair& pair : run.filters) SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pair.description.c_str()));
      SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(run.filter), 0);
    }
    if (HWND box = dialog.Control(kReadOnlyId)) SendMessage(box, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowFolder(dialog, run, start);
  };
  d.command = [&](CommonDialog& dialog, int id, int code) {
    HWND list = dialog.Control(id);
    if (list == nullptr) return;
    const LRESULT index = SendMessage(list, id == kFilterId ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (id == kFilterId && code == CBN_SELCHANGE && index >= 0) {
      run.filter = static_cast<int>(index);
      ShowFolder(dialog, run, run.folder);
    } else if (id == kFolderListBoxId && code == LBN_DBLCLK && index >= 0) {
      const std::string text = ItemText(list, index);
      // Folder entries are shown in brackets: "[docs]" has 6 characters, and the 4 from position 1
      // are the name. "[..]" becomes "..", which goes to the parent.
      const std::string name = text.size() > 2 ? text.substr(1, text.size() - 2) : text;
      ShowFolder(dialog, run, name == ".." ? ParentOf(run.folder) : JoinPath(run.folder, name));
    } else if (id == kFileListId && code == LBN_SELCHANGE) {
      // Rebuilds the Edit from the whole selection in the form SplitNames reads back. Two files
      // give "a.txt" "b.txt" in quotes, one file loses its quotes, and no selection empties the
      // Edit.
      std::string names;
      const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
      int picked = 0;
      for (LRESULT i = 0; i < count; ++i) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        names += (picked++ ? " \"" : "\"") + ItemText(list, i) + "\"";
      }
      if (picked == 1) names = names.substr(1, names.size() - 2);
      dialog.SetText(kFileNameId, names);
    }
  };
  d.confirm = [&](CommonDialog& dialog) {
    const std::vector<std::string> names = SplitNames(dialog.TextOf(kFileNameId));
    // A single name that is a folder is opened instead of answered. The Edit is emptied and the
    // dialog stays open for a name inside that folder.
    if (names.size() == 1 && IsFolder(FullName(run.folder, names[0]))) {
      ShowFolder(dialog, run, TidyPath(FullName(run.folder, names[0])));
      dialog.SetText(kFileNameId, "");
      return false;
    }
    if (!Take(dialog, run, run.folder, names)) return false;
    if (HWND box = dialog.Control(kReadOnlyId)) run.read_only = SendMessage(box, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
    return true;
  };
  // One text is a name in the folder shown. With more, the first is the folder and the rest are
  // names in it: "C:\docs", "a.txt", "b.txt" takes two files from C:\docs. The folder may itself
  // be relative to the one shown.
  d.apply = [&](CommonDialog& dialog, const DialogAnswer& answer) {
    if (answer.texts.empty()) return false;
    if (answer.texts.size() == 1) return Take(dialog, run, run.folder, answer.texts);
    return Take(dialog, run, TidyPath(FullName(run.folder, answer.texts[0])),
                std::vector<std::string>(answer.texts.begin() + 1, answer.texts.end()));
  };
  if (!RunCommonDialog(d)) return FALSE;

  // The answer: a full path, or the folder and the names, each ended by a NUL, and one more NUL.
  std::string result;
  WORD offset = 0, extension = 0;
  if (run.chosen_names.size() == 1) {
    result = JoinPath(run.chosen_folder, run.chosen_names[0]);
    // Both offsets count characters from the start of the buffer. "C:\docs\a.txt" has 13, so the
    // name starts at 13 - 5 = 8; its dot is at 1, so the extension starts at 8 + 1 + 1 = 10.
    // Without a dot the extension offset points at the ending NUL.
    offset = static_cast<WORD>(std::min<std::size_t>(result.size() - run.chosen_names[0].size(), 0xFFFF));
    const std::size_t dot = run.chosen_names[0].find_last_of('.');
    extension = static_cast<WORD>(std::min<std::size_t>(dot == std::string::npos ? result.size() : offset + dot + 1, 0xFFFF));
    result += '\0';
  } else {
    result = run.chosen_folder + '\0';
    // The names start right after the folder's NUL: at 8 for "C:\docs". The extension offset stays
    // 0 for several names.
    offset = static_cast<WORD>(std::min<std::size_t>(result.size(), 0xFFFF));
    for (const std::string& name : run.chosen_names) result += name + '\0';
  }
  result += '\0';
  // The second NUL after a single path is optional: "C:\docs\a.txt" needs 14 bytes, not 15. The
  // copy below is therefore limited to the buffer's size.
  const std::size_t needed = run.chosen_names.size() == 1 ? result.size() - 1 : result.size();
  if (needed > ofn->nMaxFile) {
    // The needed size takes two bytes, so a smaller buffer is left untouched; a size above 0xFFFF
    // is stored as 0xFFFF.
    if (ofn->nMaxFile >= 2) {
      const WORD size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &size, sizeof size);
    }
    SetCommDlgError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, result.data(), std::min<std::size_t>(result.size(), ofn->nMaxFile));
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  // Back to counting from 1; without filters the caller's value stays.
  ofn->nFilterIndex = run.filters.empty() ? ofn->nFilterIndex : static_cast<DWORD>(run.filter + 1);
  if (run.read_only) ofn->Flags |= OFN_READONLY;
  else ofn->Flags &= ~OFN_READONLY;
  // Filled for a single name only, and cut to fit with its NUL: a buffer of 4 gets "a.t" from
  // a.txt.
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0 && run.chosen_names.size() == 1) {
    const std::string& title = run.chosen_names[0];
    const std::size_t length = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), length);
    ofn->lpstrFileTitle[length] = '\0';
  }
  // Done last, so a cancelled dialog or a buffer that is too small leaves the current directory
  // alone.
  if ((ofn->Flags & OFN_NOCHANGEDIR) == 0) SetCurrentDirectory(run.chosen_folder.c_str());
  return TRUE;
}

}  // namespace platform::dialogs

namespace win {

// The save argument changes the dialog's kind and its wording, and lets OFN_OVERWRITEPROMPT take
// effect.
BOOL GetOpenFileNameA(OPENFILENAMEA* open) { return platform::dialogs::RunFileDialog(open, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* save) { return platform::dialogs::RunFileDialog(save, true); }

}  // namespace win
