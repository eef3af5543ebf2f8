#include "platform/gdi/system_colours.h"

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace platform::gdi {
namespace {

constexpr win::COLORREF kClassic[kSysColourCount] = {
    0xC0C0C0,  // scroll bar
    0x808000,  // desktop
    0x800000,  // active caption
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlighted text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3-D dark shadow
    0xC0C0C0,  // 3-D light
    0x000000,  // tooltip text
    0xE1FFFF,  // tooltip background
    0x000000,  // (no colour)
    0x800000,  // hot-tracked item
    0xD08410,  // active caption gradient
    0xB5B5B5,  // inactive caption gradient
    0x800000,  // highlighted menu item
    0xC0C0C0,  // menu bar
};

struct SysBrushes {
  std::shared_ptr<Brush> brushes[kSysColourCount];
};

SysBrushes* Build() {
  auto* s = new SysBrushes;
  for (int i = 0; i < kSysColourCount; ++i) {
    s->brushes[i] = std::make_shared<Brush>();
    s->brushes[i]->style = win::BS_SOLID;
    s->brushes[i]->colour = kClassic[i];
    AddObject(s->brushes[i], true);
  }
  return s;
}

}  // namespace

std::shared_ptr<Brush> SysColourBrush(int index) {
  if (index < 0 || index >= kSysColourCount) return nullptr;
  static SysBrushes* brushes = Build();
  return brushes->brushes[index];
}

}  // namespace platform::gdi

namespace win {

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= platform::gdi::kSysColourCount) return 0;
  return platform::gdi::kClassic[index];
}

HBRUSH GetSysColorBrush(int index) {
  auto brush = platform::gdi::SysColourBrush(index);
  return brush ? static_cast<HBRUSH>(brush->handle()) : nullptr;
}

}  // namespace win
