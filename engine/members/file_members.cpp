// File: members 1 to 12 on a File object; the mode and reading flags (ids 14 to 19, first static
// id 13) through the class, File.READONLY.
#include "engine/members/member_tables.h"
#include "engine/members/file_members.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kFileMembers[] = {
    {kClassFile, "File", kOwnerNone, 0},
    M(kFileOpen, "Open"),
    M(kFileCreate, "Create"),
    M(kFileClose, "Close"),
    M(kFileReadLn, "ReadLn"),
    M(kFileWriteLn, "WriteLn"),
    M(kFileSetPosition, "SetPosition"),
    M(kFileGetPosition, "GetPosition"),
    M(kFileGetLength, "GetLength"),
    M(kFileRead, "Read"),
    M(kFileWrite, "Write"),
    M(kFileGetFilePath, "GetFilePath"),
    M(kFileIsOpened, "IsOpened"),
    M(kFileReadonly, "READONLY"),
    M(kFileWriteonly, "WRITEONLY"),
    M(kFileReadwrite, "READWRITE"),
    M(kFileSkipspaces, "SKIPSPACES"),
    M(kFileHandlequotes, "HANDLEQUOTES"),
    M(kFileReturnquotes, "RETURNQUOTES"),
    {0, nullptr, 0, 0},
};
