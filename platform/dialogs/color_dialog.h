// The colour dialog: 48 basic colours, the row of the caller's 16 custom colours, red, green and
// blue Edits, "Add to Custom Colors", OK and Cancel. A click on a swatch takes its colour into the
// Edits; OK answers what they hold (each kept within 0-255). CC_RGBINIT starts from rgbResult,
// else from black. The custom colours are the caller's and change only through the button.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace win {

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  const CHAR* lpTemplateName;
};

// The record's size in the 32-bit layout, accepted as well as this build's own.
inline constexpr DWORD kChooseColorSize32 = 36;
inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;

// TRUE when confirmed (rgbResult the colour), FALSE when cancelled or refused (CommDlgExtendedError:
// CDERR_STRUCTSIZE for a wrong size, CDERR_INITIALIZATION without custom colours).
BOOL ChooseColorA(CHOOSECOLORA* choose);

}  // namespace win

namespace platform::dialogs {
// The basic colours in the order shown (COLORREF), and the control ids of the Edits.
const win::COLORREF* BasicColours();
inline constexpr int kBasicColourCount = 48;
inline constexpr int kRedEditId = 0x2C2;
inline constexpr int kGreenEditId = 0x2C3;
inline constexpr int kBlueEditId = 0x2C4;
inline constexpr int kAddCustomId = 0x2C8;
}  // namespace platform::dialogs
