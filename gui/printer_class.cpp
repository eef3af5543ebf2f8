/*
 * Runs print jobs on a printer device context. OpenDocument takes the context from a Selector or
 * creates one for the default printer, pages are then started, filled and ended on it, and
 * SendDocument or AbortDocument finishes the job through CloseDocument. m_nesting counts the
 * opens, while m_documentOpen and m_pageOpen say whether a job and a script's page are under way.
 * Print and PrintScreen open a document of their own, so within an InitDocument they add pages to
 * that job.
 */
#include "gui/printer_class.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/printer_members.h"
#include "engine/services/neighbour_services.h"
#include "graphics/surface/gdi_helpers.h"
#include "graphics/surface_class.h"
#include "gui/child_window.h"
#include "gui/selector_class.h"
#include "platform/base/string_resources.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/text_calls.h"
#include "platform/system/printing.h"
#include "platform/system/private_profile.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"

namespace {

constexpr win::UINT kFormatRange = 0x0400 + 57;  // EM_FORMATRANGE
constexpr win::UINT kTextFormat = 0x20D0;        // DT_WORDBREAK | DT_EXPANDTABS | DT_TABSTOP | DT_EDITCONTROL
// A twip is 1/1440 inch: 1800 makes 1.25 inches at each side, and the 1440 below one inch at top
// and bottom.
constexpr int kSideMargin = 1800;                // twips
constexpr int kTopMargin = 1440;

// The rich edit's print request: the DCs, the area and page in twips, the characters.
struct FormatRange {
  win::HDC hdc;
  win::HDC hdcTarget;
  win::RECT rc;
  win::RECT rcPage;
  // These two stand where the Windows FORMATRANGE has its CHARRANGE. The struct's address is
  // handed to the control as the message's lParam, so the order and size of the fields must stay
  // as they are.
  win::LONG cpMin;
  win::LONG cpMax;
};

CIBaseClassImpl* MakePrinter(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  // Gives null instead of throwing when memory runs out.
  return new (std::nothrow) CIPrinter(interpreter, descriptor);
}

// Borrows the device context of the whole screen for one query, so these answers need no open
// document, unlike those of PrinterCaps.
int ScreenCaps(int index) {
  win::HDC screen = win::GetDC(nullptr);
  const int value = win::GetDeviceCaps(screen, index);
  win::ReleaseDC(nullptr, screen);
  return value;
}

}  // namespace

