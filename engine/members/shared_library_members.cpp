// SharedLibrary: members 1 to 4 on a SharedLibrary object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/shared_library_members.h"

#define M(name) {static_cast<std::int32_t>(SharedLibraryMember::name), #name, kOwnerNone, 0}

const MemberRecord kSharedLibraryMembers[] = {
    {kClassSharedLibrary, "SharedLibrary", kOwnerNone, 0},
    M(Load),
    M(Unload),
    M(CallFunction),
    M(IsLoaded),
    {0, nullptr, 0, 0},
};
