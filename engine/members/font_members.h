// The member ids of Font, shared by its member table (font_members.cpp) and the class
// (gui/fonts/font_class.cpp). An enumerator is spelt as scripts write the member. The members are
// called on a Font object; the weight and style constants are static members (Font.BOLD), in id
// order from kFontFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class FontMember : std::int32_t {
  GetFaceName = 1,
  GetHeight = 2,
  GetWeight = 3,
  IsItalic = 4,
  IsUnderline = 5,
  IsStrikeOut = 6,
  THIN = 8,
  EXTRALIGHT = 9,
  LIGHT = 10,
  NORMAL = 11,
  MEDIUM = 12,
  SEMIBOLD = 13,
  BOLD = 14,
  EXTRABOLD = 15,
  HEAVY = 16,
  ITALIC = 17,
  UNDERLINE = 18,
  STRIKEOUT = 19,
  FIXEDPITCH = 20,
  VARIABLEPITCH = 21,
};

inline constexpr std::int32_t kFontFirstStaticId = 7;
