// Classic 3-D drawing in the system colours, for the layer's own frames and controls.
//
// DrawEdge draws up to two one-pixel rings inside the rectangle, the outer first: each ring's left
// and top lines in its light colour, then its right and bottom lines (the right-top and left-bottom
// corner pixels included) in its dark colour. Raised outer: 3-D light / 3-D dark shadow; sunken
// outer: shadow / highlight; raised inner: highlight / shadow; sunken inner: 3-D dark shadow / 3-D
// light. BF_MIDDLE fills the rest with the button face; BF_ADJUST leaves the rest in the rectangle.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"

namespace win {

inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_ADJUST = 0x2000;

inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_ADJUSTRECT = 0x2000;

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// Inverts every other pixel of the rectangle's one-pixel frame (those whose x + y is even), so a
// second call takes it away.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// DFC_BUTTON faces: push (raised; pushed or checked: a dark shadow ring around a shadow ring), check
// box and radio button (a sunken square or circle of the rectangle's smaller side at its left,
// centred vertically, with the window colour inside, the button face when pushed or inactive, and
// the mark in the window text colour, grey text when inactive). DFCS_ADJUSTRECT leaves the face's
// interior in the rectangle.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

}  // namespace win
