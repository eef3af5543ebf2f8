// The 37 members every window class shares, as the control classes list them (ids 1 to 37), and
// the ten shared window constants that follow each class's first static id.
#pragma once

// Supplies the member and constant rows that Button, CheckBox, RadioButton and GroupBox have in
// common, as lists spliced into their table initializers. Both lists expand through a two-argument
// M(id, name), which the including file must define before it uses them. Neither list ends in a
// comma, so the table writes one after each.
#define SHARED_CONTROL_MEMBERS                                                                         \
  M(1, "GetX"), M(2, "GetY"), M(3, "GetWidth"), M(4, "GetHeight"), M(5, "Show"), M(6, "Hide"),          \
      M(7, "IsVisible"), M(8, "SetPosition"), M(9, "SetSize"), M(10, "ToBack"), M(11, "SetTopMost"),    \
      M(12, "Enable"), M(13, "Disable"), M(14, "IsEnabled"), M(15, "SetText"), M(16, "GetText"),        \
      M(17, "ToFront"), M(18, "GetXMouse"), M(19, "GetYMouse"), M(20, "SetColor"), M(21, "SetBackColor"), \
      M(22, "GetColor"), M(23, "GetBackColor"), M(24, "SetFont"), M(25, "GetFont"),                     \
      M(26, "GetParentWindow"), M(27, "HasAttribute"), M(28, "SetPrivateData"), M(29, "GetPrivateData"), \
      M(30, "GetXScreen"), M(31, "GetYScreen"), M(32, "GetXWindow"), M(33, "GetYWindow"),               \
      M(34, "SetFocus"), M(35, "HasFocus"), M(36, "OnKeyDown"), M(37, "OnKeyUp")

// The id passed as first gets no record: Button passes 42, so NOBORDER is 43 and OKF_ALT is 52.
#define SHARED_CONTROL_CONSTANTS(first)                                                                  \
  M((first) + 1, "NOBORDER"), M((first) + 2, "TABSTOP"), M((first) + 3, "STATICEDGE"),                 \
      M((first) + 4, "VSCROLL"), M((first) + 5, "HSCROLL"), M((first) + 6, "HIDDEN"),                  \
      M((first) + 7, "BORDER"), M((first) + 8, "OKF_SHIFT"), M((first) + 9, "OKF_CONTROL"),            \
      M((first) + 10, "OKF_ALT")
