/*
 * Answers metric queries in two stages: fixed frame sizes and counts come from constants, while
 * the screen sizes are asked of the window manager on each call.
 */
#include "platform/window/system_metrics.h"

#include "platform/window/headless_modes.h"
#include "platform/window/wm_state.h"

namespace win {

int GetSystemMetrics(int index) {
  using namespace platform::metrics;
  switch (index) {
    case SM_CXVSCROLL: return kScrollBar;
    case SM_CYHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CYMENU: return kMenuBar;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return kDoubleClickArea;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CMONITORS: return 1;
    case SM_CXSMICON:
    case SM_CYSMICON: return kSmallIconSide;
    case SM_CXSIZE: return kCaptionButtonWidth;
    case SM_CYSIZE: return kCaptionButtonHeight;
    case SM_CXSMSIZE:
    // One less than the small caption height: 15 - 1 = 14.
    case SM_CYSMSIZE: return kSmallCaption - 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kIconSide;
    // Not an answer yet: the screen sizes and unknown indexes go on to the second switch.
    default: break;
  }
  using platform::wm::ScreenHeight;
  using platform::wm::ScreenWidth;
  switch (index) {
    case SM_CXSCREEN: return platform::wm::PrimaryScreenWidth();
    case SM_CYSCREEN: return platform::wm::PrimaryScreenHeight();
    case SM_CXVIRTUALSCREEN: return ScreenWidth();
    case SM_CYVIRTUALSCREEN: return ScreenHeight();
    // An unknown index and a true 0, such as the virtual screen's origin, look the same to the
    // caller.
    default: return 0;
  }
}

}  // namespace win
