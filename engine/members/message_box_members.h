// The member ids of MessageBox, shared by its member table (message_box_members.cpp) and the
// class (gui/message_box_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class MessageBoxMember : std::int32_t {
  AbortRetryIgnoreBox = 1,
  OkBox = 2,
  OkCancelBox = 3,
  RetryCancelBox = 4,
  YesNoBox = 5,
  YesNoCancelBox = 6,
  SetIcon = 7,
  SetDefaultButton = 8,
};

// Member ids above this one are the class's constants.
inline constexpr std::int32_t kMessageBoxFirstStaticId = 9;
