// The member ids of Menu, shared by its member table (menu_members.cpp) and the class
// (gui/menu_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class MenuMember : std::int32_t {
  InsertItem = 1,
  InsertItemSeparator = 2,
  CheckItem = 3,
  UnCheckItem = 4,
  CheckRadioItem = 5,
  EnableItem = 6,
  DisableItem = 7,
  IsChecked = 8,
  IsEnabled = 9,
  DeleteItem = 10,
  ModifyItem = 11,
  GetItemString = 12,
  OnSelectItem = 13,
  OpenPopupMenu = 14,
  SetPrivateData = 15,
  GetPrivateData = 16,
};

// Member ids above this one are the class's constants.
inline constexpr std::int32_t kMenuFirstStaticId = 17;
