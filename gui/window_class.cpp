// CIWindow: construction, frame creation, the modal stack, Tab navigation, the Window's own
// members and its end. The window procedure is in window_procedure.cpp.
#include "gui/window_class.h"
#include "gui/scroll_bar_class.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <iterator>
#include <new>
#include <utility>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_error.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/result_code.h"
#include "engine/services/app_container.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/services/neighbour_services.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "player/imagefiles/surface_loading.h"
#include "graphics/surface_class.h"
#include "gui/fonts/font_class.h"
#include "system/keyboard_class.h"
#include "platform/window/window_text.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/file_drop.h"
#include "platform/window/non_client_input.h"
#include "platform/window/window_region.h"
#include "platform/window/window_messages.h"
#include "gui/window_constants.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/regions.h"
#include "platform/window/window_messages.h"
#include "platform/system/os_version.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_position.h"
#include "platform/window/device_context.h"
#include "platform/window/menu.h"
#include "gui/menu_class.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace {

constexpr std::uint32_t kTypeTable[] = {0x4,   0x8,   0x10,   0x20,   0x40,   0x80,   0x100,      0x200,
                                        0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0xFFFFFFFFu};
// Tag handed to AddAttributeGroup with the table above. The frame type bits end up in
// m_optionWord, which CreateFrame reads.
constexpr std::uint32_t kTypeTag = 0xAAD00000u;
constexpr win::DWORD kCaption = 0x00C00000, kPopup = 0x80000000u, kClipChildren = 0x02000000;
constexpr win::DWORD kSysMenu = 0x00080000, kThickFrame = 0x00040000, kMinimizeBox = 0x00020000;
constexpr win::DWORD kMaximizeBox = 0x00010000, kMinimize = 0x20000000, kMaximize = 0x01000000;
constexpr win::DWORD kChildClip = 0x44000000;
constexpr win::DWORD kClipSiblings = 0x04000000;

// Handles of the windows made modal, newest in front: member 115 inserts at the beginning and
// EndModal takes the handle out wherever it stands. The vector is shared by the whole process.
std::vector<win::HWND> g_modalStack;

CIBaseClassImpl* MakeWindow(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIWindow(interpreter, descriptor);
}

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

// Each value gets its own instantiation, so a constant can stand in the table as a plain function
// pointer. Values such as 0xABCD0020 do not fit a positive 32-bit integer and reach the script as
// negative numbers with the same bits.
template <std::uint32_t Value>
void WindowConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 148 to 205 in order.
const StaticMemberFunction kStatics[] = {
    &WindowConstant<0>,          &WindowConstant<2>,          &WindowConstant<3>,          &WindowConstant<4>,
    &WindowConstant<5>,          &WindowConstant<1>,          &WindowConstant<0xABCD0020>, &WindowConstant<0xABCD0010>,
    &WindowConstant<0xABCD0040>, &WindowConstant<0x20504D42>, &WindowConstant<0x4745504A>, &WindowConstant<0x20474E50>,
    &WindowConstant<0xFF0000>,   &WindowConstant<0xFF00>,     &WindowConstant<0xFF>,       &WindowConstant<0xFFFFFF>,
    &WindowConstant<0>,          &WindowConstant<0xC0C0C0>,   &WindowConstant<0x808080>,   &WindowConstant<9>,
    &WindowConstant<0xDEB20000>, &WindowConstant<0xDEB00001>, &WindowConstant<0xDEB10002>, &WindowConstant<0xDEB00003>,
    &WindowConstant<0xDEB00004>, &WindowConstant<0xDEB20005>, &WindowConstant<0xDEB00006>, &WindowConstant<1>,
    &WindowConstant<2>,          &WindowConstant<4>,          &WindowConstant<0>,          &WindowConstant<1>,
    &WindowConstant<2>,          &WindowConstant<3>,          &WindowConstant<4>,          &WindowConstant<5>,
    &WindowConstant<6>,          &WindowConstant<7>,          &WindowConstant<8>,          &WindowConstant<9>,
    &WindowConstant<10>,         &WindowConstant<0xAAD20007>, &WindowConstant<0xAAD20008>, &WindowConstant<0xAAD20000>,
    &WindowConstant<0xAAD20001>, &WindowConstant<0xAAD20006>, &WindowConstant<0xAAD20002>, &WindowConstant<0xAAD20003>,
    &WindowConstant<0xAAD20004>, &WindowConstant<0xAAD20005>, &WindowConstant<0xAAD20009>, &WindowConstant<0xAAD2000A>,
    &WindowConstant<0xAAD2000B>, &WindowConstant<0xAAD2000C>, &WindowConstant<0xAAD2000D>, &WindowConstant<0x89AF0001>,
    &WindowConstant<0x89AF0002>, &WindowConstant<0x89AF0003>,
};
// Ids follow from the position in the table, and 148 to 205 makes 58 of them. An entry added or
// lost in the middle would shift the id of those after it; this catches a change in the count, not
// a swapped order.
static_assert(std::size(kStatics) == 58);

CISurface* SurfaceOfWindow(CIBaseClassImpl* object) {
  auto* window = dynamic_cast<CIWindow*>(object);
  return window != nullptr ? window->GetSurface() : nullptr;
}

win::HWND HandleOfWindow(CIBaseClassImpl* object) {
  auto* window = dynamic_cast<CIWindow*>(object);
  return window != nullptr ? window->GetWindowHandle() : nullptr;
}

// The decoded image of an image-bank element, loaded while the object lives.
class BankImage {
 public:
  // m_bank stays set only if LoadElement succeeded, because the destructor takes a set m_bank as a
  // load to undo. An element that loads but has no valid image keeps m_bank and merely leaves
  // Pixels null.
  explicit BankImage(CElement* element) {
    if (element == nullptr || element->GetBank() == nullptr || element->GetBank()->GetType() != BANK_TYPE_IMAGE) return;
    m_bank = element->GetBank();
    m_index = element->GetIndex();
    if (!m_bank->LoadElement(m_index, 0)) {
      m_bank = nullptr;
      return;
    }
    auto image = GetSurfaceClassServices().elementImage;
    m_pixels = image != nullptr ? image(element) : nullptr;
    if (m_pixels != nullptr && !m_pixels->IsValid()) m_pixels = nullptr;
  }
  ~BankImage() {
    if (m_bank != nullptr) m_bank->UnloadElement(m_index);
  }
  BankImage(const BankImage&) = delete;
  BankImage& operator=(const BankImage&) = delete;
  // Null when the element is no image or does not load.
  cSurfaceHandle* Pixels() const { return m_pixels; }

 private:
  CBank* m_bank = nullptr;
  std::int32_t m_index = -1;
  cSurfaceHandle* m_pixels = nullptr;
};

// Every object on a window's "iobj" property is a window class object.
CIBaseClassImpl* KeyTargetOf(win::HWND window) { return dynamic_cast<CIChildWindow*>(GetWindowObject(window)); }

// Moves the focus for the Tab key and returns 1 when the key is used up. A Window goes to its
// first or last tab stop; a control asks its parent for the neighbour. A control that wants Tab
// for itself, or has no parent, gives 0. For a control the result is 1 even if no other tab stop
// was found.
std::int32_t TabFrom(CIBaseClassImpl* object, bool backwards) {
  if (auto* window = dynamic_cast<CIWindow*>(object)) {
    return backwards ? window->FocusLastTabStop() : window->FocusFirstTabStop();
  }
  auto* control = dynamic_cast<CIChildWindow*>(object);
  if (control == nullptr || control->ConsumesTab() != 0 || control->GetParentWindow() == nullptr) return 0;
  if (backwards) {
    control->GetParentWindow()->FocusPreviousTabStop(control);
  } else {
    control->GetParentWindow()->FocusNextTabStop(control);
  }
  return 1;
}

