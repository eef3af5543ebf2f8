// The list of built-in member tables by class id. A class whose members are not known to the
// compiler yet has a table holding only its name record; giving a class its members means adding
// engine/members/<class>_members.cpp and pointing its line below at that table.
#include "engine/members/member_tables.h"

namespace {

#define NAME_ONLY(table, id, name) const MemberRecord table[] = {{id, name, kOwnerNone, 0}, {0, nullptr, 0, 0}}

NAME_ONLY(kGameInputNames, kClassGameInput, "GameInput");
NAME_ONLY(kFFDeviceNames, kClassFFDevice, "FFDevice");

#undef NAME_ONLY

// Index = class id; entry 0 is unused here (the keyword table is kKeywordMembers).
const MemberRecord* const kTables[kClassTableCount] = {
    nullptr,
    kSpriteMembers,       // 1
    kMathMembers,         // 2
    kDiskMembers,         // 3
    kKeyboardMembers,     // 4
    kPrinterMembers,      // 5
    kFileMembers,         // 6
    kFontMembers,         // 7
    kStringMembers,       // 8
    kSurfaceMembers,      // 9
    kPointArrayMembers,   // 10
    kVideoMembers,        // 11
    kAnimationMembers,    // 12
    kSoundMembers,        // 13
    kMusicMembers,        // 14
    kButtonMembers,       // 15
    kEditMembers,         // 16
    kComboBoxMembers,     // 17
    kSelectorMembers,     // 18
    kListBoxMembers,      // 19
    kRadioButtonMembers,  // 20
    kCheckBoxMembers,     // 21
    kQTimeMembers,        // 22
    kCDAudioMembers,      // 23
    kIniMembers,          // 24
    kVyxMembers,          // 25
    kVyxPlayerMembers,    // 26
    kVyxChannelMembers,   // 27
    kVyxUserMembers,      // 28
    kVyxServerMembers,    // 29
    kVyxConnectionMembers, // 30
    kVyxSessionMembers,   // 31
    kVyxSocketMembers,    // 32
    kVyxStatsMembers,     // 33
    kScrollBarMembers,    // 34
    kMessageBoxMembers,   // 35
    kMenuMembers,         // 36
    kTimerMembers,          // 37
    kGameInputNames,      // 38
    kSystemMembers,       // 39
    kSharedLibraryMembers,  // 40
    kBinaryMembers,       // 41
    kRegistryMembers,     // 42
    kProgressBarMembers,  // 43
    kSliderMembers,       // 44
    kSpinMembers,         // 45
    kGroupBoxMembers,     // 46
    kRichEditMembers,     // 47
    kStaticTextMembers,   // 48
    kFFDeviceNames,       // 49
    kClipboardMembers,    // 50
    kMODPlayerMembers,    // 51
    kProcessMembers,      // 52
    kVoiceMembers,        // 53
    kSerialMembers,       // 54
    kTrayIconMembers,     // 55
    kProgramMembers,      // 56
    kDisplayMembers,      // 57
    kWindowMembers,       // 58
    kEditorMembers,       // 59
    kBankMembers,         // 60
};

}  // namespace

const MemberRecord* BuiltinMemberTable(std::int32_t classId) {
  return IsBuiltinClassId(classId) ? kTables[classId] : nullptr;
}

std::int32_t CountMembers(const MemberRecord* table) {
  std::int32_t count = 0;
  if (table != nullptr) {
    for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) ++count;
  }
  return count;
}
