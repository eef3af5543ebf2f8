// The built-in member tables, one per class, in class-id order. Each table starts with its
// {class id, class name} record and ends with a record whose name is null.
#pragma once

#include <cstdint>

#include "engine/compiler/class_ids.h"
#include "engine/compiler/member_record.h"

// The keyword table "Interpretor" (class id 0): spellings of keywords, operators and
// punctuation mapped to their token numbers.
extern const MemberRecord kKeywordMembers[];

extern const MemberRecord kMathMembers[];
extern const MemberRecord kStringMembers[];
extern const MemberRecord kKeyboardMembers[];
extern const MemberRecord kSurfaceMembers[];
extern const MemberRecord kSpriteMembers[];
extern const MemberRecord kPointArrayMembers[];
extern const MemberRecord kSystemMembers[];
extern const MemberRecord kProgramMembers[];
extern const MemberRecord kDisplayMembers[];
extern const MemberRecord kWindowMembers[];
extern const MemberRecord kEditorMembers[];
extern const MemberRecord kEditMembers[];
extern const MemberRecord kRichEditMembers[];
extern const MemberRecord kBankMembers[];
extern const MemberRecord kDiskMembers[];
extern const MemberRecord kFileMembers[];
extern const MemberRecord kIniMembers[];
extern const MemberRecord kSoundMembers[];
extern const MemberRecord kBinaryMembers[];
extern const MemberRecord kRegistryMembers[];
extern const MemberRecord kFontMembers[];
extern const MemberRecord kMusicMembers[];
extern const MemberRecord kMODPlayerMembers[];
extern const MemberRecord kVoiceMembers[];
extern const MemberRecord kCDAudioMembers[];
extern const MemberRecord kQTimeMembers[];
extern const MemberRecord kMessageBoxMembers[];
extern const MemberRecord kSelectorMembers[];
extern const MemberRecord kPrinterMembers[];
extern const MemberRecord kMenuMembers[];
extern const MemberRecord kTimerMembers[];
extern const MemberRecord kClipboardMembers[];
extern const MemberRecord kProcessMembers[];
extern const MemberRecord kSharedLibraryMembers[];
extern const MemberRecord kVyxMembers[];
extern const MemberRecord kVyxPlayerMembers[];
extern const MemberRecord kVyxChannelMembers[];
extern const MemberRecord kVyxUserMembers[];
extern const MemberRecord kVyxServerMembers[];
extern const MemberRecord kVyxConnectionMembers[];
extern const MemberRecord kVyxSessionMembers[];
extern const MemberRecord kVyxSocketMembers[];
extern const MemberRecord kVyxStatsMembers[];
extern const MemberRecord kSerialMembers[];
extern const MemberRecord kButtonMembers[];
extern const MemberRecord kCheckBoxMembers[];
extern const MemberRecord kRadioButtonMembers[];
extern const MemberRecord kGroupBoxMembers[];
extern const MemberRecord kStaticTextMembers[];
extern const MemberRecord kVideoMembers[];
extern const MemberRecord kScrollBarMembers[];
extern const MemberRecord kListBoxMembers[];
extern const MemberRecord kComboBoxMembers[];
extern const MemberRecord kSpinMembers[];
extern const MemberRecord kSliderMembers[];
extern const MemberRecord kProgressBarMembers[];
extern const MemberRecord kAnimationMembers[];
extern const MemberRecord kTrayIconMembers[];

// The member table of built-in class id 1 to 60; null outside that range.
const MemberRecord* BuiltinMemberTable(std::int32_t classId);

// Number of records of a table after its first one (the members).
std::int32_t CountMembers(const MemberRecord* table);
