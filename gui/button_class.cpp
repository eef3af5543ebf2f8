// Button, CheckBox, RadioButton and GroupBox: construction, the hooks on the parent Window, the
// check and group logic, and the redraw of the visible group boxes.
#include "gui/button_class.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/neighbour_services.h"
#include "engine/services/app_container.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "gui/window_class.h"
#include "platform/controls/button_messages.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"

namespace {

// Entry n of the second attribute group of CheckBox and RadioButton: LEFT, RIGHT, RIGHTBUTTON.
constexpr std::uint32_t kMarkTable[] = {0x100, 0x200, 0x20, 0xFFFFFFFFu};
// A constant belongs to this group when its top twelve bits equal this tag; its low sixteen bits
// are then the index into kMarkTable. For example 0xAAD00002 masked with 0xFFF00000 gives the tag,
// and index 2 gives the style bit 0x20.
constexpr std::uint32_t kControlTag = 0xAAD00000u;

// A separate instantiation for each value gives each constant its own function address, so a table
// of plain function pointers can hold them. The cast makes values such as 0xDEB20000 negative in
// the script's integer; ParseWindowArguments casts them back to unsigned before it compares tags.
template <std::uint32_t Value>
void Constant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// NOBORDER, TABSTOP, STATICEDGE, VSCROLL, HSCROLL, HIDDEN, BORDER, OKF_SHIFT, OKF_CONTROL, OKF_ALT.
#define SHARED_WINDOW_CONSTANTS                                                                           \
  &Constant<0xDEB20000>, &Constant<0xDEB00001>, &Constant<0xDEB10002>, &Constant<0xDEB00003>,            \
      &Constant<0xDEB00004>, &Constant<0xDEB20005>, &Constant<0xDEB00006>, &Constant<1>, &Constant<2>, \
      &Constant<4>

// The order is part of the script interface: the table is registered with a first id and a count,
// so an entry has no id of its own and a reordering would change what the ids mean.
const StaticMemberFunction kButtonStatics[] = {SHARED_WINDOW_CONSTANTS};
const StaticMemberFunction kGroupBoxStatics[] = {SHARED_WINDOW_CONSTANTS};
// The ten shared constants, then LEFT, RIGHT, RIGHTBUTTON.
const StaticMemberFunction kMarkStatics[] = {SHARED_WINDOW_CONSTANTS, &Constant<0xAAD00000>,
                                             &Constant<0xAAD00001>, &Constant<0xAAD00002>};

#undef SHARED_WINDOW_CONSTANTS

// Finds the script object behind the window handle of a message. A window without the object
// property, or one whose object is of another class, gives null, and the hooks then leave the
// message alone.
template <typename T>
T* ControlOf(win::LPARAM lparam, std::int32_t classId) {
  auto* object = GetWindowObject(reinterpret_cast<win::HWND>(lparam));
  if (object == nullptr || object->GetClassId() != classId) return nullptr;
  return dynamic_cast<T*>(object);
}

// The platform draws the control's text with the colours left in the device context and fills its
// background with the brush that is returned. The control keeps ownership of the brush, so the
// caller must not delete it.
win::LRESULT ColourAnswer(std::int32_t* handled, CIChildWindow& control, win::WPARAM wparam) {
  auto dc = reinterpret_cast<win::HDC>(wparam);
  win::SetTextColor(dc, control.GetTextColour());
  win::SetBkMode(dc, win::OPAQUE);
  win::SetBkColor(dc, control.GetBackColour());
  *handled = 1;
  return reinterpret_cast<win::LRESULT>(control.GetBackgroundBrush());
}

// Push buttons ask for their colours with the BTN message, check boxes and radio buttons with the
// STATIC one, so the shared test accepts both.
bool IsColourRequest(win::UINT message) {
  return message == win::WM_CTLCOLORBTN || message == win::WM_CTLCOLORSTATIC;
}

// The notification code of a control's WM_COMMAND below the limit, else -1.
std::int32_t CodeOf(win::UINT message, win::WPARAM wparam, win::LPARAM lparam, std::uint32_t limit) {
  // A zero lparam means that the command came from a menu or an accelerator and not from a
  // control.
  if (message != win::WM_COMMAND || lparam == 0) return -1;
  // The high word holds the notification code and the low word the control's id: a wparam of
  // 0x00050001 gives code 5, a double click, which passes a limit of 8.
  const std::uint32_t code = win::HIWORD(wparam);
  return code < limit ? static_cast<std::int32_t>(code) : -1;
}

// The control is passed twice, as the owner of the event and as its first argument. Without a
// handler nothing is posted.
void PostWithSelf(CInterpretor& run, const BlockRecord* handler, CIBaseClassImpl* control) {
  if (handler == nullptr) return;
  CValue self(control);
  run.PostEvent(handler, control, &self);
}

// Like PostWithSelf, with the state as a second argument for the handler.
void PostState(CInterpretor& run, const BlockRecord* handler, CIBaseClassImpl* control, std::int32_t state) {
  if (handler == nullptr) return;
  CValue self(control);
  CValue value(run.Services(), state);
  run.PostEvent(handler, control, &self, &value);
}

// The first four codes each class turns into its OnClick, OnDblClick, OnSetFocus, OnKillFocus.
const BlockRecord* HandlerFor(std::int32_t code, const BlockRecord* click, const BlockRecord* dbl,
                              const BlockRecord* set, const BlockRecord* lost) {
  switch (code) {
    case win::BN_CLICKED: return click;
    case win::BN_DOUBLECLICKED: return dbl;
    case win::BN_SETFOCUS: return set;
    case win::BN_KILLFOCUS: return lost;
    default: return nullptr;
  }
}

// Filters out the -1 of CodeOf and the codes 1 to 4, which lie below the hooks' limit of 8 but
// have no script event. Without this test the hooks would mark those notifications as handled.
bool IsEventCode(std::int32_t code) {
  return code == win::BN_CLICKED || code == win::BN_DOUBLECLICKED || code == win::BN_SETFOCUS ||
         code == win::BN_KILLFOCUS;
}

// Answers for Button objects alone and leaves *handled untouched for what it does not take. One of
// the four notifications counts as handled even when the script has set no handler for it.
win::LRESULT ButtonHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  auto* b = ControlOf<CIButton>(lparam, kClassButton);
  if (b == nullptr) return 0;
  if (IsColourRequest(message)) return ColourAnswer(handled, *b, wparam);
  const std::int32_t code = CodeOf(message, wparam, lparam, 8);
  if (!IsEventCode(code)) return 0;
  *handled = 1;
  PostWithSelf(b->GetRun(), HandlerFor(code, b->m_onClick, b->m_onDblClick, b->m_onSetFocus, b->m_onKillFocus), b);
  return 0;
}

