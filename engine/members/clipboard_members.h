// The member ids of Clipboard, shared by its member table (clipboard_members.cpp) and the class
// (system/clipboard_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class ClipboardMember : std::int32_t {
  HasText = 1,
  HasImage = 2,
  GetText = 3,
  GetImage = 4,
  PutData = 5,
  HasSound = 6,
  GetSound = 7,
  HasBinary = 8,
  GetBinary = 9,
  Cleanup = 10,
};
