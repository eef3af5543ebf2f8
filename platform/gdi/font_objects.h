// HFONT objects of the handle table and the stock fonts. Internal to platform/gdi.
#pragma once

#include <memory>

#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_table.h"

namespace platform::gdi {

class FontObject : public GdiObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kFont;
  FontObject() : GdiObject(kKind) {}
  win::LOGFONTA log_font{};
};

// SYSTEM_FONT ("System", a cell of 16, weight 700: every DC's first font) and DEFAULT_GUI_FONT
// ("MS Shell Dlg", lfHeight -11, weight 400); made on first use, never deleted. Null for another
// index.
std::shared_ptr<FontObject> StockFont(int index);

// What a DC selects in place of a handle that is no longer valid: the GUI font when the handle
// was a font's, else null.
std::shared_ptr<FontObject> FontForDeletedHandle(win::HGDIOBJ handle);

class DeviceContext;
// A new DC's font, and the end of a DC's font selection. DC lock held (or the DC not yet shared).
void SelectSystemFont(DeviceContext& dc);
void DropFontSelection(DeviceContext& dc);

}  // namespace platform::gdi
