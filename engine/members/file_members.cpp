// File: members 1 to 12 on a File object; the mode and reading flags (ids 14 to 19, first static
// id 13) through the class, File.READONLY.
#include "engine/members/member_tables.h"
#include "engine/members/file_members.h"

#define M(name) {static_cast<std::int32_t>(FileMember::name), #name, kOwnerNone, 0}

const MemberRecord kFileMembers[] = {
    {kClassFile, "File", kOwnerNone, 0},
    M(Open),
    M(Create),
    M(Close),
    M(ReadLn),
    M(WriteLn),
    M(SetPosition),
    M(GetPosition),
    M(GetLength),
    M(Read),
    M(Write),
    M(GetFilePath),
    M(IsOpened),
    M(READONLY),
    M(WRITEONLY),
    M(READWRITE),
    M(SKIPSPACES),
    M(HANDLEQUOTES),
    M(RETURNQUOTES),
    {0, nullptr, 0, 0},
};
