// Process: members 1 to 8 on a Process object; the class has no constants.
#include "engine/members/member_tables.h"
#include "engine/members/process_members.h"

#define M(name) {static_cast<std::int32_t>(ProcessMember::name), #name, kOwnerNone, 0}

const MemberRecord kProcessMembers[] = {
    {kClassProcess, "Process", kOwnerNone, 0},
    M(SetCommandLine),
    M(GetCommandLine),
    M(Restart),
    M(Run),
    M(IsProcessRunning),
    M(GetExitCode),
    M(SendQuitMessage),
    M(Terminate),
    {0, nullptr, 0, 0},
};