const BlockRecord* KeyHandlerOf(CIBaseClassImpl* object, bool down) {
  auto* control = dynamic_cast<CIChildWindow*>(object);
  if (control == nullptr) return nullptr;
  return down ? control->GetOnKeyDown() : control->GetOnKeyUp();
}

// The run's application is active while the active window is its current Window's, or another
// window of the same process.
std::int32_t ApplicationIsActive(CInterpretor& interpreter) {
  const win::HWND own = HandleOfWindow(interpreter.GetCurrentWindow());
  const win::HWND active = win::GetActiveWindow();
  // With no active window on this thread's side the answer is no, even if the run's own window
  // exists.
  if (own == nullptr || active == nullptr) return 0;
  if (own == active) return 1;
  win::DWORD ownProcess = 0, activeProcess = 0;
  win::GetWindowThreadProcessId(own, &ownProcess);
  win::GetWindowThreadProcessId(active, &activeProcess);
  return ownProcess == activeProcess ? 1 : 0;
}

void CreateHostedMainWindow(CInterpretor& interpreter, void* host) {
  auto* window = new (std::nothrow) CIWindow(interpreter, interpreter.GetClassDescriptor(kClassWindow));
  if (window == nullptr) return;
  // The saver may close before its main Window is made (input at once, or the host ending): the
  // run is being stopped then, and a Window that cannot be made in a window that went is no error.
  if (!win::IsWindow(static_cast<win::HWND>(host))) {
    // The object was never created as a frame, but it still goes through Destroy, which copes with
    // a null window handle and deletes the object.
    window->Destroy();
    return;
  }
  try {
    // Passes no colour, so CreateFrame takes the run's default. The depth of 0 is replaced there
    // by the depth of the screen.
    window->CreateFrame(0, MISSING_INT, static_cast<win::HWND>(host));
  } catch (const CIError&) {
    InterpreterThreadRecord* record = interpreter.GetThreadRecord();
    const bool stopping = record != nullptr && record->stopRequest.load() != 0;
    // The error goes on only when the host window still stands and no stop was asked for.
    // Otherwise the failure is part of the shutdown, and the half-made Window is removed quietly.
    if (win::IsWindow(static_cast<win::HWND>(host)) && !stopping) throw;
    window->Destroy();
  }
}

}  // namespace

const std::vector<win::HWND>& GetModalWindowStack() { return g_modalStack; }

// The virtual screen metrics exist from NT 5 and from the 4.x line above 4.0. The high bit of the
// version is clear on NT, the low byte is the major and the next byte the minor number, so a low
// word of 0x0105 reads as 5.1. Left and top can be negative when a monitor stands left of or above
// the primary one. Older systems get the size of the one screen.
void GetVirtualDesktopRect(win::RECT* rect) {
  const win::DWORD version = win::GetVersion();
  const bool nt = (version & 0x80000000u) == 0;
  const std::uint32_t major = version & 0xFF, minor = (version >> 8) & 0xFF;
  if ((nt && major >= 5) || (!nt && major >= 4 && minor > 0)) {
    rect->left = win::GetSystemMetrics(win::SM_XVIRTUALSCREEN);
    rect->top = win::GetSystemMetrics(win::SM_YVIRTUALSCREEN);
    rect->right = rect->left + win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN);
    rect->bottom = rect->top + win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN);
    return;
  }
  win::HDC dc = win::GetDC(nullptr);
  rect->left = 0;
  rect->top = 0;
  rect->right = win::GetDeviceCaps(dc, win::HORZRES) - 1;
  rect->bottom = win::GetDeviceCaps(dc, win::VERTRES) - 1;
  win::ReleaseDC(nullptr, dc);
}

CIWindow::CIWindow(CInterpretor& interpreter, const ClassDescriptor* descriptor) : CIChildWindow(interpreter, descriptor) {
  // STANDARD is the default type and stays set next to a type given by the script. CreateFrame
  // depends on this and clears it for the types that must not have it.
  m_optionWord = kTypeStandard;
  AddAttributeGroup(kTypeTable, kTypeTag);
}

CIWindow::~CIWindow() = default;

// Width of the frame on one side: 0 left, 1 right, 2 top, otherwise bottom. A hosted Window fills
// its host and has no frame of its own, so it reports 0.
std::int32_t CIWindow::GetFrameExtra(std::int32_t side) const {
  if (m_hostWindow != nullptr) return 0;
  switch (side) {
    case 0: return m_frameLeft;
    case 1: return m_frameRight;
    case 2: return m_frameTop;
    default: return m_frameBottom;
  }
}

void CIWindow::Construct() {
  // The loop below stops at the first null pointer, so the array has to start out zeroed and keep
  // a null after the last argument.
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(0x8000FFFFu, extras, 0, 100);
  std::int32_t colour = MISSING_INT, depth = MISSING_INT, numbers = 0;
  for (CValue** e = extras; *e != nullptr; ++e) {
    if ((*e)->GetKind() == ValueKind::Object) {
      // A menu that already belongs to a window is passed over. If several free ones are given,
      // the last one wins. It is not attached here but kept until CreateFrame has a window for it.
      if (auto* menu = dynamic_cast<CIMenu*>((*e)->GetObject()); menu != nullptr && !menu->IsAttached())
        m_menuToAttach = menu;
      continue;
    }
    if (!IsNumber(*e)) continue;
    // Numbers count by position among the extras: the first is the colour, the second the depth,
    // and a third is an error. Objects in between do not disturb the count.
    if (numbers == 0) colour = (*e)->GetInt();
    if (numbers == 1) depth = (*e)->GetInt();
    if (numbers == 2) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    ++numbers;
  }
  CreateFrame(depth, colour, nullptr);
}

// Measures the frame by growing a client area of 320 by 200 and taking the difference. If the
// grown rectangle is -8,-31,328,208, the left, right and bottom extras are 8 and the top is 31.
// The style must be final by now, apart from the caption that a title adds here, which is also why
// NOCAPTION has no effect on a Window with a title.
void CIWindow::ComputeFrameExtras(bool hasMenu) {
  const std::string text = m_text != nullptr ? m_text : "";
  if (!text.empty() || (m_style & 0x1)) m_style |= kCaption;
  win::RECT r{0, 0, 320, 200};
  win::AdjustWindowRectEx(&r, m_style, hasMenu ? 1 : 0, m_extendedStyle);
  m_frameLeft = -r.left;
  m_frameTop = -r.top;
  m_frameRight = r.right - 320;
  m_frameBottom = r.bottom - 200;
  // An absent position centres the client size on the screen: a width of 120 on a screen of 640
  // gives x = 260. The frame is not counted.
  if (m_x == MISSING_INT) m_x = (win::GetSystemMetrics(win::SM_CXSCREEN) - m_width) / 2;
  if (m_y == MISSING_INT) m_y = (win::GetSystemMetrics(win::SM_CYSCREEN) - m_height) / 2;
}

