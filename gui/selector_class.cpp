/*
 * Runs the system's file, colour, font, print and folder dialogs for a script object. CallMember
 * sends each member id to a dialog or to a reader of stored state; a chosen folder is answered at
 * once, while the other outcomes are kept in the object, and their readers give a plain default
 * until a dialog of their kind has been confirmed. Arguments may start with an owner window, which
 * OwnerOfArguments takes off first. Every dialog runs inside a ModalLoopScope. Colours are stored
 * in the system's byte order and swapped on the way in and out.
 */
#include "gui/selector_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/members/selector_members.h"
#include "engine/services/interpreter_thread_record.h"
#include "gui/child_window.h"
#include "gui/fonts/font_class.h"
#include "gui/fonts/font_container.h"
#include "platform/base/string_resources.h"
#include "platform/dialogs/color_dialog.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/folder_browser.h"
#include "platform/dialogs/font_dialog.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/system/clipboard_blocks.h"
#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "platform/system/module.h"
#include "platform/window/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"

namespace {

constexpr win::DWORD kDefaultFileFlags = 0x00080020;  // OFN_EXPLORER | OFN_ENABLEHOOK
constexpr win::DWORD kHookFlag = 0x00000020;          // left out: no hook procedure is given

CIBaseClassImpl* MakeSelector(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISelector(interpreter, descriptor);
}

template <std::int32_t Value>
void SelectorConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Ids 20 to 37 in order.
const StaticMemberFunction kStatics[] = {
    &SelectorConstant<512>,     &SelectorConstant<8192>,     &SelectorConstant<4096>, &SelectorConstant<4>,
    &SelectorConstant<8>,       &SelectorConstant<0x100000>, &SelectorConstant<0x20000>, &SelectorConstant<2>,
    &SelectorConstant<2048>,    &SelectorConstant<0>,        &SelectorConstant<0x80000>, &SelectorConstant<0x100000>,
    &SelectorConstant<8>,       &SelectorConstant<4>,        &SelectorConstant<128>,  &SelectorConstant<2>,
    &SelectorConstant<32>,      &SelectorConstant<1>,
};
// The ids follow from the position in the table, 20 to 37 being 18 entries, so a constant added or
// dropped in the middle shifts those after it.
static_assert(std::size(kStatics) == 18);

// Script colours are 0xRRGGBB, COLORREFs 0x00BBGGRR.
std::uint32_t SwapRedBlue(std::uint32_t colour) {
  // Its own inverse for 24-bit colours, so one function serves both directions: 0x112233 becomes
  // 0x332211 and back. The top byte is dropped.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

const char* Resource(win::UINT id, const char* fallback) {
  const char* text = win::FindStringResource(id);
  return text ? text : fallback;
}

// The cast holds because the enumeration passes an ENUMLOGFONTEX, whose first member is the
// LOGFONT pointed to. Returning 1 asks for the next font; 0 would end the list.
int CollectFace(const win::LOGFONTA* font, const win::TEXTMETRICA*, win::DWORD, win::LPARAM data) {
  const auto* full = reinterpret_cast<const win::ENUMLOGFONTEXA*>(font);
  reinterpret_cast<std::vector<std::string>*>(data)->push_back(full->elfLogFont.lfFaceName);
  return 1;
}

std::vector<std::string> FontFaces() {
  std::vector<std::string> faces;
  win::LOGFONTA all{};
  all.lfCharSet = win::ANSI_CHARSET;
  win::HDC screen = win::GetDC(nullptr);
  win::EnumFontFamiliesExA(screen, &all, &CollectFace, reinterpret_cast<win::LPARAM>(&faces), 0);
  win::ReleaseDC(nullptr, screen);
  return faces;
}

}  // namespace

// A font container that holds the Selector's Font; the font layer replaces the font of a container
// whose Font is deleted (and forgets it while the run ends), which here means it is no longer held.
class SelectorFont final : public CIFontContainer {
 public:
  explicit SelectorFont(CInterpretor& interpreter) : CIFontContainer(interpreter) {}
  // Null unless the container holds the font the Selector put there; a default font standing in
  // for it does not count.
  CIFont* Held() const { return m_held ? GetFont() : nullptr; }
  void Hold(CIFont* font) {
    // Calls the base class by name, as the override below would clear m_held. The flag is set only
    // if the container really took the font.
    CIFontContainer::SetFont(font);
    m_held = GetFont() == font;
  }
  void Drop(CIFont* replacement) {
    m_held = false;
    CIFontContainer::SetFont(replacement);
  }
  void SetFont(CIFont* font) override {
    m_held = false;
    CIFontContainer::SetFont(font);
  }