// This is the hook that CIButton registers. WM_DRAWITEM has to be split off before ButtonHook,
// because its lparam points to a structure, whereas ButtonHook reads lparam as a window handle.
win::LRESULT ButtonHookWithDrawing(std::int32_t* handled, win::HWND window, win::UINT message, win::WPARAM wparam,
                                   win::LPARAM lparam) {
  if (message != win::WM_DRAWITEM) return ButtonHook(handled, window, message, wparam, lparam);
  const auto* item = reinterpret_cast<const win::DRAWITEMSTRUCT*>(lparam);
  // The type is tested before hwndItem is used, since for an owner-drawn menu item that field
  // holds a menu handle instead of a window.
  if (item == nullptr || item->CtlType != win::ODT_BUTTON) return 0;
  auto* b = ControlOf<CIButton>(reinterpret_cast<win::LPARAM>(item->hwndItem), kClassButton);
  if (b == nullptr) return 0;
  *handled = 1;
  b->PaintItem(*item);
  return 0;
}

// The image made one pixel larger: a shadow-coloured shape with a light edge one pixel to the
// lower right, transparent (0) elsewhere.
bool MakeEmbossed(cSurfaceHandle* source, int width, int height, cSurfaceHandle* out) {
  const win::COLORREF light = GetCachedSysColor(win::COLOR_BTNHIGHLIGHT);
  const win::COLORREF shadow = GetCachedSysColor(win::COLOR_BTNSHADOW);
  if (out->Create(width + 1, height + 1, source) == nullptr) return false;
  out->Clear(0);
  // The first copy, shifted by one pixel, is to become the light edge; the loop below turns its
  // non-zero pixels to the light colour. The second copy then goes over it at the origin and
  // leaves the shifted rim showing.
  source->BlitTo(out, 1, 1, 0, 0, width, height, 0, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      win::COLORREF c = 0;
      out->GetPixel(x, y, &c);
      if (c != 0 && c != light) out->FillRect(x, y, 1, 1, light);
    }
  }
  source->BlitTo(out, 0, 0, 0, 0, width, height, 1, 0, 0, 0);
  // How the surface stores the light colour.
  win::COLORREF kept = 0, stored = 0;
  // A surface with fewer colour bits can give back another value than the one written. The light
  // colour is therefore written to one pixel, read back and the pixel restored; comparing with the
  // unconverted colour could make the loop below paint the edge over with shadow.
  out->GetPixel(0, 0, &kept);
  out->FillRect(0, 0, 1, 1, light);
  out->GetPixel(0, 0, &stored);
  out->FillRect(0, 0, 1, 1, kept);
  // What is neither transparent nor light now belongs to the image itself and becomes shadow. An
  // image pixel that already has the stored light colour stays light.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      win::COLORREF c = 0;
      out->GetPixel(x, y, &c);
      if (c != 0 && c != stored && c != shadow) out->FillRect(x, y, 1, 1, shadow);
    }
  }
  return true;
}