// Turns the parsed options into style bits, then creates the window, its surface and its
// background, and shows it. The order matters: frame extras need the final style, the surface
// needs the client size of the real window, and the first show needs the surface. With a host the
// Window becomes a child that fills it, and the type options are not used.
void CIWindow::CreateFrame(std::int32_t depth, std::int32_t colour, win::HWND host) {
  InterpreterThreadRecord* record = m_run.GetThreadRecord();
  const bool runHosted = record != nullptr && record->hostWindow != nullptr;
  // A hosted run has one main Window. A second one without a parent is refused before anything is
  // created for it.
  if (m_parent == nullptr && runHosted && record->scriptMainWindow != nullptr)
    m_run.RaiseError(ScriptError::WINDOW_NOT_CREATED);
  // A host gives position and size, so the script's values are replaced. An empty host client area
  // falls back to the screen size, since a surface of size 0 would be of no use. Clearing the
  // option word switches off the type tests further down, including the one for no surface.
  if (host != nullptr) {
    m_hostWindow = host;
    m_style |= win::WS_CHILD | kClipSiblings;
    m_x = 0;
    m_y = 0;
    win::RECT client{};
    win::GetClientRect(host, &client);
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    if (m_width == 0) m_width = win::GetSystemMetrics(win::SM_CXSCREEN);
    if (m_height == 0) m_height = win::GetSystemMetrics(win::SM_CYSCREEN);
    m_optionWord = 0;
  } else {
    // WS_BORDER is one of the two bits of kCaption. Taking the caption away for GAME or NOCAPTION
    // would also remove a border the script asked for, so it is noted here and put back
    // afterwards.
    const bool borderGiven = (m_style & win::WS_BORDER) != 0;
    std::uint32_t& o = m_optionWord;
    m_style |= kCaption;
    // The types are tested in order of precedence, and each can clear the weaker ones. GAME comes
    // first and drops DIALOG, TOOL, MESSAGEBOX and the default STANDARD, so none of the branches
    // below gives its system menu back.
    if (o & kTypeGame) {
      m_style &= ~kCaption;
      m_style |= kPopup | kClipChildren;
      o &= ~(kTypeDialog | kTypeTool | kTypeMessageBox | kTypeStandard);
    }
    if (o & kTypeDialog) {
      m_extendedStyle |= 0x10001;
      m_style |= 0x82880000u;
      if (o & kTypeResizable) m_style |= 0x70000;
      // The dialog colour applies only if the script gave none. It is swapped here because colour
      // is held in script order until it becomes a COLORREF further down.
      if (colour == MISSING_INT) colour = static_cast<std::int32_t>(SwapRedBlue(GetCachedSysColor(15)));
      o &= ~(kTypeMessageBox | kTypeStandard);
    }
    // TOOL does not clear STANDARD, so the standard branch still runs and adds the system menu bit
    // 0x80000 that 0x82800000 lacks.
    if (o & kTypeTool) {
      m_style |= 0x82800000u;
      m_extendedStyle |= win::WS_EX_TOOLWINDOW;
      if (o & kTypeResizable) m_style |= kThickFrame;
    }
    if (o & kTypeMessageBox) {
      m_style |= 0x82C80000u;
      o &= ~(kTypeDialog | kTypeStandard);
    }
    if (o & kTypeStandard) {
      m_style |= 0x82880000u;
      if (o & kTypeResizable) m_style |= 0x70000;
    }
    // The removals come after the type branches, which would otherwise set the same bits again.
    if (o & kTypeNoSysMenu) m_style &= ~kSysMenu;
    if (o & kTypeNoCaption) m_style &= ~kCaption;
    if (borderGiven) m_style |= win::WS_BORDER;
    if (o & kTypeMinimizeBox) m_style |= kMinimizeBox;
    if (o & kTypeMaximizeBox) m_style |= kMaximizeBox;
    if (o & kTypeMinimized) {
      // Asked for both, the Window is maximized. Clearing the bit also keeps the first show below
      // from choosing SW_MINIMIZE.
      if (o & kTypeMaximized) {
        o &= ~kTypeMinimized;
      } else {
        m_style |= kMinimize;
      }
    }
    if (o & kTypeMaximized) m_style |= kMaximize;
    if (o & kTypeResizable) m_style |= kThickFrame;
    // Popup and child styles exclude each other in the window manager, so a Window with a parent
    // loses the popup bit its type gave it.
    if (m_parent != nullptr) {
      m_style &= ~kPopup;
      m_style |= kChildClip;
    }
    ComputeFrameExtras(m_menuToAttach != nullptr);
  }
  const std::uint32_t createFlags = (m_optionWord & kTypeFakeChild) ? kCreateSetProperty : (kCreateKeepChild | kCreateSetProperty);
  // The pending menu is taken out of the member before the window is created, so it is used once
  // and no stale pointer stays behind if creation raises an error.
  CIMenu* menu = std::exchange(m_menuToAttach, nullptr);
  if (CreateControlWindow(kMainWindowClassName, menu, this, nullptr, createFlags) == nullptr)
    m_run.RaiseError(ScriptError::WINDOW_NOT_CREATED);
  // The menu counts as attached only if the new window really carries its handle; a child window,
  // for example, has no menu bar. The base AttachMenu is called directly because creation has
  // already set the bar.
  if (menu != nullptr && win::GetMenu(m_window) == menu->GetHandle()) {
    menu->AttachTo(this);
    CMenuContainer::AttachMenu(menu);
  }
  if (runHosted && m_parent == nullptr) {
    // The saver host reads it from its own thread, under the process lock.
    ProcessLockGuard lock;
    record->scriptMainWindow = m_window;
  }
  if (host != nullptr) {
    // The size is read again from the created window, since that is what the surface must match.
    // The screen depth replaces the one passed in.
    win::RECT client{};
    win::GetClientRect(m_window, &client);
    m_width = client.right - client.left;
    m_height = client.bottom - client.top;
    if (m_width == 0) m_width = win::GetSystemMetrics(win::SM_CXSCREEN);
    if (m_height == 0) m_height = win::GetSystemMetrics(win::SM_CYSCREEN);
    depth = GetScreenDepth();
    // Destroy passes this on to DestroyOwnWindow and, for a hosted Window, leaves out the search
    // for the next current Window.
    m_ownsWindow = 0;
  } else {
    m_ownsWindow = 1;
  }
  if ((m_optionWord & kTypeNoSurface) == 0) {
    win::RECT client{};
    win::GetClientRect(m_window, &client);
    std::int32_t w = client.right - client.left, h = client.bottom - client.top;
    // A window created minimized has an empty client area. The surface then takes the requested
    // size, so that drawing works before the window is restored.
    if (w <= 0 || h <= 0) {
      w = m_width;
      h = m_height;
    }
    if (depth == MISSING_INT || depth == 0) depth = GetScreenDepth();
    auto* surface = new (std::nothrow) CISurface(m_run);
    if (surface == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
    // The pointer is stored and the reference taken before CreateSurface, so that ReleaseSurface
    // can still let the surface go if that call raises an error.
    m_surface = surface;
    surface->AddReference();
    surface->CreateSurface(w, h, depth, SURFACE_FLAG_WINDOW);
    surface->Create();
    surface->SetOwnerWindow(this);
    surface->MarkAllDirty();
    win::GetCursorPos(&m_referenceCursor);
  }
  if (colour == MISSING_INT) colour = m_run.GetDefaultColor();
  // A COLORREF keeps red in its low byte, so the script value 0xFF8000 becomes 0x0080FF. From here
  // on background is used and colour is not.
  const win::COLORREF background = SwapRedBlue(static_cast<std::uint32_t>(colour));
  m_backColour = background;
  if (m_surface == nullptr) {
    // The added 0x2000000 marks the colour as palette-relative, which matters on displays with a
    // palette. The true marks a brush made here, against the stock brush below, which is passed
    // with false.
    ReplaceBrush(win::CreateSolidBrush(background | 0x2000000u), true);
  } else if (record != nullptr && record->desktopSnapshot != nullptr && host != nullptr) {
    // A hosted Window with a snapshot starts with the picture of the desktop on its surface. The
    // null brush keeps the window manager from painting a background over it.
    record->desktopSnapshot->CopyTo(m_surface->GetPixels());
    ReplaceBrush(static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH)), false);
  } else {
    m_surface->SetBackgroundColour(background);
    m_surface->EraseArea(0, 0, m_surface->GetWidth(), m_surface->GetHeight(), 1);
    ReplaceBrush(win::CreateSolidBrush(background | 0x2000000u), true);
  }
  m_run.ScheduleRefresh();
  // The general wish to show becomes the one command that fits the options. The flag of SW_SHOW is
  // cleared first, so that just the chosen command is pending. For a Window left hidden nothing is
  // done here.
  if (m_showFlags[win::SW_SHOW]) {
    m_showFlags[win::SW_SHOW] = 0;
    const std::int32_t command = (m_optionWord & kTypeMinimized)   ? win::SW_MINIMIZE
                                 : (m_optionWord & kTypeMaximized) ? win::SW_SHOWMAXIMIZED
                                                                   : win::SW_SHOWNORMAL;
    m_showFlags[command] = 1;
    m_run.SetCurrentWindow(this);
    ApplyPendingShow();
  }
  if (m_optionWord & kTypeMaximized) {
    // The size is sent by hand now that the surface exists. Width goes in the low word and height
    // in the high one, so 640 by 480 is 0x01E00280.
    win::RECT client{};
    win::GetClientRect(m_window, &client);
    win::SendMessage(m_window, win::WM_SIZE, win::SIZE_MAXIMIZED,
                     static_cast<win::LPARAM>((client.right & 0xFFFF) | ((client.bottom & 0xFFFF) << 16)));
  }
  win::InvalidateRect(m_window, nullptr, 1);
  if (win::IsWindowVisible(m_window)) win::SetActiveWindow(m_window);
  if (m_style & win::WS_HSCROLL) m_horizontalBar = AttachFrameScrollBar(m_run, this, 0);
  if (m_style & win::WS_VSCROLL) m_verticalBar = AttachFrameScrollBar(m_run, this, 1);
  Create();
}

