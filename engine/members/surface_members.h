// The member ids of Surface, shared by its member table (surface_members.cpp) and the class
// (graphics/surface_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class SurfaceMember : std::int32_t {
  Write = 1, WriteLn, MoveTo, Line, LineTo, Ellipse, Rectangle, DrawPolygon, SetPenColor, SetFillColor,
  SetFillGradientColor, SetFillGradientDir, SetPenGradientColor, SetPenGradientDir, SetPenSize, SetFont,
  SetAntiAlias, SetDrawMode, SetTransparentMode, Fill, Rotate, DrawText, SetPixel, GetDepth, GetPixelWidth,
  GetPixelHeight, LoadImage, SaveImage, GetPixel, GetPixelIndex, Copy, Stretch, Scroll, ReverseX, ReverseY,
  ReplaceColor, Clear, GetXPos, GetYPos, ClearSprites, UpdateSprites, DrawSprites, ScrollSprites, GetFirstSprite,
  GetLastSprite, GetNextSprite, GetPrevSprite, DeleteSprites, SetAutoBack, SetAutoRefresh, Refresh, CaptureScreen,
  CaptureWindow, SetBackgroundColor, GetBackgroundColor, IsAutoBack, IsAutoRefresh, EraseRect, SetWrapping,
  IsWrapping, GetFont, Lock, Unlock, GetStringWidth, GetStringHeight,
  // Constants (first static id 66).
  COPYALL = 67, INVERT, XOR, AND, OR, BLENDING, USEIMAGEPALETTE, USEIMAGEDEPTH, AUTOSIZE, BMP, JPEG, PNG, RED,
  GREEN, BLUE, WHITE, BLACK, LIGHTGRAY, DARKGRAY, ADD,
};

inline constexpr std::int32_t kSurfaceFirstStaticId = 66;