CIPrinter::CIPrinter(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIPrinter::Construct() { Create(); }

void CIPrinter::Destroy() {
  // A document left open by the nesting count (SendDocument while a page was open) would keep its
  // device context for ever: the end of the Printer aborts it whatever the count.
  if (m_documentOpen) m_nesting = 1;
  // With the count at 1 this passes AbortDocument's outermost test. The false argument leaves out
  // the object collection while this object is itself being destroyed.
  AbortDocument(false);
  m_handle.Release();
  DestroyPlainObject();
}

bool CIPrinter::OnObjectDeleted(CIBaseClassImpl* object) {
  if (object != nullptr && object == static_cast<CIBaseClassImpl*>(m_surface)) {
    // The script deleted the printer Surface: the pages go on without it.
    m_surface = nullptr;
    // The pointer is dropped without ReleaseReference. EndPage then skips its copy, and the next
    // AnswerSurface makes a new Surface.
    return false;
  }
  if (object == nullptr || object != static_cast<CIBaseClassImpl*>(m_selector)) return false;
  // The Selector deleted its device context with it: nothing of the document is left to give back.
  m_selector = nullptr;
  // With both pointers cleared, a later CloseDocument neither calls the Selector nor deletes a
  // device context that was the Selector's.
  m_dc = nullptr;
  m_handle.Release();
  return MarkForDeletion();
}

void CIPrinter::OpenDocument(CISelector* selector, const std::string& name) {
  // Each call counts, so each needs its own SendDocument or AbortDocument. InitDocument followed
  // by Print of a text takes the count to 1, 2 and back to 1, and the job stays open for the
  // script's own SendDocument.
  const std::int32_t before = m_nesting++;
  if (before > 0 || m_documentOpen) return;
  const char* output = nullptr;
  m_selector = nullptr;
  m_dc = nullptr;
  // A Selector without a printer device context is treated like no Selector, and the default
  // printer is used. m_selector is set only when the context is borrowed, which is how
  // CloseDocument knows whose it is.
  if (selector != nullptr && selector->GetPrinterDC() != nullptr) {
    m_dc = selector->GetPrinterDC();
    m_selector = selector;
    if (selector->PrintToFile()) output = selector->OutputName();
  } else {
    char device[128] = {};
    win::GetProfileString("windows", "device", "", device, sizeof device);
    std::string text = device[0] != '\0' ? device : kDefaultPrinterDevice;
    // The text is cut at its first two commas: "Marquee Virtual Printer,marquee,PNG:" gives the
    // device "Marquee Virtual Printer", the driver "marquee" and the port "PNG:". Later commas
    // stay in the port. With fewer than two commas, or an empty part, no device context is made.
    const std::size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second != std::string::npos) {
      const std::string deviceName = text.substr(0, first), driver = text.substr(first + 1, second - first - 1),
                        port = text.substr(second + 1);
      if (!deviceName.empty() && !driver.empty() && !port.empty())
        m_dc = win::CreateDCA(driver.c_str(), deviceName.c_str(), port.c_str(), nullptr);
    }
  }
  if (m_dc != nullptr) m_handle.CreateFromDC(m_dc);
  win::DOCINFOA info{20, name.c_str(), output, nullptr, 0};
  win::StartDocA(m_dc, &info);
  m_documentOpen = 1;
}

void CIPrinter::InitDocument() {
  CISelector* selector = nullptr;
  std::string name;
  bool named = false;
  // The arguments are told apart by kind, so the Selector and the name may come in either order. A
  // second one of the same kind is an error, other kinds are passed over, and without a string the
  // name is empty.
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    const CValue* value = m_run.GetArgument(i);
    if (value->IsObjectOfClass(kClassSelector)) {
      if (selector != nullptr) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      selector = static_cast<CISelector*>(value->GetObject());
    } else if (value->GetKind() == ValueKind::String) {
      if (named) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      name = value->GetStringOrEmpty();
      named = true;
    }
  }
  OpenDocument(selector, name);
}

// The device context goes back by the way it came: to the Selector that lent it, or to DeleteDC
// when CreateDCA made it. This must follow EndDoc or AbortDoc, which still need m_dc.
void CIPrinter::CloseDocument(bool collect) {
  if (m_selector != nullptr) {
    m_selector->ReleasePrinterDC();
  } else if (m_dc != nullptr) {
    win::DeleteDC(m_dc);
  }
  m_selector = nullptr;
  m_dc = nullptr;
  m_handle.Release();
  if (m_surface != nullptr) {
    m_surface->ReleaseReference();
    // Cleared before the collection, so that if the Surface is deleted there, OnObjectDeleted no
    // longer finds it here.
    m_surface = nullptr;
    if (collect) m_run.CollectObjects();
  }
}

void CIPrinter::SendDocument() {
  if (m_nesting == 0) return;
  // The count drops before the other tests, and only the call that finds it at 1 goes on. If a
  // page is open then, the count reaches 0 but the document stays open, and a later OpenDocument
  // merely counts up again without a second StartDocA.
  if (m_nesting-- != 1 || !m_documentOpen || m_pageOpen) return;
  m_documentOpen = 0;
  win::EndDoc(m_dc);
  CloseDocument(true);
}

void CIPrinter::AbortDocument(bool collect) {
  if (m_nesting == 0) return;
  // Unlike SendDocument, an open page does not hold the abort back; m_pageOpen is reset below so
  // that NewPage works in the next document.
  if (m_nesting-- != 1 || !m_documentOpen) return;
  m_documentOpen = 0;
  m_pageOpen = 0;
  win::AbortDoc(m_dc);
  CloseDocument(collect);
}

