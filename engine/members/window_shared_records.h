// The records of the 37 members that every window class shares (ids 1 to 37) and of the ten
// shared window constants (ids F+1 to F+10 after a class's first static id F).
#pragma once

// The list expands to brace-enclosed entries, each with its comma, the last one too. A class can
// therefore write its own records straight after the macro, and a use of it takes no comma or
// semicolon of its own. The backslashes join the lines into one definition, so a new entry put in
// the middle needs one at its very end, or the macro stops there.
#define SHARED_WINDOW_MEMBER_RECORDS \
    {1, "GetX", kOwnerNone, 0}, \
    {2, "GetY", kOwnerNone, 0}, \
    {3, "GetWidth", kOwnerNone, 0}, \
    {4, "GetHeight", kOwnerNone, 0}, \
    {5, "Show", kOwnerNone, 0}, \
    {6, "Hide", kOwnerNone, 0}, \
    {7, "IsVisible", kOwnerNone, 0}, \
    {8, "SetPosition", kOwnerNone, 0}, \
    {9, "SetSize", kOwnerNone, 0}, \
    {10, "ToBack", kOwnerNone, 0}, \
    {11, "SetTopMost", kOwnerNone, 0}, \
    {12, "Enable", kOwnerNone, 0}, \
    {13, "Disable", kOwnerNone, 0}, \
    {14, "IsEnabled", kOwnerNone, 0}, \
    {15, "SetText", kOwnerNone, 0}, \
    {16, "GetText", kOwnerNone, 0}, \
    {17, "ToFront", kOwnerNone, 0}, \
    {18, "GetXMouse", kOwnerNone, 0}, \
    {19, "GetYMouse", kOwnerNone, 0}, \
    {20, "SetColor", kOwnerNone, 0}, \
    {21, "SetBackColor", kOwnerNone, 0}, \
    {22, "GetColor", kOwnerNone, 0}, \
    {23, "GetBackColor", kOwnerNone, 0}, \
    {24, "SetFont", kOwnerNone, 0}, \
    {25, "GetFont", kOwnerNone, 0}, \
    {26, "GetParentWindow", kOwnerNone, 0}, \
    {27, "HasAttribute", kOwnerNone, 0}, \
    {28, "SetPrivateData", kOwnerNone, 0}, \
    {29, "GetPrivateData", kOwnerNone, 0}, \
    {30, "GetXScreen", kOwnerNone, 0}, \
    {31, "GetYScreen", kOwnerNone, 0}, \
    {32, "GetXWindow", kOwnerNone, 0}, \
    {33, "GetYWindow", kOwnerNone, 0}, \
    {34, "SetFocus", kOwnerNone, 0}, \
    {35, "HasFocus", kOwnerNone, 0}, \
    {36, "OnKeyDown", kOwnerNone, 0}, \
    {37, "OnKeyUp", kOwnerNone, 0},

// With F = 100 the entries run from 101 (NOBORDER) to 110 (OKF_ALT); F itself is left to the
// class. The parentheses keep an argument that is an expression whole before the offset is added.
// F is evaluated once per entry, so it has to be a plain constant.
#define SHARED_WINDOW_CONSTANT_RECORDS(F) \
    {(F) + 1, "NOBORDER", kOwnerNone, 0}, \
    {(F) + 2, "TABSTOP", kOwnerNone, 0}, \
    {(F) + 3, "STATICEDGE", kOwnerNone, 0}, \
    {(F) + 4, "VSCROLL", kOwnerNone, 0}, \
    {(F) + 5, "HSCROLL", kOwnerNone, 0}, \
    {(F) + 6, "HIDDEN", kOwnerNone, 0}, \
    {(F) + 7, "BORDER", kOwnerNone, 0}, \
    {(F) + 8, "OKF_SHIFT", kOwnerNone, 0}, \
    {(F) + 9, "OKF_CONTROL", kOwnerNone, 0}, \
    {(F) + 10, "OKF_ALT", kOwnerNone, 0},