// Drops the one reference taken in CreateFrame. The pointer is cleared, so a second call does
// nothing.
void CIWindow::ReleaseSurface() {
  if (m_surface == nullptr) return;
  m_surface->ReleaseReference();
  m_surface = nullptr;
}

bool CIWindow::OnObjectDeleted(CIBaseClassImpl* object) {
  // The surface can end before the Window. Forgetting it here turns the later tests for a null
  // m_surface into the path without a surface. The null check matters because a Window without a
  // surface would otherwise match a null object.
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_surface)) ReleaseSurface();
  return CIChildWindow::OnObjectDeleted(object);
}

void CIWindow::ApplyColor(win::COLORREF colour) {
  CIChildWindow::ApplyColor(colour);
  // The surface, where there is one, holds the colour for drawing. Without it the Window has
  // nothing to pass the colour to and is marked for the next update. The two methods below follow
  // the same pattern.
  if (m_surface != nullptr) {
    m_surface->SetColor(colour);
  } else {
    SetDirty();
  }
}

void CIWindow::ApplyBackColor(win::COLORREF colour) {
  CIChildWindow::ApplyBackColor(colour);
  if (m_surface != nullptr) {
    m_surface->SetBackgroundColour(colour);
  } else {
    SetDirty();
  }
}

void CIWindow::ApplyFont(CIFont* font) {
  CIChildWindow::ApplyFont(font);
  if (m_surface != nullptr) {
    m_surface->SetFontObject(font);
  } else {
    SetDirty();
  }
}

