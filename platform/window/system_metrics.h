// System metrics answered from the virtual desktop (one monitor at 0,0; its size is set with
// platform::headless::ResetDesktop, 1024 x 768 by default) and from the classic frame sizes that
// the layer's non-client areas use.
#pragma once

#include "platform/base/win_types.h"

namespace win {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

// 0 for an index the layer does not know.
int GetSystemMetrics(int index);

}  // namespace win

namespace platform::metrics {

// The classic frame sizes behind the non-client metrics.
inline constexpr int kBorder = 1;
inline constexpr int kDialogFrame = 3;
inline constexpr int kSizingFrame = 4;
inline constexpr int kEdge = 2;
inline constexpr int kCaption = 19;
inline constexpr int kSmallCaption = 15;
inline constexpr int kMenuBar = 19;
inline constexpr int kScrollBar = 16;
inline constexpr int kIconSide = 32;
inline constexpr int kSmallIconSide = 16;
inline constexpr int kCaptionButtonWidth = 18;
inline constexpr int kCaptionButtonHeight = 18;
inline constexpr int kDoubleClickArea = 4;
inline constexpr win::UINT kDoubleClickTimeMs = 500;

}  // namespace platform::metrics