std::int32_t CIPrinter::PrinterCaps(int index) const {
  // A document can be open with no device context when no printer could be reached, hence both
  // tests.
  return m_documentOpen && m_dc != nullptr ? win::GetDeviceCaps(m_dc, index) : 0;
}

void CIPrinter::AnswerSurface() {
  CValue* result = m_run.ResultCell();
  if (!m_documentOpen) {
    result->SetInt(0);
    return;
  }
  // Made at the first request and kept for the following pages until CloseDocument. It has the
  // size of the printable area in printer dots but the colour depth of the screen.
  if (m_surface == nullptr) {
    const std::int32_t width = PrinterCaps(win::HORZRES), height = PrinterCaps(win::VERTRES);
    if (width <= 0 || height <= 0) {
      result->SetInt(0);
      return;
    }
    auto* surface = new (std::nothrow) CISurface(m_run);
    if (surface == nullptr) {
      result->SetInt(0);
      return;
    }
    // This is the reference that CloseDocument gives back.
    surface->AddReference();
    surface->CreateSurface(width, height, GetScreenDepth(), 0);
    surface->Create();
    m_surface = surface;
  }
  // A Surface whose pixels could not be made is still kept, so further requests come straight here
  // and answer 0 again.
  if (m_surface->GetPixels() == nullptr || m_surface->GetWidth() <= 0) {
    result->SetInt(0);
    return;
  }
  result->SetObject(m_surface);
}

void CIPrinter::NewPage() {
  if (!m_documentOpen || m_pageOpen) return;
  win::StartPage(m_dc);
  m_pageOpen = 1;
}

void CIPrinter::EndPage() {
  if (!m_documentOpen || !m_pageOpen) return;
  m_pageOpen = 0;
  // The Surface has to reach the page before win::EndPage closes it. Nothing here wipes the
  // Surface afterwards, so its picture is still there for the next page unless the script draws
  // over it.
  if (m_surface != nullptr && m_surface->GetPixels() != nullptr) {
    cSurfaceHandle* pixels = m_surface->GetPixels();
    win::HDC source = pixels->GetDC();
    if (source != nullptr) {
      CopyDCThroughDIB(source, m_dc, 0, 0, 0, 0, m_surface->GetWidth(), m_surface->GetHeight(), PrinterCaps(win::HORZRES),
                       PrinterCaps(win::VERTRES), 1, 1);
      pixels->ReleaseDC(source);
    }
  }
  win::EndPage(m_dc);
}

void CIPrinter::PrintScreen() {
  // A page of its own is started on the same device context below, so this is refused while the
  // script has one open.
  if (m_pageOpen) return;
  OpenDocument(nullptr, "");
  win::HDC screen = win::GetDC(nullptr);
  win::StartPage(m_dc);
  // The whole screen is stretched over the whole printable area, so its proportions follow the
  // paper.
  CopyDCThroughDIB(screen, m_dc, 0, 0, 0, 0, win::GetDeviceCaps(screen, win::HORZRES), win::GetDeviceCaps(screen, win::VERTRES),
                   PrinterCaps(win::HORZRES), PrinterCaps(win::VERTRES), 1, 1);
  win::EndPage(m_dc);
  win::ReleaseDC(nullptr, screen);
  SendDocument();
}

// Leaves both the page and the document open: the caller gives its source context back, then calls
// win::EndPage and SendDocument.
void CIPrinter::PrintPicture(const std::string& name, win::HDC source, int width, int height, bool fullPage) {
  OpenDocument(nullptr, name);
  win::StartPage(m_dc);
  int w = PrinterCaps(win::HORZRES), h = PrinterCaps(win::VERTRES);
  if (!fullPage) {
    const int sx = win::GetDeviceCaps(source, win::LOGPIXELSX), sy = win::GetDeviceCaps(source, win::LOGPIXELSY);
    if (sx > 0 && sy > 0) {
      // Keeps the size in inches: 480 pixels at 96 per inch on a 600 dpi printer become 480 * 600
      // / 96 = 3000 dots, five inches on both. If the source reports no resolution, the picture
      // fills the page as with fullPage.
      w = win::MulDiv(width, PrinterCaps(win::LOGPIXELSX), sx);
      h = win::MulDiv(height, PrinterCaps(win::LOGPIXELSY), sy);
    }
  }
  CopyDCThroughDIB(source, m_dc, 0, 0, 0, 0, width, height, w, h, 1, 1);
}