 private:
  bool m_held = false;
};

CISelector::CISelector(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

CISelector::~CISelector() = default;

void CISelector::Construct() { Create(); }

void CISelector::Destroy() {
  if (m_printerDC != nullptr) win::DeleteDC(m_printerDC);
  m_printerDC = nullptr;
  m_fontObject.reset();
  DestroyPlainObject();
}

bool CISelector::OnObjectDeleted(CIBaseClassImpl*) { return false; }

// Answers what DeleteDC answered, or 0 when there was no printer context. Clearing m_printFlag
// makes the page and copy members answer 0 again.
std::int32_t CISelector::ReleasePrinterDC() {
  std::int32_t answer = 0;
  if (m_printerDC != nullptr) answer = win::DeleteDC(m_printerDC);
  m_printerDC = nullptr;
  m_printFlag = 0;
  return answer;
}

// Tries the main window recorded for the script thread, then the current window if its handle
// still names a live one. Null means a dialog without an owner.
win::HWND CISelector::MainWindow() {
  if (InterpreterThreadRecord* record = m_run.GetThreadRecord()) {
    ProcessLockGuard lock;
    if (record->scriptMainWindow != nullptr) return static_cast<win::HWND>(record->scriptMainWindow);
  }
  if (auto* window = dynamic_cast<CIChildWindow*>(m_run.GetCurrentWindow())) {
    win::HWND handle = window->GetWindowHandle();
    if (handle != nullptr && win::IsWindow(handle)) return handle;
  }
  return nullptr;
}

// Sets next to the index of the first argument after the owner. A null object or a Window counts
// as the owner argument; null falls back to the main window, while a Window whose handle is gone
// gives no owner at all.
win::HWND CISelector::OwnerOfArguments(std::int32_t* next, bool fileDialog) {
  *next = 0;
  if (m_run.GetArgumentCount() > 0) {
    const CValue* first = m_run.GetArgument(0);
    if (first->GetKind() == ValueKind::Object && (first->GetObject() == nullptr || first->IsObjectOfClass(kClassWindow))) {
      *next = 1;
      auto* window = dynamic_cast<CIChildWindow*>(first->GetObject());
      if (window == nullptr) return MainWindow();
      win::HWND handle = window->GetWindowHandle();
      return handle != nullptr && win::IsWindow(handle) ? handle : nullptr;
    }
    // In file dialogs an omitted first argument still takes the owner's place, so the title is
    // read from index 1. In the others it belongs to the dialog's own arguments and next stays 0.
    if (fileDialog && m_run.IsArgumentMissing(0)) *next = 1;
  }
  return MainWindow();
}

// ---- files

std::int32_t CISelector::RunFileDialog(bool save) {
  std::int32_t k = 0;
  win::HWND owner = OwnerOfArguments(&k, true);
  const auto text = [this](std::int32_t i) -> std::string {
    if (m_run.IsArgumentMissing(i)) return {};
    return m_run.GetStringArgument(i);
  };
  const std::string title = text(k);
  std::string filter = text(k + 1);
  if (filter.empty()) filter = std::string(Resource(43471, "All Files")) + "|*.*||";
  const std::int32_t filterIndex = m_run.IsArgumentMissing(k + 2) ? 0 : m_run.GetIntArgument(k + 2);
  const std::string initialName = text(k + 3);
  const std::string initialFolder = text(k + 4);
  const std::string extension = text(k + 5);
  win::DWORD flags = kDefaultFileFlags;
  // All arguments from k + 6 on are flags, added to the defaults; the hook flag is removed
  // afterwards, so a script cannot bring it back.
  for (std::int32_t i = k + 6; i < m_run.GetArgumentCount(); ++i)
    if (!m_run.IsArgumentMissing(i)) flags |= static_cast<win::DWORD>(m_run.GetIntArgument(i));
  flags &= ~kHookFlag;

  std::memset(m_file, 0, sizeof m_file);
  // Copies at most one byte less than the buffer, so the zeroed last byte ends the name.
  std::memcpy(m_file, initialName.data(), std::min(initialName.size(), kFileBufferSize - 1));
  // The dialog wants strings separated by zero bytes and closed by an empty one. Text|*.txt plus
  // these two bars becomes Text, 0, *.txt, 0, 0.
  filter += "||";
  std::replace(filter.begin(), filter.end(), '|', '\0');

  win::OPENFILENAMEA ofn{};
  ofn.lStructSize = win::kOpenFileNameSize32;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<win::DWORD>(filterIndex);
  ofn.lpstrFile = m_file;
  ofn.nMaxFile = kFileBufferSize;
  ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = flags;
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  std::memcpy(m_savedFile, m_file, sizeof m_file);
  win::BOOL confirmed = win::FALSE;
  {
    ModalLoopScope modal(m_run);
    confirmed = save ? win::GetSaveFileNameA(&ofn) : win::GetOpenFileNameA(&ofn);
  }
  if (confirmed) {
    m_fileFlag = 1;
    return 1;
  }
  std::memset(m_file, 0, sizeof m_file);
  // Undoes whatever the dialog wrote: the buffer returns to the initial name it held before the
  // call.
  std::memcpy(m_file, m_savedFile, sizeof m_file);
  return 0;
}

// After a multiple selection the buffer holds the folder, a zero byte, then the names, each closed
// by a zero byte; a single selection is one full path. So a character right after the first zero
// byte means several files.
bool CISelector::ManyFiles() const {
  if (m_fileFlag != 1) return false;
  const std::size_t first = ::strnlen(m_file, kFileBufferSize);
  return first + 1 < kFileBufferSize && m_file[first + 1] != '\0';
}

std::string CISelector::FolderAndFirst() const {
  const std::size_t first = ::strnlen(m_file, kFileBufferSize);
  std::string folder(m_file, first);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  const char* name = m_file + first + 1;
  return folder + std::string(name, ::strnlen(name, kFileBufferSize - first - 1));
}

// The type of the answer depends on the state: the number 1 before a dialog has been confirmed, a
// string for one file, an array of full paths for several.
void CISelector::AnswerFiles() {
  CValue* result = m_run.ResultCell();
  if (m_fileFlag != 1) {
    result->SetInt(1);
    return;
  }
  if (!ManyFiles()) {
    result->SetString(std::string(m_file, ::strnlen(m_file, kFileBufferSize)).c_str());
    return;
  }
  const std::size_t first = ::strnlen(m_file, kFileBufferSize);
  std::string folder(m_file, first);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  std::vector<std::string> paths;
  for (std::size_t at = first + 1; at < kFileBufferSize && m_file[at] != '\0';) {
    const std::size_t length = ::strnlen(m_file + at, kFileBufferSize - at);
    paths.push_back(folder + std::string(m_file + at, length));
    at += length + 1;
  }
  result->MakeArray();
  for (std::size_t i = 0; i < paths.size(); ++i) result->SetArrayString(static_cast<std::int32_t>(i), paths[i].c_str());
  // An empty string closes the array, so two files give three elements.
  result->SetArrayString(static_cast<std::int32_t>(paths.size()), "");
}

// ---- fonts

void CISelector::ForgetFont() {
  // Swaps in the default font, so that Held answers null and AnswerSelectedFont builds a fresh
  // object from m_chosenFont.
  if (m_fontObject != nullptr && m_fontObject->Held() != nullptr) m_fontObject->Drop(GetDefaultScriptFont(m_run));
}

void CISelector::ChooseFont() {
  std::int32_t k = 0;
  win::HWND owner = OwnerOfArguments(&k, false);
  win::LOGFONTA font{};
  std::uint32_t colour = 0;
  const CValue* atK = k < m_run.GetArgumentCount() ? m_run.GetArgument(k) : nullptr;
  // There are two argument forms: a Font object and a colour, or the separate values face, weight,
  // height, italic, underline, strikeout and colour.
  if (atK != nullptr && atK->IsObjectOfClass(kClassFont)) {
    font = static_cast<CIFont*>(atK->GetObject())->GetLogFont();
    colour = m_run.IsArgumentMissing(k + 1) ? 0 : static_cast<std::uint32_t>(m_run.GetIntArgument(k + 1));
  } else {
    const std::string face = m_run.IsArgumentMissing(k) ? std::string() : std::string(m_run.GetStringArgument(k));
    std::strncpy(font.lfFaceName, face.empty() ? "Arial" : face.c_str(), win::LF_FACESIZE - 1);
    const auto number = [this](std::int32_t i, std::int32_t fallback) {
      return m_run.IsArgumentMissing(i) ? fallback : m_run.GetIntArgument(i);
    };
    font.lfWeight = number(k + 1, 400) & 0x7FFFFFFF;
    // A negative height asks for the character height without internal leading, so 16 is passed as
    // -16.
    font.lfHeight = -number(k + 2, 16);
    font.lfItalic = static_cast<win::BYTE>(number(k + 3, 0));
    font.lfUnderline = static_cast<win::BYTE>(number(k + 4, 0));
    font.lfStrikeOut = static_cast<win::BYTE>(number(k + 5, 0));
    colour = static_cast<std::uint32_t>(number(k + 6, 0));
    font.lfCharSet = 0;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 0x22;
  }
  win::CHOOSEFONTA cf{};
  cf.lStructSize = win::kChooseFontSize32;
  cf.hwndOwner = owner;
  cf.lpLogFont = &font;
  cf.Flags = win::CF_SCREENFONTS | win::CF_INITTOLOGFONTSTRUCT | win::CF_EFFECTS;
  cf.rgbColors = SwapRedBlue(colour);
  win::BOOL confirmed = win::FALSE;
  {
    ModalLoopScope modal(m_run);
    confirmed = win::ChooseFontA(&cf);
  }
  if (confirmed) {
    m_fontColour = cf.rgbColors;
    m_chosenFont = font;
    // Without this the next GetSelectedFont would hand out the Font built from the earlier choice.
    ForgetFont();
    m_fontFlag = 1;
  }
  m_run.ResultCell()->SetInt(confirmed ? 1 : 0);
}

// Before a confirmed choice the answer is the default font. Afterwards one Font is made on first
// demand and given out again until it is deleted or another font is chosen. If no font can be made
// or held, the answer is 0.
void CISelector::AnswerSelectedFont() {
  CValue* result = m_run.ResultCell();
  if (m_fontFlag == 1) {
    if (m_fontObject == nullptr) m_fontObject.reset(new (std::nothrow) SelectorFont(m_run));
    if (m_fontObject != nullptr && m_fontObject->Held() == nullptr) {
      CIFont* font = NewFontObject(m_run);
      if (font == nullptr) {
        result->SetInt(0);
        return;
      }
      font->SetLogFont(m_chosenFont);
      m_fontObject->Hold(font);
    }
    if (m_fontObject == nullptr || m_fontObject->Held() == nullptr) {
      result->SetInt(0);
      return;
    }
    result->SetObject(m_fontObject->Held());
    return;
  }
  CIFont* font = GetDefaultScriptFont(m_run);
  if (font == nullptr) {
    result->SetInt(0);
    return;
  }
  font->AddReference();
  result->SetObject(font);
}

// ---- printing

std::int32_t CISelector::RunPrintDialog(bool setup) {
  std::int32_t k = 0;
  win::HWND owner = OwnerOfArguments(&k, false);
  const auto number = [this](std::int32_t i) -> std::optional<std::int32_t> {
    if (m_run.IsArgumentMissing(i)) return std::nullopt;
    // The dialog's page and copy fields are 16 bits wide, so larger numbers are cut down here,
    // before the limits are applied: 65537 becomes 1.
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(m_run.GetIntArgument(i)));
  };
  // The limits are at least 1 and the maximum is never below the minimum. With first 0, last 20,
  // minimum 1 and maximum 10 the dialog opens on pages 1 to 10. A missing last page equals the
  // first.
  const std::int32_t minimum = std::max<std::int32_t>(1, number(k + 2).value_or(1));
  const std::int32_t maximum = std::max(minimum, std::max<std::int32_t>(1, number(k + 3).value_or(1)));
  std::int32_t first = number(k).value_or(1);
  if (first < minimum) first = minimum;
  std::int32_t last = number(k + 1).value_or(first);
  if (last > maximum) last = maximum;
  const std::int32_t copies = number(k + 4).value_or(1);
  win::DWORD flags = 0;
  for (std::int32_t i = k + 5; i < m_run.GetArgumentCount(); ++i)
    if (!m_run.IsArgumentMissing(i)) flags |= static_cast<win::DWORD>(m_run.GetIntArgument(i));

  win::PRINTDLGA pd{};
  pd.lStructSize = win::kPrintDlgSize32;
  pd.hwndOwner = owner;
  pd.nFromPage = static_cast<win::WORD>(first);
  pd.nToPage = static_cast<win::WORD>(last);
  pd.nMinPage = static_cast<win::WORD>(minimum);
  pd.nMaxPage = static_cast<win::WORD>(maximum);
  pd.nCopies = static_cast<win::WORD>(copies);
  if (setup) {
    pd.Flags = flags | win::PD_PRINTSETUP;
  } else {
    // The old printer context goes before the dialog opens, so cancelling also leaves none. A
    // setup dialog keeps it.
    if (m_printerDC != nullptr) win::DeleteDC(m_printerDC);
    m_printerDC = nullptr;
    pd.Flags = flags | win::PD_RETURNDC;
  }
  win::BOOL confirmed = win::FALSE;
  {
    ModalLoopScope modal(m_run);
    confirmed = win::PrintDlgA(&pd);
  }
  if (confirmed && !setup) {
    m_printFlag = 1;
    m_printerDC = pd.hDC;
    // PD_PAGENUMS is set when the user chose a page range; otherwise the whole span from minimum
    // to maximum is stored.
    const bool pages = (pd.Flags & win::PD_PAGENUMS) != 0;
    m_fromPage = pages ? pd.nFromPage : pd.nMinPage;
    m_toPage = pages ? pd.nToPage : pd.nMaxPage;
    m_copies = pd.nCopies;
    std::memset(m_outputName, 0, sizeof m_outputName);
    m_printToFile = 0;
    if ((pd.Flags & win::PD_PRINTTOFILE) != 0 && pd.hDevNames != nullptr) {
      m_printToFile = 1;
      if (const char* names = static_cast<const char*>(win::GlobalLock(pd.hDevNames))) {
        win::DEVNAMES head{};
        std::memcpy(&head, names, sizeof head);
        const std::size_t size = win::GlobalSize(pd.hDevNames);
        // The offset counts characters from the start of the block, which are single bytes here.
        // Checking it against the block size and limiting the copy to what remains keeps the read
        // inside the block.
        if (head.wOutputOffset < size)
          std::strncpy(m_outputName, names + head.wOutputOffset,
                       std::min<std::size_t>(sizeof m_outputName - 1, size - head.wOutputOffset));
        win::GlobalUnlock(pd.hDevNames);
      }
    }
  } else if (confirmed && pd.hDC != nullptr) {
    // Setup asks for no context itself, but the script's flags may; it is not kept, so it is
    // deleted here.
    win::DeleteDC(pd.hDC);
  }
  // The dialog allocates these blocks and leaves them to the caller, so they are freed after the
  // last read, whether or not it was confirmed.
  if (pd.hDevMode != nullptr) win::GlobalFree(pd.hDevMode);
  if (pd.hDevNames != nullptr) win::GlobalFree(pd.hDevNames);
  return confirmed ? 1 : 0;
}

// ---- the folder browser

void FolderBrowser::Open(const char* startFolder, win::HWND owner) {
  std::memset(m_path, 0, sizeof m_path);
  if (startFolder != nullptr) std::strncpy(m_path, startFolder, 260);
  for (std::size_t n = std::strlen(m_path); n > 0 && m_path[n - 1] == '\\'; --n) m_path[n - 1] = '\0';
  m_owner = owner;
  // Remembers whether COM was started, since only a successful CoInitialize may be balanced by
  // CoUninitialize in Close.
  m_open = win::CoInitialize(nullptr) >= 0;
}

int FolderBrowser::Callback(win::HWND dialog, win::UINT message, win::LPARAM item, win::LPARAM data) {
  auto* browser = reinterpret_cast<FolderBrowser*>(data);
  if (message == win::BFFM_INITIALIZED) {
    // Changing to the start folder doubles as a test that it can be used, and makes it the
    // process's current directory. If that fails, OK is disabled until a folder with a path is
    // selected.
    if (browser->m_path[0] != '\0' && win::SetCurrentDirectory(browser->m_path)) {
      win::SendMessage(dialog, win::BFFM_SETSELECTIONA, 1, reinterpret_cast<win::LPARAM>(browser->m_path));
      win::SendMessage(dialog, win::BFFM_ENABLEOK, 0, 1);
    } else {
      win::SendMessage(dialog, win::BFFM_ENABLEOK, 0, 0);
    }
  } else if (message == win::BFFM_SELCHANGED) {
    char path[win::MAX_PATH] = {};
    // Virtual folders have no file system path, so OK is disabled for them.
    const bool has = win::SHGetPathFromIDListA(reinterpret_cast<const win::ITEMIDLIST*>(item), path) && path[0] != '\0';
    win::SendMessage(dialog, win::BFFM_ENABLEOK, 0, has ? 1 : 0);
  }
  return 0;
}

// Answers 1 when a folder with a path was chosen, 2 for cancel or failure. Only after 1 does
// m_path hold the chosen path, because the dialog also writes the display name there.
std::int32_t FolderBrowser::Run(const char* title) {
  std::string shown = title ? title : "";
  if (shown.size() > 300) shown.resize(300);
  win::IMalloc* allocator = nullptr;
  if (win::SHGetMalloc(&allocator) != win::S_OK || allocator == nullptr) return 2;
  win::BROWSEINFOA info{};
  info.hwndOwner = m_owner;
  info.pszDisplayName = m_path;
  info.lpszTitle = shown.c_str();
  info.ulFlags = win::BIF_NEWDIALOGSTYLE;
  info.lpfn = &FolderBrowser::Callback;
  info.lParam = reinterpret_cast<win::LPARAM>(this);
  win::ITEMIDLIST* item = win::SHBrowseForFolderA(&info);
  std::int32_t answer = 2;
  if (item != nullptr) {
    if (win::SHGetPathFromIDListA(item, m_path)) answer = 1;
    // The shell allocated the item, so it is freed through the shell's allocator before that is
    // released.
    allocator->Free(item);
  }
  allocator->Release();
  return answer;
}

void FolderBrowser::Close() {
  if (m_open) win::CoUninitialize();
  m_open = false;
}

void CISelector::ChooseDirectory() {
  std::string start;
  if (!m_run.IsArgumentMissing(0)) {
    start = m_run.GetStringArgument(0);
  } else {
    char current[win::MAX_PATH + 1] = {};
    // When the buffer is too small the call answers the size needed, which the comparison below
    // rejects; the start folder then stays empty.
    const win::DWORD length = win::GetCurrentDirectory(sizeof current, current);
    if (length > 0 && length < sizeof current) start.assign(current, length);
  }
  const std::string title = m_run.IsArgumentMissing(1) ? std::string(Resource(43470, "Choose directory"))
                                                       : std::string(m_run.GetStringArgument(1));
  FolderBrowser browser;
  browser.Open(start.c_str(), MainWindow());
  std::int32_t outcome = 2;
  {
    ModalLoopScope modal(m_run);
    outcome = browser.Run(title.c_str());
  }
  browser.Close();
  m_run.ResultCell()->SetString(outcome == 1 ? browser.Path() : "");
}

// ---- members

void CISelector::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<SelectorMember>(member_id)) {
    case SelectorMember::ChooseColorDialog: {
      std::int32_t k = 0;
      win::CHOOSECOLORA cc{};
      cc.lStructSize = win::kChooseColorSize32;
      cc.hwndOwner = OwnerOfArguments(&k, false);
      cc.rgbResult = SwapRedBlue(m_run.IsArgumentMissing(k) ? 0u : static_cast<std::uint32_t>(m_run.GetIntArgument(k)));
      // The custom colours live in the object, so changes made in one dialog show up in the next.
      cc.lpCustColors = m_customColours;
      cc.Flags = win::CC_RGBINIT;
      win::BOOL confirmed = win::FALSE;
      {
        ModalLoopScope modal(m_run);
        confirmed = win::ChooseColorA(&cc);
      }
      if (confirmed) {
        m_chosenColour = cc.rgbResult;
        m_colourFlag = 1;
      }
      result->SetInt(confirmed ? 1 : 0);
      return;
    }
    case SelectorMember::GetChosenColor:
      // An answer of 0 stands for both black and no choice yet.
      result->SetInt(m_colourFlag ? static_cast<std::int32_t>(SwapRedBlue(m_chosenColour)) : 0);
      return;
    case SelectorMember::SaveFileDialog:
      result->SetInt(RunFileDialog(true));
      return;
    case SelectorMember::OpenFileDialog:
      result->SetInt(RunFileDialog(false));
      return;
    case SelectorMember::ChooseFontDialog:
      ChooseFont();
      return;
    case SelectorMember::PrintDialog:
      result->SetInt(RunPrintDialog(false));
      return;
    case SelectorMember::PrintSetupDialog:
      result->SetInt(RunPrintDialog(true));
      return;
    case SelectorMember::GetOneFile:
      if (m_fileFlag == 0 || m_file[0] == '\0') {
        result->SetString("");
      } else if (ManyFiles()) {
        result->SetString(FolderAndFirst().c_str());
      } else {
        result->SetString(std::string(m_file, ::strnlen(m_file, kFileBufferSize)).c_str());
      }
      return;
    case SelectorMember::GetFiles:
      AnswerFiles();
      return;
    case SelectorMember::HasManyFiles:
      result->SetInt(ManyFiles() ? 1 : 0);
      return;
    case SelectorMember::GetSelectedFont:
      AnswerSelectedFont();
      return;
    case SelectorMember::GetSelectedFontColor:
      result->SetInt(m_fontFlag ? static_cast<std::int32_t>(SwapRedBlue(m_fontColour)) : 0);
      return;
    case SelectorMember::GetFromPage:
      result->SetInt(m_printFlag ? m_fromPage : 0);
      return;
    case SelectorMember::GetToPage:
      result->SetInt(m_printFlag ? m_toPage : 0);
      return;
    case SelectorMember::GetCopyCount:
      result->SetInt(m_printFlag ? m_copies : 0);
      return;
    case SelectorMember::GetFontList: {
      const std::vector<std::string> faces = FontFaces();
      // Unlike the array of GetFiles, this one has no closing empty string.
      result->MakeArray();
      for (std::size_t i = 0; i < faces.size(); ++i) result->SetArrayString(static_cast<std::int32_t>(i), faces[i].c_str());
      return;
    }
    case SelectorMember::GetNFonts:
      result->SetInt(static_cast<std::int32_t>(FontFaces().size()));
      return;
    case SelectorMember::ChooseDirectory:
      ChooseDirectory();
      return;
    default:
      return;
  }
}

void RegisterSelectorClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSelector;
  entry.firstStaticId = kSelectorFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSelector, entry);
}
