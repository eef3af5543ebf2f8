// CIFontContainer: the font owner of every window object and every Surface. The interpreter
// keeps two default fonts for a run (the default script font, Arial 16 with a GDI font of its
// own, and the GUI font over DEFAULT_GUI_FONT) and a registry of the containers, so that a Font
// deleted while it is in use is replaced everywhere by the default script font.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/gdi_types.h"

class CInterpretor;
class CIFont;
class CIFontContainer;

// What the fonts of a run share; the interpreter's font cells hold it, and every container and
// Font keeps it alive (some of them outlive the cells at the end of a run).
struct FontRunState {
  CIFont* defaultScriptFont = nullptr;  // one reference held
  CIFont* guiFont = nullptr;            // one reference held
  std::vector<CIFontContainer*> containers;
};

// The run's state, made when there is none yet.
std::shared_ptr<FontRunState> GetFontRunState(CInterpretor& interpreter);

class CIFontContainer {
 public:
  // Makes the run's default fonts when they are missing, takes the default script font and joins
  // the registry.
  explicit CIFontContainer(CInterpretor& interpreter);
  // Leaves the registry and lets go of the current font.
  virtual ~CIFontContainer();
  CIFontContainer(const CIFontContainer&) = delete;
  CIFontContainer& operator=(const CIFontContainer&) = delete;

  // Counts a reference on the new font and releases one on the old.
  virtual void SetFont(CIFont* font);
  CIFont* GetFont() const { return m_font; }

  // The extent of a text in the current font on a device context, the width scaled by
  // LOGPIXELSX / 72 and the height by LOGPIXELSY / 72; 0 x 0 for a null context or text.
  void GetTextExtent(win::HDC dc, const char* text, win::SIZE* size) const;

  // The font of a container whose font goes while everything of a run is released.
  void ForgetFont() { m_font = nullptr; }
  CInterpretor& GetFontInterpreter() const { return *m_interpreter; }

 private:
  CInterpretor* m_interpreter;
  CIFont* m_font = nullptr;
  std::shared_ptr<FontRunState> m_state;
};

// The interpreter's default script font (the font dialog starts from it) and GUI font (the font
// of window objects); made on first use.
CIFont* GetDefaultScriptFont(CInterpretor& interpreter);
CIFont* GetGuiFont(CInterpretor& interpreter);