// The hook does not change the check itself. It posts OnClick or OnDblClick first, then
// CheckNotification reads the state the control has by then and posts OnCheck.
win::LRESULT CheckBoxHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                          win::LPARAM lparam) {
  auto* c = ControlOf<CICheckBox>(lparam, kClassCheckBox);
  if (c == nullptr) return 0;
  if (IsColourRequest(message)) return ColourAnswer(handled, *c, wparam);
  const std::int32_t code = CodeOf(message, wparam, lparam, 8);
  if (!IsEventCode(code)) return 0;
  *handled = 1;
  PostWithSelf(c->GetRun(), HandlerFor(code, c->m_onClick, c->m_onDblClick, c->m_onSetFocus, c->m_onKillFocus), c);
  if (code == win::BN_CLICKED || code == win::BN_DOUBLECLICKED) c->CheckNotification();
  return 0;
}

win::LRESULT RadioButtonHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                             win::LPARAM lparam) {
  auto* r = ControlOf<CIRadioButton>(lparam, kClassRadioButton);
  if (r == nullptr) return 0;
  if (IsColourRequest(message)) return ColourAnswer(handled, *r, wparam);
  const std::int32_t code = CodeOf(message, wparam, lparam, 8);
  if (!IsEventCode(code)) return 0;
  *handled = 1;
  // The group is settled before the click is posted, so a handler that asks for the states finds
  // the other buttons cleared and this one checked. The others post their OnCheck from within
  // GroupUpdate, ahead of this button's events.
  if (code == win::BN_CLICKED || code == win::BN_DOUBLECLICKED) r->GroupUpdate();
  PostWithSelf(r->GetRun(), HandlerFor(code, r->m_onClick, r->m_onDblClick, r->m_onSetFocus, r->m_onKillFocus), r);
  if (code == win::BN_CLICKED) r->CheckNotification();
  return 0;
}

// A group box has no event handlers, so its colour request is the one message answered here.
win::LRESULT GroupBoxHook(std::int32_t* handled, win::HWND, win::UINT message, win::WPARAM wparam,
                          win::LPARAM lparam) {
  if (message != win::WM_CTLCOLORSTATIC) return 0;
  auto* g = ControlOf<CIGroupBox>(lparam, kClassGroupBox);
  if (g == nullptr) return 0;
  return ColourAnswer(handled, *g, wparam);
}

