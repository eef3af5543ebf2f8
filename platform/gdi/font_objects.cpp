/*
 * Makes the font objects behind HFONT handles, both for callers and as the two stock fonts, and
 * enters each in the handle table with AddObject. The stock pair is built together on the first
 * request for either. A DC keeps its font by shared pointer and registers the selection
 * separately, so SelectSystemFont and DropFontSelection work as a pair around the DC's use of a
 * font.
 */
#include "platform/gdi/font_objects.h"

#include <cstring>
#include <new>

#include "platform/base/error_codes.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/text_calls.h"

namespace platform::gdi {
namespace {

std::shared_ptr<FontObject> MakeStockFont(const char* face, win::LONG height, win::LONG weight,
                                          win::BYTE pitchAndFamily) {
  auto font = std::make_shared<FontObject>();
  font->log_font.lfHeight = height;
  font->log_font.lfWeight = weight;
  font->log_font.lfCharSet = win::ANSI_CHARSET;
  font->log_font.lfQuality = win::DEFAULT_QUALITY;
  font->log_font.lfPitchAndFamily = pitchAndFamily;
  // The structure starts zeroed and at most 31 bytes are copied, so the last byte stays 0 and ends
  // the name.
  std::strncpy(font->log_font.lfFaceName, face, sizeof(font->log_font.lfFaceName) - 1);
  AddObject(font, true);
  return font;
}

struct StockFonts {
  std::shared_ptr<FontObject> system = MakeStockFont("System", 16, win::FW_BOLD, win::VARIABLE_PITCH | win::FF_SWISS);
  std::shared_ptr<FontObject> gui = MakeStockFont("MS Shell Dlg", -11, win::FW_NORMAL, win::DEFAULT_PITCH);
};

// The local static is initialised once even if several threads ask first at the same moment.
const StockFonts& TheStockFonts() {
  // Never destroyed: DCs may still hold them during static destruction.
  static const StockFonts* fonts = new StockFonts;
  return *fonts;
}

}  // namespace

std::shared_ptr<FontObject> StockFont(int index) {
  if (index == win::SYSTEM_FONT) return TheStockFonts().system;
  if (index == win::DEFAULT_GUI_FONT) return TheStockFonts().gui;
  return nullptr;
}

std::shared_ptr<FontObject> FontForDeletedHandle(win::HGDIOBJ handle) {
  if (KindOfDeletedHandle(handle) != ObjectKind::kFont) return nullptr;
  return StockFont(win::DEFAULT_GUI_FONT);
}

void SelectSystemFont(DeviceContext& dc) {
  // Replaces the pointer without ending an earlier selection, so a DC that already has a font must
  // go through DropFontSelection first.
  dc.font = StockFont(win::SYSTEM_FONT);
  TakeSelection(*dc.font, false);
}

void DropFontSelection(DeviceContext& dc) {
  if (dc.font) DropSelection(*dc.font);
  dc.font.reset();
}

}  // namespace platform::gdi

namespace win {

using namespace platform::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return Fail<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
  auto object = std::shared_ptr<FontObject>(new (std::nothrow) FontObject);
  if (!object) return Fail<HFONT>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // Copied whole, so the caller's structure may change afterwards; apart from the name's last
  // byte, nothing is checked or altered.
  object->log_font = *font;
  // A face name that fills its field is read as its first 31 bytes.
  object->log_font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(AddObject(object));
}

}  // namespace win