// Returns 1 when the hook is listed and 0 when memory ran out. The same hook can be listed twice,
// so a caller that wants it once removes it first.
std::int32_t CIWindow::AddMessageHook(WindowMessageHook hook) {
  try {
    m_hooks.push_back(hook);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// Takes out the first match and leaves a further copy in place. Returns 0 if the hook was not
// listed, which callers may ignore.
std::int32_t CIWindow::RemoveMessageHook(WindowMessageHook hook) {
  auto it = std::find(m_hooks.begin(), m_hooks.end(), hook);
  if (it == m_hooks.end()) return 0;
  m_hooks.erase(it);
  return 1;
}

// The order of creation is the order of the list, and the Tab methods below walk it, so it is also
// the tab order.
void CIWindow::AddChild(CIChildWindow* control) { m_children.push_back(control); }

void CIWindow::RemoveChild(CIChildWindow* control) {
  auto it = std::find(m_children.begin(), m_children.end(), control);
  if (it != m_children.end()) m_children.erase(it);
  // The active child is a plain pointer into the same set of controls and has to go with the
  // control.
  if (control == static_cast<CIChildWindow*>(m_activeChild)) m_activeChild = nullptr;
}

std::int32_t CIWindow::FocusFirstTabStop() {
  for (CIChildWindow* child : m_children) {
    if (child->IsTabStop()) {
      win::SetFocus(child->GetWindowHandle());
      return 1;
    }
  }
  return 0;
}

std::int32_t CIWindow::FocusLastTabStop() {
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if ((*it)->IsTabStop()) {
      win::SetFocus((*it)->GetWindowHandle());
      return 1;
    }
  }
  return 0;
}

// Walks the list from the control onwards and wraps at the end. With 4 children and the control at
// index 2 it tries 3, 0 and 1. The step stays below n, so the control itself is not tried and the
// focus stays where it is if no other child is a tab stop.
void CIWindow::FocusNextTabStop(CIChildWindow* control) {
  auto it = std::find(m_children.begin(), m_children.end(), control);
  if (it == m_children.end()) return;
  const std::size_t start = static_cast<std::size_t>(it - m_children.begin());
  const std::size_t n = m_children.size();
  for (std::size_t step = 1; step < n; ++step) {
    CIChildWindow* candidate = m_children[(start + step) % n];
    if (candidate->IsTabStop()) {
      win::SetFocus(candidate->GetWindowHandle());
      return;
    }
  }
}

void CIWindow::FocusPreviousTabStop(CIChildWindow* control) {
  auto it = std::find(m_children.begin(), m_children.end(), control);
  if (it == m_children.end()) return;
  const std::size_t start = static_cast<std::size_t>(it - m_children.begin());
  const std::size_t n = m_children.size();
  for (std::size_t step = 1; step < n; ++step) {
    // Adding n before the subtraction keeps the unsigned index from wrapping below zero: from
    // index 0 with 4 children the first step gives (0 + 4 - 1) % 4 = 3.
    CIChildWindow* candidate = m_children[(start + n - step) % n];
    if (candidate->IsTabStop()) {
      win::SetFocus(candidate->GetWindowHandle());
      return;
    }
  }
}

void CIWindow::RedrawMenuBar() {
  if (m_window != nullptr) win::DrawMenuBar(m_window);
}

std::int32_t CIWindow::AttachMenu(CIMenu* menu) {
  // A Window has one menu bar, so another menu is detached first, while its handle is still the
  // one on the window.
  if (m_attachedMenu != nullptr && m_attachedMenu != menu) DetachMenu(m_attachedMenu);
  CMenuContainer::AttachMenu(menu);
  if (m_window != nullptr && menu != nullptr) win::SetMenu(m_window, menu->GetHandle());
  return 1;
}

// The handle is noted first, because detaching may give the menu a new one. SetMenu with null
// takes the bar off without destroying it, so the old handle is destroyed here, but only if the
// menu no longer uses it. For a menu that is not the current bar just the container is told.
void CIWindow::DetachMenu(CIMenu* menu) {
  if (menu == nullptr || menu != m_attachedMenu) {
    CMenuContainer::DetachMenu(menu);
    return;
  }
  const win::HMENU old = menu->GetHandle();
  if (m_window != nullptr) {
    win::SetMenu(m_window, nullptr);
    win::DrawMenuBar(m_window);
  }
  CMenuContainer::DetachMenu(menu);
  if (old != nullptr && old != menu->GetHandle()) win::DestroyMenu(old);
}

// Takes this window off the modal stack and hands activation back to the parent. With an empty
// stack just the flag is cleared and no window is activated. m_window is the key for the search,
// so this has to run before the window is destroyed.
void CIWindow::EndModal() {
  if (!g_modalStack.empty()) {
    auto it = std::find(g_modalStack.begin(), g_modalStack.end(), m_window);
    if (it != g_modalStack.end()) g_modalStack.erase(it);
    if (g_modalStack.empty()) g_modalStack.shrink_to_fit();
  } else {
    m_modal = 0;
    return;
  }
  if (m_parent != nullptr && m_parent->GetWindowHandle() != nullptr) win::SetActiveWindow(m_parent->GetWindowHandle());
  m_modal = 0;
}

// The limits are outer sizes with the frame, while m_width and m_height are client sizes. With a
// width of 120, frame extras of 16 and a minimum of 200, the outer 136 becomes 200 and m_width
// 184.
void CIWindow::ApplySizeLimits() {
  for (std::int32_t k = 0; k < 2; ++k) {
    std::uint32_t& lo = k == 0 ? m_minWidth : m_minHeight;
    std::uint32_t& hi = k == 0 ? m_maxWidth : m_maxHeight;
    // Limits given the wrong way round are swapped, not refused: a minimum of 500 against a
    // maximum of 400 leaves 400 and 500.
    if (hi < lo) std::swap(lo, hi);
  }
  bool changed = false;
  const std::uint32_t extrasW = static_cast<std::uint32_t>(m_frameLeft + m_frameRight);
  const std::uint32_t extrasH = static_cast<std::uint32_t>(m_frameTop + m_frameBottom);
  std::uint32_t outerW = static_cast<std::uint32_t>(m_width) + extrasW;
  std::uint32_t outerH = static_cast<std::uint32_t>(m_height) + extrasH;
  const std::uint32_t newW = std::min(std::max(outerW, m_minWidth), m_maxWidth);
  const std::uint32_t newH = std::min(std::max(outerH, m_minHeight), m_maxHeight);
  if (newW != outerW) {
    m_width = static_cast<std::int32_t>(newW - extrasW);
    changed = true;
  }
  if (newH != outerH) {
    m_height = static_cast<std::int32_t>(newH - extrasH);
    changed = true;
  }
  if (!changed) return;
  // A maximized window is restored first, since the new size belongs to its normal state.
  if (m_window != nullptr && win::IsZoomed(m_window)) SetPendingShow(win::SW_RESTORE);
  // The window itself is not resized here. Clearing SWP_NOSIZE and marking the Window dirty leave
  // that to the next update.
  m_pendingFlags &= ~win::SWP_NOSIZE;
  SetDirty();
}

// Holds the rectangle of a running resize within the limits and keeps the edge opposite the
// dragged one in place. Dragging the left edge of 100 to 180 with a minimum width of 120 gives
// left = 180 - 120 = 60. Had the right edge moved instead, the window would slide under the mouse.
void CIWindow::ClampSizingRect(win::WPARAM edge, win::RECT* rect) {
  const std::uint32_t w = static_cast<std::uint32_t>(rect->right - rect->left);
  const std::uint32_t h = static_cast<std::uint32_t>(rect->bottom - rect->top);
  const std::uint32_t cw = std::min(std::max(w, m_minWidth), m_maxWidth);
  const std::uint32_t ch = std::min(std::max(h, m_minHeight), m_maxHeight);
  if (cw != w) {
    if (edge == win::WMSZ_LEFT || edge == win::WMSZ_TOPLEFT || edge == win::WMSZ_BOTTOMLEFT) {
      rect->left = rect->right - static_cast<win::LONG>(cw);
    } else {
      rect->right = rect->left + static_cast<win::LONG>(cw);
    }
  }
  if (ch != h) {
    if (edge == win::WMSZ_TOP || edge == win::WMSZ_TOPLEFT || edge == win::WMSZ_TOPRIGHT) {
      rect->top = rect->bottom - static_cast<win::LONG>(ch);
    } else {
      rect->bottom = rect->top + static_cast<win::LONG>(ch);
    }
  }
}

void CIWindow::Center() {
  CIWindow* reference = nullptr;
  // The desktop is the reference unless a visible Window that is not minimized turns up below. A
  // hidden or minimized one has no useful place on the screen to centre on.
  win::HWND referenceHandle = win::GetDesktopWindow();
  if (m_run.GetArgumentCount() > 0 && !m_run.IsArgumentMissing(0)) {
    CValue* value = m_run.GetArgument(0);
    reference = value->GetKind() == ValueKind::Object ? dynamic_cast<CIWindow*>(value->GetObject()) : nullptr;
    if (reference == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  } else {
    reference = m_parent;
  }
  if (reference != nullptr && reference->GetWindowHandle() != nullptr &&
      win::IsWindowVisible(reference->GetWindowHandle()) && !win::IsIconic(reference->GetWindowHandle()))
    referenceHandle = reference->GetWindowHandle();
  win::RECT bounds{}, ref{};
  win::GetWindowRect(win::GetDesktopWindow(), &bounds);
  win::GetWindowRect(referenceHandle, &ref);
  // A child window is placed in the client coordinates of its parent. The bounds become the
  // parent's client area, and the corners of the reference go through screen coordinates into the
  // same system.
  if ((m_style & win::WS_CHILD) && m_parent != nullptr && m_parent->GetWindowHandle() != nullptr) {
    win::HWND parent = m_parent->GetWindowHandle();
    win::GetClientRect(parent, &bounds);
    win::GetClientRect(referenceHandle, &ref);
    win::POINT a{ref.left, ref.top}, b{ref.right, ref.bottom};
    win::ClientToScreen(referenceHandle, &a);
    win::ClientToScreen(referenceHandle, &b);
    win::ScreenToClient(parent, &a);
    win::ScreenToClient(parent, &b);
    ref = {a.x, a.y, b.x, b.y};
  }
  const std::int32_t outerW = m_width + m_frameLeft + m_frameRight;
  const std::int32_t outerH = m_height + m_frameTop + m_frameBottom;
  // The outer size is centred, frame included: a reference from 0 to 640 and an outer width of 136
  // give x = 320 - 68 = 252.
  std::int32_t x = (ref.left + ref.right) / 2 - outerW / 2;
  std::int32_t y = (ref.top + ref.bottom) / 2 - outerH / 2;
  if (x < bounds.left) x = bounds.left;
  // The right and bottom edges are tested last, so they decide for a Window larger than the
  // bounds: an outer width of 700 in 640 gives x = -60.
  if (x + outerW > bounds.right) x = bounds.right - outerW;
  if (y < bounds.top) y = bounds.top;
  if (y + outerH > bounds.bottom) y = bounds.bottom - outerH;
  m_x = x;
  m_y = y;
  m_pendingFlags &= ~win::SWP_NOMOVE;
  SetDirty();
}

void CIWindow::CallSurfaceMember(std::int32_t member_id) {
  // Without a surface the drawing members do nothing and raise no error. Member 103, which returns
  // the surface itself, is stricter.
  if (m_surface != nullptr) m_surface->CallMember(member_id);
}

// Splits the ids by range: 1 to 65 go to the surface unchanged, 66 to 102 go to the shared members
// renumbered from 1, so that 66 becomes 1 and 102 becomes 37, and the rest belong to the Window
// itself.
void CIWindow::CallMember(std::int32_t member_id) {
  if (member_id >= 1 && member_id <= 65) {
    CallSurfaceMember(member_id);
    return;
  }
  if (member_id >= 66 && member_id <= 102) {
    CallSharedMember(member_id - 65);
    return;
  }
  CallOwnMember(member_id);
}

// Writes the prompt, then keeps the run's messages moving until Enter ends the input. The
// characters arrive in OnInputChar during the pumping, so the two share an InputState. A second
// Input on the same Window is refused while one is running.
void CIWindow::InputMember() {
  if (m_run.GetConfigurationMode() == 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  if (m_input != nullptr && m_input->running) m_run.RaiseError(ScriptError::INPUT_RUNNING);
  // The starting point is kept because OnInputChar goes back to it for each key, to erase and
  // write the line again.
  m_inputX = m_surface != nullptr ? m_surface->GetXPos() : 0;
  m_inputY = m_surface != nullptr ? m_surface->GetYPos() : 0;
  m_inputWidth = 0;
  m_inputHeight = 0;
  auto state = std::make_shared<InputState>();
  const char* prompt = m_run.IsArgumentMissing(0) ? "" : m_run.GetStringArgument(0);
  // The default string is recognised by its address, not by its content.
  state->prompt = prompt != nullptr && prompt != DEFAULT_STRING_TEXT ? prompt : "";
  state->running = 1;
  m_input = state;
  WriteInputText(state->prompt.c_str());
  if (m_window != nullptr) win::SetFocus(m_window);
  // The Window may go while the Input waits: the shared state then ends it with what was typed.
  while (state->running) m_run.PumpFor(20);
  const std::string answer = state->typed;
  m_run.ResultCell()->SetString(answer.c_str());
}

void CIWindow::WriteInputText(const char* text) {
  if (m_surface == nullptr) return;
  std::int32_t width = 0, height = 0;
  m_surface->WriteText(text, &width, &height);
  // Widths and heights are both summed, so the area to erase covers prompt and typed text
  // together: pieces of 40 by 16 and 24 by 16 give 64 by 32.
  m_inputWidth += width;
  m_inputHeight += height;
}

void CIWindow::OnInputChar(std::uint32_t character) {
  if (m_input == nullptr || !m_input->running) return;
  // Reduces the code to one byte, since typed is a byte string.
  character &= 0xFF;
  // Other control characters change nothing, not even what the Surface shows.
  if (character != 8 && character != 10 && character != 13 && (character < 0x20 || character == 0x7F)) return;
  // The prompt and the text typed so far are written again over what they showed before.
  if (m_surface != nullptr) {
    m_surface->SetTextPosition(m_inputX, m_inputY);
    m_surface->EraseArea(m_inputX, m_inputY, m_inputWidth, m_inputHeight, 1);
  }
  // Reset after the erase, which still needs the old extent. The two WriteInputText calls then
  // build up the new one.
  m_inputWidth = m_inputHeight = 0;
  WriteInputText(m_input->prompt.c_str());
  if (character == 8) {
    if (!m_input->typed.empty()) m_input->typed.pop_back();
  } else if (character == 10 || character == 13) {
    // On Enter the text is written once more with WriteLine, because the erase above has removed
    // it. The early return keeps it from being written a second time below.
    if (m_surface != nullptr) m_surface->WriteLine(m_input->typed.c_str());
    m_input->running = 0;
    return;
  } else {
    m_input->typed.push_back(static_cast<char>(character));
  }
  WriteInputText(m_input->typed.c_str());
}

void CIWindow::CallOwnMember(std::int32_t id) {
  CValue* result = m_run.ResultCell();
  // A hosted Window follows its host, so the members that maximize, minimize, restore or limit the
  // size return without effect for it.
  const bool notHosted = m_hostWindow == nullptr && m_window != nullptr;
  switch (id) {
    case 103:
      if (m_surface == nullptr) m_run.RaiseError(ScriptError::NO_SURFACE);
      result->SetObject(m_surface);
      return;
    case 104: SetCursorMember(); return;
    case 105: InputMember(); return;
    case 106: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 107: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 108: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case 109: m_onClose = m_run.ReadHandlerAssignment(); return;
    case 110: m_onSize = m_run.ReadHandlerAssignment(); return;
    case 111: m_onMove = m_run.ReadHandlerAssignment(); return;
    case 112: m_onDisplayChange = m_run.ReadHandlerAssignment(); return;
    case 113: m_onMinimize = m_run.ReadHandlerAssignment(); return;
    case 114: m_onMaximize = m_run.ReadHandlerAssignment(); return;
    case 115:
      // Modal use is limited to Windows made as a fake child. The window is raised to the top
      // without moving, put at the front of the stack and then shown.
      if ((m_optionWord & kTypeFakeChild) == 0) m_run.RaiseError(ScriptError::NOT_FAKECHILD);
      if (m_window == nullptr) return;
      win::SetWindowPos(m_window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
      g_modalStack.insert(g_modalStack.begin(), m_window);
      win::ShowWindow(m_window, win::SW_SHOW);
      m_modal = 1;
      return;
    case 116: EndModal(); return;
    case 117: SetIconMember(); return;
    case 118: {
      win::HWND target = Target();
      if (target == nullptr) return;
      const std::int32_t on = m_run.GetIntArgument(0);
      win::HMENU menu = win::GetSystemMenu(target, 0);
      // An absent argument counts as on. The system menu can be missing, for instance with
      // NOSYSMENU, and then nothing is done.
      if (menu != nullptr)
        win::EnableMenuItem(menu, static_cast<win::UINT>(win::SC_CLOSE),
                            (on == MISSING_INT || on != 0) ? win::MF_ENABLED : (win::MF_GRAYED | win::MF_DISABLED));
      return;
    }
    case 119: {
      const std::int32_t on = m_run.GetIntArgument(0);
      if (m_run.IsArgumentMissing(0) || (on != 0 && on != 1)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      m_autoClose = on;
      return;
    }
    case 120: Center(); return;
    case 121:
      if (!notHosted) return;
      AskShow(win::SW_MAXIMIZE);
      SetDirty();
      return;
    case 122: result->SetInt(m_window != nullptr && win::IsZoomed(m_window) ? 1 : 0); return;
    case 123:
      if (!notHosted) return;
      AskShow(win::SW_MINIMIZE);
      SetDirty();
      return;
    case 124: result->SetInt(m_window != nullptr && win::IsIconic(m_window) ? 1 : 0); return;
    case 125:
      if (!notHosted) return;
      AskShow(win::SW_RESTORE);
      SetDirty();
      return;
    case 126:
    case 127: {
      if (!notHosted) return;
      const std::int32_t w = m_run.GetIntArgument(0), h = m_run.GetIntArgument(1);
      // Minimum and maximum share one path and differ just in the fields the references name. An
      // absent or negative value leaves its limit as it was, so width and height can be set apart.
      std::uint32_t& lw = id == 126 ? m_minWidth : m_maxWidth;
      std::uint32_t& lh = id == 126 ? m_minHeight : m_maxHeight;
      if (w != MISSING_INT && w >= 0) lw = static_cast<std::uint32_t>(w);
      if (h != MISSING_INT && h >= 0) lh = static_cast<std::uint32_t>(h);
      ApplySizeLimits();
      return;
    }
    case 128: {
      if (m_window == nullptr) return;
      if (m_run.IsArgumentMissing(0)) {
        win::DragAcceptFiles(m_window, 1);
        return;
      }
      const CValue* value = m_run.GetArgument(0);
      if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      // The value is compared as a double, so 0.5 is refused instead of being cut to 0.
      const double v = value->GetKind() == ValueKind::Real ? value->GetFloat() : value->GetInt();
      if (v != 0 && v != 1) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      win::DragAcceptFiles(m_window, v != 0 ? 1 : 0);
      return;
    }
    case 129: m_onDropFile = m_run.ReadHandlerAssignment(); return;
    case 130:
    // There is no return after this, so the code relies on RaiseError not coming back. Otherwise
    // control would run on into case 132 and read a handler.
    case 131: m_run.RaiseError(ScriptError::BAD_BLOCK_KIND);  // 20: not supported
    case 132: m_onMouseDown = m_run.ReadHandlerAssignment(); return;
    case 133: m_onMouseUp = m_run.ReadHandlerAssignment(); return;
    case 134: m_onMouseMove = m_run.ReadHandlerAssignment(); return;
    case 135:
      if (m_horizontalBar == nullptr) m_run.RaiseError(ScriptError::NO_HORIZONTAL_BAR);
      result->SetObject(m_horizontalBar);
      return;
    case 136:
      if (m_verticalBar == nullptr) m_run.RaiseError(ScriptError::NO_VERTICAL_BAR);
      result->SetObject(m_verticalBar);
      return;
    case 137:
      if (m_window != nullptr) win::SetCapture(m_window);
      return;
    case 138:
      // The capture is released only if this window holds it, so that a script cannot take it from
      // another window by mistake.
      if (m_window != nullptr && win::GetCapture() == m_window) win::ReleaseCapture();
      return;
    case 139: result->SetInt(m_window != nullptr && win::GetCapture() == m_window ? 1 : 0); return;
    case 140:
      // Just a Window without a parent flashes. An absent argument counts as 1.
      if (m_parent == nullptr && m_window != nullptr) {
        const std::int32_t invert = m_run.GetIntArgument(0);
        win::FlashWindow(m_window, invert == MISSING_INT || invert != 0 ? 1 : 0);
      }
      return;
    case 141: result->SetInt(GetFrameExtra(0)); return;
    case 142: result->SetInt(GetFrameExtra(1)); return;
    case 143: result->SetInt(GetFrameExtra(2)); return;
    case 144: result->SetInt(GetFrameExtra(3)); return;
    case 145: m_onMouseWheel = m_run.ReadHandlerAssignment(); return;
    case 146: SetShapeMember(); return;
    default: return;
  }
}

void CIWindow::SetCursorMember() {
  m_run.SelectScriptModule();
  // The old cursor may still be shown: the display falls back to the arrow for a destroyed one.
  if (m_cursorOwned && m_cursor != nullptr) win::DestroyCursor(m_cursor);
  // Handle and owner flag are cleared before the new cursor is made. An error raised further down,
  // such as for a missing image, then leaves no destroyed handle in the member.
  m_cursor = nullptr;
  m_cursorOwned = 0;
  const CValue* value = m_run.GetArgument(0);
  if (m_run.IsArgumentMissing(0) || IsNumber(value)) {
    static const char* const kStandard[] = {win::IDC_ARROW,    win::IDC_CROSS,  win::IDC_IBEAM,  win::IDC_NO,
                                            win::IDC_SIZEALL,  win::IDC_SIZENESW, win::IDC_SIZENS, win::IDC_SIZENWSE,
                                            win::IDC_SIZEWE,   win::IDC_UPARROW, win::IDC_WAIT};
    const std::int32_t n = m_run.IsArgumentMissing(0) ? 0 : value->GetInt();
    // A number outside 0 to 10 leaves m_cursor null, and the last line then shows the arrow.
    // Standard cursors are shared by the system, so m_cursorOwned stays 0 and they are not
    // destroyed.
    if (n >= 0 && n <= 10) m_cursor = win::LoadCursor(nullptr, kStandard[n]);
  } else if (auto* surface =
                 value->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>(value->GetObject()) : nullptr) {
    if (surface->GetPixels() != nullptr) {
      const std::int32_t colour = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
      SurfacePoint hot{m_run.IsArgumentMissing(2) ? 0 : m_run.GetIntArgument(2),
                       m_run.IsArgumentMissing(3) ? 0 : m_run.GetIntArgument(3)};
      // The hot spot makes the result a cursor; icon and cursor handles are of one kind in the
      // window manager, hence the cast. The colour defaults to 0 and the hot spot to the top left
      // corner.
      m_cursor = reinterpret_cast<win::HCURSOR>(surface->GetPixels()->MakeIcon(
          surface->GetWidth(), surface->GetHeight(), SwapRedBlue(static_cast<std::uint32_t>(colour)), &hot));
      m_cursorOwned = m_cursor != nullptr ? 1 : 0;
    }
  } else {
    // The element stays loaded until the end of this block, long enough for MakeIcon to read its
    // pixels.
    BankImage element(m_run.FindBankElement(*value, BANK_TYPE_IMAGE, 0));
    if (element.Pixels() == nullptr) m_run.RaiseError(ScriptError::IMAGE_NOT_FOUND);
    cSurface* image = element.Pixels()->GetSurface();
    const std::int32_t colour = m_run.IsArgumentMissing(1) ? 0 : m_run.GetIntArgument(1);
    SurfacePoint hot{m_run.IsArgumentMissing(2) ? 0 : m_run.GetIntArgument(2),
                     m_run.IsArgumentMissing(3) ? 0 : m_run.GetIntArgument(3)};
    m_cursor = reinterpret_cast<win::HCURSOR>(element.Pixels()->MakeIcon(
        image->Width(), image->Height(), SwapRedBlue(static_cast<std::uint32_t>(colour)), &hot));
    m_cursorOwned = m_cursor != nullptr ? 1 : 0;
  }
  win::SetCursor(m_cursor != nullptr ? m_cursor : win::LoadCursor(nullptr, win::IDC_ARROW));
}

void CIWindow::SetIconMember() {
  // Without a target window or an argument the call has no effect and raises no error, and the
  // same goes for a value that is no surface.
  if (Target() == nullptr || m_run.GetArgumentCount() < 1) return;
  const CValue* value = m_run.GetArgument(0);
  auto* surface = value->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>(value->GetObject()) : nullptr;
  if (surface == nullptr || surface->GetPixels() == nullptr) return;
  const std::int32_t size = m_run.GetIntArgument(1);
  const bool absent = size == MISSING_INT;
  if (absent || size == 32) {
    win::HICON icon = surface->GetPixels()->MakeIcon(32, 32, 0, nullptr);
    // The window gets the new icon before the old one is destroyed, so it does not hold a dead
    // handle in between. The members keep the handles because the window does not free icons set
    // by message.
    win::SendMessage(Target(), win::WM_SETICON, win::ICON_BIG, reinterpret_cast<win::LPARAM>(icon));
    if (m_bigIcon != nullptr) win::DestroyIcon(m_bigIcon);
    m_bigIcon = icon;
  }
  if (absent || size == 16) {
    win::HICON icon = surface->GetPixels()->MakeIcon(16, 16, 0, nullptr);
    win::SendMessage(Target(), win::WM_SETICON, win::ICON_SMALL, reinterpret_cast<win::LPARAM>(icon));
    if (m_smallIcon != nullptr) win::DestroyIcon(m_smallIcon);
    m_smallIcon = icon;
  }
}

// Takes the shape from a surface, else from a bank image, else from a file or resource named by
// the string. The first kind that matches decides: a bank element that is found but does not load
// ends the call without trying the name as a file.
void CIWindow::SetShapeMember() {
  if (m_window == nullptr || m_run.IsArgumentMissing(0)) return;
  const CValue* value = m_run.GetArgument(0);
  if (auto* surface = value->GetKind() == ValueKind::Object ? dynamic_cast<CISurface*>(value->GetObject()) : nullptr) {
    if (surface->GetPixels() != nullptr) ApplyShape(surface->GetPixels());
    return;
  }
  m_run.SelectScriptModule();
  if (CElement* found = m_run.FindBankElement(*value, BANK_TYPE_IMAGE, 0)) {
    BankImage element(found);
    if (element.Pixels() != nullptr) ApplyShape(element.Pixels());
    return;
  }
  if (value->GetKind() != ValueKind::String) return;
  std::unique_ptr<CInputStream> stream;
  const char* name = value->GetStringOrEmpty();
  // With a container the name is looked up inside it and not on disk, so just one of the two
  // places is searched.
  if (CAppContainer* container = m_run.GetContainer()) {
    stream.reset(container->OpenResource(name, 1, 1));
  } else {
    auto file = std::make_unique<CFileInputStream>();
    if (file->OpenFile(name) == RESULT_OK) stream = std::move(file);
  }
  if (!stream) return;
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, 1, 0);
  std::unique_ptr<cSurfaceHandle> image(NewSurfaceHandle());
  // The surface starts at 1 by 1 so that the loader has something to load into. If any step up to
  // the load fails, the Window keeps the shape it had.
  if (prototype == nullptr || image == nullptr || image->Create(1, 1, prototype) == nullptr) return;
  // The image's own depth and colours: only black and not black count.
  const SurfaceClassServices& services = GetSurfaceClassServices();
  CFltList* filters = services.filters != nullptr ? services.filters(&m_run) : nullptr;
  if (LoadImageIntoSurface(filters, image.get(), stream.get(), 0, nullptr) == 0 || !image->IsValid()) return;
  ApplyShape(image.get());
}

void CIWindow::ApplyShape(cSurfaceHandle* image) {
  win::HRGN region = CreateRegionFromSurface(image);
  // The system owns the region once SetWindowRgn has taken it, so it is not deleted here. The
  // redraw is asked for only if the window is visible.
  if (region != nullptr) win::SetWindowRgn(m_window, region, win::IsWindowVisible(m_window));
}

// Collects the runs row by row, then builds the region in one call, with a slower way behind it. A
// row with the pixels 0 1 1 0 1 gives the runs 1 to 3 and 4 to 5, right ends excluded. An image
// that is wholly black ends as an empty region, not as null. The caller owns the result.
win::HRGN CreateRegionFromSurface(cSurfaceHandle* image) {
  cSurface* surface = image->GetSurface();
  const std::int32_t w = surface->Width(), h = surface->Height();
  // One rectangle per run of pixels that are not black, a run below one of the same width
  // extending it downwards.
  std::vector<win::RECT> rects;
  std::vector<win::RECT> runs;
  for (std::int32_t y = 0; y < h; ++y) {
    std::int32_t x = 0;
    while (x < w) {
      win::COLORREF c = 0;
      image->GetPixel(x, y, &c);
      if (c == 0) {
        ++x;
        continue;
      }
      const std::int32_t start = x;
      while (x < w) {
        image->GetPixel(x, y, &c);
        if (c == 0) break;
        ++x;
      }
      // The plain runs are kept beside the merged rectangles for the second way below.
      runs.push_back({start, y, x, y + 1});
      // Only the last rectangle is compared. Runs from 1 to 3 in rows 0 and 1 merge into 1,0,3,2,
      // while rows with two runs stay separate, because the last rectangle is then the other run.
      // The region is the same, just made of more pieces.
      if (!rects.empty() && rects.back().left == start && rects.back().right == x && rects.back().bottom == y) {
        rects.back().bottom = y + 1;
      } else {
        rects.push_back({start, y, x, y + 1});
      }
    }
  }
  // The block is a header followed directly by the rectangles. Three of them need 32 + 3 * 16 = 80
  // bytes.
  const std::size_t bytes = sizeof(win::RGNDATAHEADER) + rects.size() * sizeof(win::RECT);
  std::vector<std::uint8_t> block(bytes);
  win::RGNDATAHEADER header{};
  header.dwSize = sizeof(win::RGNDATAHEADER);
  header.iType = win::RDH_RECTANGLES;
  header.nCount = static_cast<win::DWORD>(rects.size());
  header.nRgnSize = static_cast<win::DWORD>(rects.size() * sizeof(win::RECT));
  header.rcBound = {0, 0, w, h};
  std::memcpy(block.data(), &header, sizeof(header));
  if (!rects.empty()) std::memcpy(block.data() + sizeof(header), rects.data(), rects.size() * sizeof(win::RECT));
  win::HRGN region =
      win::ExtCreateRegion(nullptr, static_cast<win::DWORD>(bytes), reinterpret_cast<const win::RGNDATA*>(block.data()));
  win::RECT box{};
  // A region without area counts as a failure here too, so the second way is tried before the
  // result is accepted.
  if (region != nullptr && win::GetRgnBox(region, &box) != win::NULLREGION) return region;
  if (region != nullptr) win::DeleteObject(region);
  region = win::CreateRectRgn(0, 0, 0, 0);
  if (region == nullptr) return nullptr;
  for (const win::RECT& r : runs) {
    win::HRGN run = win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    // The region is both source and target, which CombineRgn allows. The small region is copied in
    // and can be deleted at once.
    win::CombineRgn(region, region, run, win::RGN_OR);
    win::DeleteObject(run);
  }
  return region;
}

// Undoes CreateFrame and ends with delete, so the caller must not touch the object afterwards.
// What needs the window handle comes first: the menu bar, the host's record, the modal stack, the
// capture and the children. It also serves a Window whose frame was never made.
void CIWindow::Destroy() {
  if (m_run.GetCurrentWindow() == this) m_run.SetCurrentWindow(nullptr);
  if (m_attachedMenu != nullptr) {
    // In the run's teardown the window takes the bar's handle with it.
    if (m_run.IsTearingDown()) {
      m_attachedMenu->ForgetParent();
      m_attachedMenu = nullptr;
    } else {
      DetachMenu(m_attachedMenu);
    }
  }
  if (m_window != nullptr) {
    InterpreterThreadRecord* record = m_run.GetThreadRecord();
    if (record != nullptr) {
      ProcessLockGuard lock;
      // The host's thread reads this field under the same lock, so it is cleared before the window
      // it names goes away.
      if (record->scriptMainWindow == m_window) record->scriptMainWindow = nullptr;
    }
    if (m_modal) EndModal();
    if (win::GetCapture() == m_window) win::ReleaseCapture();
    while (!m_children.empty()) {
      CIChildWindow* child = m_children.back();
      // The child is taken off the list before its Destroy, so the loop moves on whatever the
      // child does and RemoveChild no longer finds it.
      m_children.pop_back();
      child->Destroy();
    }
    win::HWND window = m_window;
    DestroyOwnWindow(m_ownsWindow != 0);
    (void)window;
    if (m_ownsWindow) {
      // After an owned window is gone, the window that is active now becomes the run's current
      // one, if it belongs to a script object.
      if (CIBaseClassImpl* active = GetWindowObject(win::GetActiveWindow())) m_run.SetCurrentWindow(active);
    }
    if (m_cursorOwned && m_cursor != nullptr) win::DestroyCursor(m_cursor);
    m_cursor = nullptr;
  }
  // Ends an Input still waiting on this Window. Its loop sees the flag after the current round of
  // pumping and returns the text typed so far.
  if (m_input != nullptr) m_input->running = 0;
  m_hooks.clear();
  if (m_bigIcon != nullptr) win::DestroyIcon(m_bigIcon);
  if (m_smallIcon != nullptr) win::DestroyIcon(m_smallIcon);
  m_bigIcon = m_smallIcon = nullptr;
  if (m_surface != nullptr) {
    // A script may hold its own reference to the surface, which then lives on. The link back is
    // cleared so that it does not point to a deleted Window.
    if (m_surface->GetOwnerWindow() == this) m_surface->SetOwnerWindow(nullptr);
    ReleaseSurface();
  }
  CIChildWindow::Destroy();
  delete this;
}

void RegisterWindowClass() {
  ScriptClassEntry entry;
  entry.create = &MakeWindow;
  // Static ids start one above this number, so the first entry of kStatics answers to 148.
  entry.firstStaticId = 147;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassWindow, entry);
  // The calls from here on hand out function pointers, so that code elsewhere can reach a Window's
  // surface, handle, Tab order and key handlers through them.
  SetWindowObjectAccess({&SurfaceOfWindow, &HandleOfWindow});
  SetKeyTargetAccess({&KeyTargetOf, &TabFrom, &KeyHandlerOf});
  NeighbourHooks& hooks = GetNeighbourHooks();
  hooks.isApplicationActive = &ApplicationIsActive;
  hooks.registerMainWindowClass = &RegisterScriptWindowClass;
  hooks.createMainWindow = &CreateHostedMainWindow;
}