// Create for every class: the "BUTTON" window, then the hook on the parent Window.
std::int32_t CreateButtonWindow(CIChildWindow& control, WindowMessageHook hook) {
  // The window has to be made before CIChildWindow::Create runs, as that call drops m_text, which
  // is the caption here. kCreateSetProperty stores the object in the window, and ControlOf depends
  // on it to find the control again.
  win::HWND window = control.CreateControlWindow("BUTTON", nullptr, &control, nullptr, kCreateKeepChild | kCreateSetProperty);
  // The hook is added once for each control whose window was made; RemoveHook makes the matching
  // call when that control is destroyed.
  if (window != nullptr && control.GetParentWindow() != nullptr) control.GetParentWindow()->AddMessageHook(hook);
  // The qualified call is needed: a virtual call would reach the class's own Create, which leads
  // back here.
  return control.CIChildWindow::Create();
}

// Must run before CIChildWindow::Destroy, which clears the window handle and the tie to the parent
// that are tested here. While the run is being torn down the parent is not touched.
void RemoveHook(CIChildWindow& control, WindowMessageHook hook) {
  if (control.GetRun().IsTearingDown()) return;
  if (control.GetParentWindow() != nullptr && control.GetWindowHandle() != nullptr) {
    control.GetParentWindow()->RemoveMessageHook(hook);
  }
}

// Unset x and y become 10; an unset width or height comes from the measured text.
void SizeFromText(CIChildWindow& control, std::int32_t* x, std::int32_t* y, std::int32_t* width,
                  std::int32_t* height, std::int32_t extraWidth, std::int32_t extraHeight, std::int32_t least) {
  if (*x == MISSING_INT) *x = 10;
  if (*y == MISSING_INT) *y = 10;
  // With both sizes given the text need not be measured.
  if (*width != MISSING_INT && *height != MISSING_INT) return;
  win::SIZE size{};
  control.MeasureText(&size);
  // A Button passes 20, 5 and 20, so a text of 60 by 16 gives 80 by 21. With a text 13 high the
  // sum is 18, and the least height of 20 applies. The width has no such lower limit.
  if (*width == MISSING_INT) *width = size.cx + extraWidth;
  if (*height == MISSING_INT) *height = std::max(size.cy + extraHeight, least);
}

// A control without a window counts as unchecked, so script members can ask at any time.
std::int32_t CheckOf(win::HWND window) {
  return window != nullptr ? static_cast<std::int32_t>(win::SendMessage(window, win::BM_GETCHECK, 0, 0)) : 0;
}

// BM_SETCHECK sends no click notification to the parent. Code that changes a check this way has to
// call CheckNotification itself if the script is to hear of it.
void SetCheckOf(win::HWND window, std::int32_t state) {
  if (window != nullptr) win::SendMessage(window, win::BM_SETCHECK, state ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
}

// UpdateWindow makes the control paint at once instead of when the message loop next runs dry.
void Redraw(win::HWND window) {
  win::InvalidateRect(window, nullptr, win::TRUE);
  win::UpdateWindow(window);
}

// The factory function kept in a class entry. When memory runs out it returns null and does not
// throw.
template <typename T>
CIBaseClassImpl* Make(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) T(interpreter, descriptor);
}

}  // namespace

// ---- Button

CIButton::CIButton(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  // The four missing values are markers: Construct can tell from them which of position and size
  // the script left out, and SizeFromText fills those in.
  SetCreateParams(MISSING_INT, MISSING_INT, MISSING_INT, MISSING_INT, 0x44004000u, 0);
  m_textColour = GetCachedSysColor(win::COLOR_BTNTEXT);
  m_backColour = GetCachedSysColor(win::COLOR_BTNFACE);
}

