// Clipboard: members 1 to 10 on a Clipboard object; the class has no constants.
#include "engine/members/clipboard_members.h"
#include "engine/members/member_tables.h"

#define M(name) {static_cast<std::int32_t>(ClipboardMember::name), #name, kOwnerNone, 0}

const MemberRecord kClipboardMembers[] = {
    {kClassClipboard, "Clipboard", kOwnerNone, 0},
    M(HasText),
    M(HasImage),
    M(GetText),
    M(GetImage),
    M(PutData),
    M(HasSound),
    M(GetSound),
    M(HasBinary),
    M(GetBinary),
    M(Cleanup),
    {0, nullptr, 0, 0},
};