void CIPrinter::PrintRichText(const std::string& name, void* window) {
  win::HWND control = static_cast<win::HWND>(window);
  const win::LONG length = static_cast<win::LONG>(win::SendMessage(control, win::WM_GETTEXTLENGTH, 0, 0));
  win::HCURSOR previous = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  OpenDocument(nullptr, name);
  const int dpiX = PrinterCaps(win::LOGPIXELSX), dpiY = PrinterCaps(win::LOGPIXELSY);
  FormatRange range{};
  range.hdc = m_dc;
  win::POINT physical{0, 0};
  const bool hasSize = m_dc != nullptr && win::Escape(m_dc, win::GETPHYSPAGESIZE, 0, nullptr, &physical) > 0;
  const int deviceWidth = hasSize ? physical.x : PrinterCaps(win::HORZRES);
  const int deviceHeight = hasSize ? physical.y : PrinterCaps(win::VERTRES);
  // Device dots to twips: 5100 dots at 600 dpi give 5100 * 1440 / 600 = 12240, which is 8.5
  // inches. A resolution of 0 gives an empty page instead of a division by 0.
  range.rcPage = {0, 0, dpiX > 0 ? win::MulDiv(deviceWidth, 1440, dpiX) : 0, dpiY > 0 ? win::MulDiv(deviceHeight, 1440, dpiY) : 0};
  range.rc = range.rcPage;
  if (hasSize) {
    // Margins are applied only if an inch of text is left between them: 5040 - 2 * 1800 = 1440
    // across, and 4320 - 2 * 1440 = 1440 down. Without a physical page size the whole printable
    // area is used.
    if (range.rcPage.right >= 5040) {
      range.rc.left = kSideMargin;
      range.rc.right = range.rcPage.right - kSideMargin;
    }
    if (range.rcPage.bottom >= 4320) {
      range.rc.top = kTopMargin;
      range.rc.bottom = range.rcPage.bottom - kTopMargin;
    }
  }
  win::SetBkMode(m_dc, win::TRANSPARENT);
  win::LONG start = 0;
  bool aborted = false;
  // The test stands at the end, so an empty text still prints one page.
  do {
    if (win::StartPage(m_dc) <= 0) {
      aborted = true;
      break;
    }
    range.cpMin = start;
    range.cpMax = length;
    // With wParam 1 the control draws what fits and answers the index of the first character left
    // over, which starts the next page. If 1800 of 5000 characters fit, the second round starts at
    // 1800.
    const win::LRESULT next = win::SendMessage(control, kFormatRange, 1, reinterpret_cast<win::LPARAM>(&range));
    if (win::EndPage(m_dc) <= 0) {
      aborted = true;
      break;
    }
    // A control that makes no progress would print the same page for ever.
    if (next <= start) break;
    start = static_cast<win::LONG>(next);
  } while (start > 0 && start < length);
  if (aborted) {
    AbortDocument(true);
  } else {
    SendDocument();
  }
  // A null range makes the control free the formatting data it cached for this device, whether the
  // job was sent or aborted.
  win::SendMessage(control, kFormatRange, 0, 0);
  win::SetCursor(previous);
}