void CIButton::CallMember(std::int32_t id) {
  // Ids 1 to 37 mean the same in the four classes and go to the base; a class's own ids start at
  // 38.
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  switch (id) {
    case 38: m_onClick = m_run.ReadHandlerAssignment(); return;
    case 39: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 40: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 41: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

void CIButton::Destroy() {
  RemoveHook(*this, &ButtonHookWithDrawing);
  // At the end of a run the Surfaces may already be gone; their references go with them.
  if (!m_run.IsTearingDown()) ReleaseImages();
  // The base call destroys the window and ends the registration, so the hook and the images have
  // to be dealt with first. Nothing may use the object after the delete that follows.
  CIChildWindow::Destroy();
  delete this;
}

// Gives back the reference that TakeImage took for each slot. Clearing the slot keeps a second
// call from releasing the same reference again.
void CIButton::ReleaseImages() {
  for (CISurface** slot : {&m_normalImage, &m_pressedImage, &m_disabledImage}) {
    if (*slot != nullptr) (*slot)->ReleaseReference();
    *slot = nullptr;
  }
}

bool CIButton::OnObjectDeleted(CIBaseClassImpl* object) {
  bool mine = false;
  // The loop goes on after a match because the same Surface may fill more than one slot, and a
  // slot left behind would point to a deleted object.
  for (CISurface** slot : {&m_normalImage, &m_pressedImage, &m_disabledImage}) {
    if (object != nullptr && object == static_cast<CIBaseClassImpl*>(*slot)) {
      *slot = nullptr;  // the image is going: it is neither drawn nor released again
      mine = true;
    }
  }
  // A Button does not outlive an image it was made with. Other objects, the parent Window among
  // them, are left to the base.
  if (mine) return MarkForDeletion();
  return CIChildWindow::OnObjectDeleted(object);
}

// A Surface as it is, or a new Surface made from an image-bank element named by index or name.
void CIButton::TakeImage(CValue* argument) {
  CISurface* image = nullptr;
  if (argument->GetKind() == ValueKind::Object) {
    image = dynamic_cast<CISurface*>(argument->GetObject());
    // The lines after this and the other checks use the pointer at once, so they rely on
    // RaiseError not returning.
    if (image == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    image->AddReference();
  } else {
    m_run.SelectScriptModule();
    CElement* element = m_run.FindBankElement(*argument, BANK_TYPE_IMAGE, 0);
    if (element == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    image = new (std::nothrow) CISurface(m_run);
    if (image == nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    // The reference is taken before loading, so that a failed load can be undone by releasing it,
    // in the same way as a finished image.
    image->AddReference();
    try {
      image->LoadFromElement(element);
    } catch (...) {
      image->ReleaseReference();
      throw;
    }
  }
  // The images take the slots in the order normal, pressed, disabled, which is not the order of
  // the fields in the class. A fourth image finds no slot, gives its reference back and raises an
  // error.
  for (CISurface** slot : {&m_normalImage, &m_pressedImage, &m_disabledImage}) {
    if (*slot == nullptr) {
      *slot = image;
      return;
    }
  }
  image->ReleaseReference();
  m_run.RaiseError(ScriptError::BAD_ARGUMENT);
}

void CIButton::Construct() {
  CValue* extras[kMaxWindowExtras] = {};
  ParseWindowArguments(0x400005AFu, extras, 0, m_run.GetArgumentCount());
  if (m_x == MISSING_INT) m_x = 10;
  if (m_y == MISSING_INT) m_y = 10;
  // The parser puts a null after the last extra, and that ends the loop. What is neither parent,
  // text, attribute nor coordinate arrives here and must be an image.
  for (std::int32_t k = 0; k < kMaxWindowExtras && extras[k] != nullptr; ++k) TakeImage(extras[k]);
  // The style has to be set before Create, which hands it to the new window. Without a normal
  // image the control draws itself and PaintItem returns early.
  if (m_normalImage != nullptr) m_style |= win::BS_OWNERDRAW;
  SizeFromText(*this, &m_x, &m_y, &m_width, &m_height, 20, 5, 20);
  Create();
}

std::int32_t CIButton::Create() { return CreateButtonWindow(*this, &ButtonHookWithDrawing); }

// Composes the frame and the image on a work surface and copies the result to the button in one
// step, so that no half-drawn state shows. Failing to get a surface leaves the button as it was.
void CIButton::PaintItem(const win::DRAWITEMSTRUCT& item) {
  // A change of focus alone redraws nothing.
  if ((item.itemAction & (win::ODA_DRAWENTIRE | win::ODA_SELECT)) == 0 || m_normalImage == nullptr) return;
  win::UINT state = win::DFCS_BUTTONPUSH;
  CISurface* source = m_normalImage;
  const bool pressed = (item.itemState & win::ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & win::ODS_DISABLED) != 0;
  if (pressed) {
    if (m_pressedImage != nullptr) source = m_pressedImage;
    state = 0x210;
  }
  // This comes after the pressed case on purpose: when both states are set, the disabled image
  // replaces the pressed one.
  if (disabled) {
    state |= win::DFCS_INACTIVE;
    if (m_disabledImage != nullptr) source = m_disabledImage;
  }
  cSurfaceHandle* pixels = source->GetPixels();
  if (pixels == nullptr || !pixels->IsValid()) return;
  const int width = item.rcItem.right - item.rcItem.left, height = item.rcItem.bottom - item.rcItem.top;
  if (width <= 0 || height <= 0) return;
  cSurfaceHandle target;
  if (target.CreateFromDC(item.hDC) == nullptr) return;
  cSurfaceHandle work;
  if (work.Create(width, height, pixels) == nullptr) return;
  win::RECT inside{0, 0, width, height};
  if (win::HDC dc = work.GetDC()) {
    // DFCS_ADJUSTRECT makes the call shrink the rectangle to the part within the frame; the image
    // is fitted into that part.
    win::DrawFrameControl(dc, &inside, win::DFC_BUTTON, state | win::DFCS_ADJUSTRECT);
    work.ReleaseDC(dc);
  }
  const int inner_width = inside.right - inside.left, inner_height = inside.bottom - inside.top;
  // A button too small for any interior shows its frame alone.
  if (inner_width > 0 && inner_height > 0) {
    int image_width = source->GetWidth(), image_height = source->GetHeight();
    // The ratio is the larger of the two shrink factors and at least 1, so proportions are kept
    // and a small image is not enlarged. For an image of 64 by 32 in an interior of 40 by 30 it is
    // 1.6: the image is drawn 40 by 20, five pixels below the top of the interior.
    const double ratio = std::max({static_cast<double>(image_width) / inner_width,
                                   static_cast<double>(image_height) / inner_height, 1.0});
    const int drawn_width = static_cast<int>(image_width / ratio);
    const int drawn_height = static_cast<int>(image_height / ratio);
    int left = inside.left + (inner_width - drawn_width) / 2;
    int top = inside.top + (inner_height - drawn_height) / 2;
    // Without an image of its own for the pressed state, the normal one moves a pixel right and
    // down to look pushed in.
    if (pressed && m_pressedImage == nullptr) {
      ++left;
      ++top;
    }
    cSurfaceHandle embossed;
    cSurfaceHandle* from = pixels;
    // The embossed copy is one pixel larger each way, so the source size grows while the drawn
    // size stays. If it cannot be made, the plain image is drawn.
    if (disabled && m_disabledImage == nullptr && MakeEmbossed(pixels, image_width, image_height, &embossed)) {
      from = &embossed;
      ++image_width;
      ++image_height;
    }
    from->StretchTo(&work, left, top, drawn_width, drawn_height, 0, 0, image_width, image_height, 1, 0, 0, 0);
  }
  work.BlitTo(&target, item.rcItem.left, item.rcItem.top, 0, 0, width, height, 0, 0, 0, 0);
}

// ---- CheckBox

CICheckBox::CICheckBox(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(MISSING_INT, MISSING_INT, MISSING_INT, MISSING_INT, 0x44004003u, 0);
  AddAttributeGroup(kMarkTable, kControlTag);
}

// The state is read from the control each time, as a CheckBox keeps no copy of it. A handler
// receives 1 or 0.
void CICheckBox::CheckNotification() { PostState(m_run, m_onCheck, this, CheckOf(m_window) != 0 ? 1 : 0); }

void CICheckBox::CallMember(std::int32_t id) {
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  switch (id) {
    case 38: m_run.ResultCell()->SetInt(CheckOf(m_window) != 0 ? 1 : 0); return;
    case 39: {
      // Calling the member without an argument checks the box.
      const bool state = m_run.IsArgumentMissing(0) ? true : m_run.GetIntArgument(0) != 0;
      // Setting the state the box already has posts no event.
      if (state != (CheckOf(m_window) != 0)) {
        SetCheckOf(m_window, state ? 1 : 0);
        CheckNotification();
      }
      return;
    }
    case 40: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 41: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 42: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case 43: m_onClick = m_run.ReadHandlerAssignment(); return;
    case 44: m_onCheck = m_run.ReadHandlerAssignment(); return;
    default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

void CICheckBox::Destroy() {
  RemoveHook(*this, &CheckBoxHook);
  CIChildWindow::Destroy();
  delete this;
}

void CICheckBox::Construct() {
  // The null for the extras means that an argument the parser cannot place raises an error.
  ParseWindowArguments(0x400005AFu, nullptr, 0, m_run.GetArgumentCount());
  SizeFromText(*this, &m_x, &m_y, &m_width, &m_height, 30, 2, 12);
  Create();
}

std::int32_t CICheckBox::Create() { return CreateButtonWindow(*this, &CheckBoxHook); }

// ---- RadioButton

CIRadioButton::CIRadioButton(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  // Real defaults are used here in place of missing markers, because this class is built by
  // ConstructControl, which does not measure the text.
  SetCreateParams(10, 10, 100, 30, 0x44004004u, 0);
  AddAttributeGroup(kMarkTable, kControlTag);
}

void CIRadioButton::GroupUpdate() {
  CHandleList& list = m_run.GetInstanceList(kClassRadioButton);
  // Next also moves id on to the following entry, so the continue statements below cannot stall
  // the loop.
  for (std::int32_t id = list.UsedHead(); id != 0;) {
    auto* other = dynamic_cast<CIRadioButton*>(static_cast<CIBaseClassImpl*>(list.Next(id)));
    if (other == nullptr || other == this || other->m_group != m_group || other->m_parent != m_parent) continue;
    // Tests the last state made known through CheckNotification, so just the buttons known as
    // checked are cleared and post their OnCheck.
    if (other->m_checked != 1) continue;
    SetCheckOf(other->m_window, 0);
    // Has to follow the clearing, since it reads the check back from the control to update
    // m_checked.
    other->CheckNotification();
  }
  // Sets the control alone: m_checked and this button's OnCheck are left to a CheckNotification by
  // the caller.
  SetCheckOf(m_window, 1);
}

void CIRadioButton::CheckNotification() {
  m_checked = CheckOf(m_window) == static_cast<std::int32_t>(win::BST_CHECKED) ? 1 : 0;
  PostState(m_run, m_onCheck, this, m_checked);
}

void CIRadioButton::CallMember(std::int32_t id) {
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  switch (id) {
    case 38: m_run.ResultCell()->SetInt(CheckOf(m_window) != 0 ? 1 : 0); return;
    case 39:
      // An explicit 0 clears this button and may leave its group without a checked one. A missing
      // or non-zero argument checks it and clears the others. Unlike with a CheckBox, the event is
      // posted even if the state was the same.
      if (!m_run.IsArgumentMissing(0) && m_run.GetIntArgument(0) == 0) {
        SetCheckOf(m_window, 0);
      } else {
        GroupUpdate();
      }
      CheckNotification();
      return;
    case 40:
      // Moving to another group changes no checks; the new number counts from the next GroupUpdate
      // on.
      if (!m_run.IsArgumentMissing(0)) m_group = m_run.GetIntArgument(0);
      return;
    case 41: m_run.ResultCell()->SetInt(m_group); return;
    case 42: m_onDblClick = m_run.ReadHandlerAssignment(); return;
    case 43: m_onSetFocus = m_run.ReadHandlerAssignment(); return;
    case 44: m_onKillFocus = m_run.ReadHandlerAssignment(); return;
    case 45: m_onClick = m_run.ReadHandlerAssignment(); return;
    case 46: m_onCheck = m_run.ReadHandlerAssignment(); return;
    default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
}

void CIRadioButton::Destroy() {
  RemoveHook(*this, &RadioButtonHook);
  CIChildWindow::Destroy();
  delete this;
}

std::int32_t CIRadioButton::Create() { return CreateButtonWindow(*this, &RadioButtonHook); }

// ---- GroupBox

CIGroupBox::CIGroupBox(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIChildWindow(interpreter, descriptor) {
  SetCreateParams(10, 10, 100, 30, 0x44020007u, 0x20);
}

void CIGroupBox::CallMember(std::int32_t id) {
  if (id >= 1 && id <= 37) {
    CallSharedMember(id);
    return;
  }
  m_run.RaiseError(ScriptError::BAD_ARGUMENT);
}

void CIGroupBox::Destroy() {
  RemoveHook(*this, &GroupBoxHook);
  CIChildWindow::Destroy();
  delete this;
}

std::int32_t CIGroupBox::Create() {
  // Must be set before the window is made, because CreateControlWindow strips WS_BORDER according
  // to this option.
  m_optionWord |= kOptionNoBorder;
  return CreateButtonWindow(*this, &GroupBoxHook);
}

void RedrawVisibleGroupBoxes(CInterpretor& interpreter) {
  CHandleList& list = interpreter.GetInstanceList(kClassGroupBox);
  for (std::int32_t id = list.UsedHead(); id != 0;) {
    auto* box = dynamic_cast<CIGroupBox*>(static_cast<CIBaseClassImpl*>(list.Next(id)));
    // Boxes whose window is gone, or was not made, are passed over; hidden ones are not painted.
    if (box == nullptr || box->GetWindowHandle() == nullptr) continue;
    if (win::IsWindowVisible(box->GetWindowHandle())) Redraw(box->GetWindowHandle());
  }
}

void RegisterButtonClasses() {
  struct Entry {
    std::int32_t id;
    ClassFactoryFunction make;
    std::int32_t firstStatic;
    const StaticMemberFunction* statics;
    std::int32_t count;
  };
  // Each first static id follows the last id of the class's CallMember: 41 and 42 for Button, 44
  // and 45 for CheckBox, 46 and 47 for RadioButton, 37 and 38 for GroupBox. A new member therefore
  // moves the statics up.
  const Entry entries[] = {
      {kClassButton, &Make<CIButton>, 42, kButtonStatics, static_cast<std::int32_t>(std::size(kButtonStatics))},
      {kClassCheckBox, &Make<CICheckBox>, 45, kMarkStatics, static_cast<std::int32_t>(std::size(kMarkStatics))},
      {kClassRadioButton, &Make<CIRadioButton>, 47, kMarkStatics, static_cast<std::int32_t>(std::size(kMarkStatics))},
      {kClassGroupBox, &Make<CIGroupBox>, 38, kGroupBoxStatics, static_cast<std::int32_t>(std::size(kGroupBoxStatics))},
  };
  for (const Entry& e : entries) {
    ScriptClassEntry entry;
    entry.create = e.make;
    entry.firstStaticId = e.firstStatic;
    entry.statics = e.statics;
    entry.staticCount = e.count;
    RegisterScriptClass(e.id, entry);
  }
  GetNeighbourHooks().redrawVisibleGroupBoxes = &RedrawVisibleGroupBoxes;
}
