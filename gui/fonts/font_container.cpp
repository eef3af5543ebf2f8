/*
 * Gives each run two shared default fonts and lets windows and surfaces hold one counted font
 * each. The shared state sits behind a heap-allocated shared_ptr whose address is kept in an
 * interpreter cell. Each container copies that pointer, registers itself in the state's list and
 * starts on the default script font. SetFont moves the reference from one font to the next, and
 * the destructor gives up the last one.
 */
#include "gui/fonts/font_container.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/interpreter/interpreter.h"
#include "gui/fonts/font_class.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"

namespace {

// The font cell that holds the run's state (a heap shared pointer).
constexpr int kStateCell = 0;

// Each font is tested on its own, so one that could not be made is tried again by the next caller.
// The extra reference belongs to the state, apart from those the containers count.
void MakeDefaultFonts(CInterpretor& interpreter, FontRunState& state) {
  if (state.defaultScriptFont == nullptr) {
    if (CIFont* font = NewFontObject(interpreter)) {
      font->Create();
      font->AddReference();
      state.defaultScriptFont = font;
    }
  }
  if (state.guiFont == nullptr) {
    if (CIFont* font = NewFontObject(interpreter)) {
      font->AdoptStockFont(static_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT)));
      font->AddReference();
      state.guiFont = font;
    }
  }
}

}  // namespace

std::shared_ptr<FontRunState> GetFontRunState(CInterpretor& interpreter) {
  // The cell is taken by reference, so the assignment below fills the interpreter's own slot and
  // later calls find the same state.
  void*& cell = interpreter.GetFontCells()[kStateCell];
  if (cell == nullptr) {
    auto state = std::make_shared<FontRunState>();
    cell = new std::shared_ptr<FontRunState>(std::move(state));
  }
  return *static_cast<std::shared_ptr<FontRunState>*>(cell);
}

// The end of a run lets go of the cells; the containers and Fonts still alive keep the state.
void ReleaseFontRunState(CInterpretor& interpreter) {
  // Clearing the cell matters: a later GetFontRunState would otherwise copy from a deleted pointer
  // instead of making a new state.
  void*& cell = interpreter.GetFontCells()[kStateCell];
  delete static_cast<std::shared_ptr<FontRunState>*>(cell);
  cell = nullptr;
}

CIFontContainer::CIFontContainer(CInterpretor& interpreter)
    : m_interpreter(&interpreter), m_state(GetFontRunState(interpreter)) {
  MakeDefaultFonts(interpreter, *m_state);
  // Needs the default fonts made just above. An override of SetFont in a derived class is not
  // reached from this constructor.
  SetFont(m_state->defaultScriptFont);
  m_state->containers.push_back(this);
}

CIFontContainer::~CIFontContainer() {
  auto& containers = m_state->containers;
  containers.erase(std::remove(containers.begin(), containers.end(), this), containers.end());
  // While a run ends its Fonts may be gone already; their counts no longer matter then.
  if (m_font != nullptr && !m_interpreter->IsTearingDown()) m_font->ReleaseReference();
}

void CIFontContainer::SetFont(CIFont* font) {
  // Without this test, setting the same font again would count and release for nothing.
  if (font == m_font) return;
  if (font != nullptr) font->AddReference();
  if (m_font != nullptr && !m_interpreter->IsTearingDown()) m_font->ReleaseReference();
  m_font = font;
}

void CIFontContainer::GetTextExtent(win::HDC dc, const char* text, win::SIZE* size) const {
  *size = {0, 0};
  if (dc == nullptr || text == nullptr) return;
  win::HGDIOBJ previous = nullptr;
  if (m_font != nullptr && m_font->GetHandle() != nullptr) previous = win::SelectObject(dc, m_font->GetHandle());
  win::SIZE extent = {0, 0};
  if (win::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent)) {
    // At 96 pixels per inch a measured height of 30 becomes 30 * 96 / 72 = 40. A failed
    // measurement leaves the 0 x 0 set at the top.
    size->cy = win::MulDiv(extent.cy, win::GetDeviceCaps(dc, win::LOGPIXELSY), 72);
    size->cx = win::MulDiv(extent.cx, win::GetDeviceCaps(dc, win::LOGPIXELSX), 72);
  }
  // Puts back the caller's font, so that the context does not keep a handle this container's font
  // may later delete.
  if (previous != nullptr) win::SelectObject(dc, previous);
}

CIFont* GetDefaultScriptFont(CInterpretor& interpreter) {
  std::shared_ptr<FontRunState> state = GetFontRunState(interpreter);
  MakeDefaultFonts(interpreter, *state);
  return state->defaultScriptFont;
}

CIFont* GetGuiFont(CInterpretor& interpreter) {
  std::shared_ptr<FontRunState> state = GetFontRunState(interpreter);
  // The result is borrowed: the state holds the reference, and the pointer is null if the font
  // could not be made.
  MakeDefaultFonts(interpreter, *state);
  return state->guiFont;
}