void CIPrinter::Print() {
  if (m_pageOpen) return;
  std::string name = win::FindStringResource(43472) ? win::FindStringResource(43472) : "Document";
  if (!m_run.IsArgumentMissing(0)) {
    const CValue* first = m_run.GetArgument(0);
    if (first->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    name = first->GetStringOrEmpty();
  }
  // RaiseError is relied on not to come back, as the next line reads argument 1.
  if (m_run.GetArgumentCount() < 2 || m_run.IsArgumentMissing(1)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* what = m_run.GetArgument(1);
  const bool fullPage = !m_run.IsArgumentMissing(2) && m_run.GetIntArgument(2) != 0;
  if (what->GetKind() == ValueKind::String) {
    // The text gets a single page: it is wrapped to the printable width, and what does not fit the
    // height is not carried over to another page.
    OpenDocument(nullptr, name);
    win::StartPage(m_dc);
    win::RECT page{0, 0, PrinterCaps(win::HORZRES), PrinterCaps(win::VERTRES)};
    win::DRAWTEXTPARAMS params{};
    params.cbSize = sizeof params;
    params.iTabLength = 8;
    win::DrawTextExA(m_dc, what->GetStringOrEmpty(), -1, &page, kTextFormat, &params);
    win::EndPage(m_dc);
    SendDocument();
    return;
  }
  if (what->IsObjectOfClass(kClassWindow)) {
    auto* window = dynamic_cast<CIChildWindow*>(what->GetObject());
    win::HWND handle = window ? window->GetWindowHandle() : nullptr;
    if (handle == nullptr || !win::IsWindow(handle)) return;
    win::RECT r{};
    win::GetWindowRect(handle, &r);
    // The window's context covers frame and caption too, which matches the size taken from
    // GetWindowRect.
    win::HDC source = win::GetWindowDC(handle);
    PrintPicture(name, source, r.right - r.left, r.bottom - r.top, fullPage);
    win::ReleaseDC(handle, source);
    win::EndPage(m_dc);
    SendDocument();
    return;
  }
  if (what->IsObjectOfClass(kClassSurface)) {
    auto* surface = static_cast<CISurface*>(what->GetObject());
    cSurfaceHandle* pixels = surface->GetPixels();
    if (pixels == nullptr || surface->GetWidth() <= 0 || surface->GetHeight() <= 0) return;
    win::HDC source = pixels->GetDC();
    if (source == nullptr) return;
    PrintPicture(name, source, surface->GetWidth(), surface->GetHeight(), fullPage);
    pixels->ReleaseDC(source);
    win::EndPage(m_dc);
    SendDocument();
    return;
  }
  if (what->IsObjectOfClass(kClassRichEdit)) {
    auto* control = dynamic_cast<CIChildWindow*>(what->GetObject());
    if (control != nullptr && control->GetWindowHandle() != nullptr) PrintRichText(name, control->GetWindowHandle());
    return;
  }
  m_run.RaiseError(ScriptError::BAD_ARGUMENT);
}

void CIPrinter::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<PrinterMember>(member_id)) {
    case PrinterMember::GetPrinterSurface: AnswerSurface(); return;
    case PrinterMember::NewPage: NewPage(); return;
    case PrinterMember::EndPage: EndPage(); return;
    case PrinterMember::InitDocument: InitDocument(); return;
    case PrinterMember::SendDocument: SendDocument(); return;
    case PrinterMember::GetScreenDotPerInchX: result->SetInt(ScreenCaps(win::LOGPIXELSX)); return;
    case PrinterMember::GetScreenDotPerInchY: result->SetInt(ScreenCaps(win::LOGPIXELSY)); return;
    case PrinterMember::GetPrinterDotPerInchX: result->SetInt(PrinterCaps(win::LOGPIXELSX)); return;
    case PrinterMember::GetPrinterDotPerInchY: result->SetInt(PrinterCaps(win::LOGPIXELSY)); return;
    case PrinterMember::GetPrinterWidth: result->SetInt(PrinterCaps(win::HORZRES)); return;
    case PrinterMember::GetPrinterHeight: result->SetInt(PrinterCaps(win::VERTRES)); return;
    case PrinterMember::AbortDocument: AbortDocument(true); return;
    case PrinterMember::PrintScreen: PrintScreen(); return;
    case PrinterMember::Print: Print(); return;
    default: return;
  }
}

void RegisterPrinterClass() {
  ScriptClassEntry entry;
  entry.create = &MakePrinter;
  RegisterScriptClass(kClassPrinter, entry);
}
