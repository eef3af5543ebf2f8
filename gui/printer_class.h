// CIPrinter: the script class Printer. It prints page by page through a printer Surface copied to
// the page at every EndPage, at once with Print (a text, a Window, a Surface or a RichEdit's whole
// text) and the screen with PrintScreen, on the printer a Selector's print dialog chose or else the
// default printer ("device" of the "windows" section of win.ini, else the virtual printer).
// Documents nest: a second InitDocument only counts, and only the outermost end or abort reaches
// the printer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"
#include "graphics/surface/surface_handle.h"
#include "platform/base/gdi_types.h"

class CInterpretor;
class CISelector;
class CISurface;

class CIPrinter final : public CIBaseClassImpl {
 public:
  CIPrinter(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl* object) override;
  void Construct() override;

 private:
  void OpenDocument(CISelector* selector, const std::string& name);
  void InitDocument();
  void SendDocument();
  void AbortDocument(bool collect);
  // Gives the device context back and drops the document's surface.
  void CloseDocument(bool collect);
  void AnswerSurface();
  void NewPage();
  void EndPage();
  std::int32_t PrinterCaps(int index) const;
  void PrintScreen();
  void Print();
  void PrintPicture(const std::string& name, win::HDC source, int width, int height, bool fullPage);
  void PrintRichText(const std::string& name, void* window);

  CInterpretor& m_run;
  cSurfaceHandle m_handle;
  CISurface* m_surface = nullptr;  // one reference held
  std::int32_t m_documentOpen = 0;
  std::int32_t m_pageOpen = 0;
  CISelector* m_selector = nullptr;
  win::HDC m_dc = nullptr;
  std::int32_t m_nesting = 0;
};

// The default printer's "device,driver,port" when win.ini names none.
inline constexpr const char* kDefaultPrinterDevice = "Marquee Virtual Printer,marquee,PNG:";

void RegisterPrinterClass();
