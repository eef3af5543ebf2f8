// Binary: members 1 to 33 on a Binary object; the byte orders (ids 35 to 37, first static id 34)
// through the class, Binary.BIG_ENDIAN.
#include "engine/members/member_tables.h"
#include "engine/members/binary_members.h"

#define M(id, name) {id, name, kOwnerNone, 0}

const MemberRecord kBinaryMembers[] = {
    {kClassBinary, "Binary", kOwnerNone, 0},
    M(kBinaryLoadData, "LoadData"),
    M(kBinarySaveData, "SaveData"),
    M(kBinaryAllocateData, "AllocateData"),
    M(kBinaryFreeData, "FreeData"),
    M(kBinaryReSizeData, "ReSizeData"),
    M(kBinaryGetDataSize, "GetDataSize"),
    M(kBinaryGetWord, "GetWord"),
    M(kBinaryGetLong, "GetLong"),
    M(kBinaryGetByte, "GetByte"),
    M(kBinaryGetChar, "GetChar"),
    M(kBinaryGetDouble, "GetDouble"),
    M(kBinaryGetFloat, "GetFloat"),
    M(kBinaryGetString, "GetString"),
    M(kBinarySetWord, "SetWord"),
    M(kBinarySetLong, "SetLong"),
    M(kBinarySetByte, "SetByte"),
    M(kBinarySetChar, "SetChar"),
    M(kBinarySetDouble, "SetDouble"),
    M(kBinarySetFloat, "SetFloat"),
    M(kBinarySetString, "SetString"),
    M(kBinarySetByteOrdering, "SetByteOrdering"),
    M(kBinaryGetByteOrdering, "GetByteOrdering"),
    M(kBinaryMoveData, "MoveData"),
    M(kBinaryCopyData, "CopyData"),
    M(kBinaryGetByteSize, "GetByteSize"),
    M(kBinaryGetWordSize, "GetWordSize"),
    M(kBinaryGetLongSize, "GetLongSize"),
    M(kBinaryGetCharSize, "GetCharSize"),
    M(kBinaryGetDoubleSize, "GetDoubleSize"),
    M(kBinaryGetStringSize, "GetStringSize"),
    M(kBinaryGetFloatSize, "GetFloatSize"),
    M(kBinaryIsEqual, "IsEqual"),
    M(kBinaryFind, "Find"),
    M(kBinaryLittleEndian, "LITTLE_ENDIAN"),
    M(kBinaryBigEndian, "BIG_ENDIAN"),
    M(kBinaryPdpEndian, "PDP_ENDIAN"),
    {0, nullptr, 0, 0},
};
