// The member ids of Selector, shared by its member table (selector_members.cpp) and the class
// (gui/selector_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class SelectorMember : std::int32_t {
  ChooseColorDialog = 1,
  GetChosenColor = 2,
  SaveFileDialog = 3,
  OpenFileDialog = 4,
  ChooseFontDialog = 5,
  PrintDialog = 6,
  GetOneFile = 7,
  GetFiles = 8,
  HasManyFiles = 9,
  GetSelectedFont = 10,
  GetSelectedFontColor = 11,
  PrintSetupDialog = 12,
  GetFromPage = 13,
  GetToPage = 14,
  GetCopyCount = 15,
  GetFontList = 16,
  GetNFonts = 17,
  ChooseDirectory = 18,
};

// Member ids above this one are the class's constants.
inline constexpr std::int32_t kSelectorFirstStaticId = 19;
