// Cursors and icons as user objects: the standard cursors and icons (made and drawn by the layer's
// own code, shared: loading one twice answers the same handle), the cursor the desktop shows, and
// drawing an icon into a DC. Icons and cursors made with CreateIconIndirect (icons.h) work the
// same everywhere a loaded one does.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace win {

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;

inline const CHAR* MakeIntResource(WORD id) { return reinterpret_cast<const CHAR*>(static_cast<std::uintptr_t>(id)); }

inline const CHAR* const IDC_ARROW = MakeIntResource(32512);
inline const CHAR* const IDC_IBEAM = MakeIntResource(32513);
inline const CHAR* const IDC_WAIT = MakeIntResource(32514);
inline const CHAR* const IDC_CROSS = MakeIntResource(32515);
inline const CHAR* const IDC_UPARROW = MakeIntResource(32516);
inline const CHAR* const IDC_SIZENWSE = MakeIntResource(32642);
inline const CHAR* const IDC_SIZENESW = MakeIntResource(32643);
inline const CHAR* const IDC_SIZEWE = MakeIntResource(32644);
inline const CHAR* const IDC_SIZENS = MakeIntResource(32645);
inline const CHAR* const IDC_SIZEALL = MakeIntResource(32646);
inline const CHAR* const IDC_NO = MakeIntResource(32648);

inline const CHAR* const IDI_APPLICATION = MakeIntResource(32512);
inline const CHAR* const IDI_HAND = MakeIntResource(32513);
inline const CHAR* const IDI_QUESTION = MakeIntResource(32514);
inline const CHAR* const IDI_EXCLAMATION = MakeIntResource(32515);
inline const CHAR* const IDI_ASTERISK = MakeIntResource(32516);
inline const CHAR* const IDI_WINLOGO = MakeIntResource(32517);
inline const CHAR* const IDI_ERROR = IDI_HAND;
inline const CHAR* const IDI_WARNING = IDI_EXCLAMATION;
inline const CHAR* const IDI_INFORMATION = IDI_ASTERISK;

// The program's own icon, resource 100 of the running module.
inline constexpr WORD kProgramIconId = 100;

// A standard cursor (null instance); null with ERROR_RESOURCE_NAME_NOT_FOUND for anything else.
HCURSOR LoadCursor(HINSTANCE instance, const CHAR* name);
// A standard icon (null instance), or the program's icon 100 (any instance).
HICON LoadIcon(HINSTANCE instance, const CHAR* name);

// The cursor the desktop shows (null: none); answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Draws the icon (or cursor) at x, y scaled to width x height (0: its own size), leaving the
// transparent pixels alone. With DI_MASK alone the opaque pixels are drawn black; with DI_IMAGE
// alone every pixel is drawn. `brush` and `step` (animation) are not used by static images.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

}  // namespace win

namespace platform {

// The IDC_ value of a standard cursor's handle, else 0.
int StandardCursorId(win::HCURSOR cursor);

}  // namespace platform
