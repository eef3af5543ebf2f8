// Binary: members 1 to 33 on a Binary object; the byte orders (ids 35 to 37, first static id 34)
// through the class, Binary.BIG_ENDIAN.
#include "engine/members/member_tables.h"
#include "engine/members/binary_members.h"

// The enumerator supplies both id and script name, so renaming it renames the member: M(GetWord)
// gives 7 and "GetWord".
#define M(name) {static_cast<std::int32_t>(BinaryMember::name), #name, kOwnerNone, 0}
// Operands of # and ## are not macro-expanded, so ORDER(BIG_ENDIAN) gives 36 and "BIG_ENDIAN" even
// where BIG_ENDIAN is a macro.
#define ORDER(name) {static_cast<std::int32_t>(BinaryMember::name##_ORDER), #name, kOwnerNone, 0}

// CountMembers skips the leading class record and stops at the null name, giving 36 here.
const MemberRecord kBinaryMembers[] = {
    {kClassBinary, "Binary", kOwnerNone, 0},
    M(LoadData),
    M(SaveData),
    M(AllocateData),
    M(FreeData),
    M(ReSizeData),
    M(GetDataSize),
    M(GetWord),
    M(GetLong),
    M(GetByte),
    M(GetChar),
    M(GetDouble),
    M(GetFloat),
    M(GetString),
    M(SetWord),
    M(SetLong),
    M(SetByte),
    M(SetChar),
    M(SetDouble),
    M(SetFloat),
    M(SetString),
    M(SetByteOrdering),
    M(GetByteOrdering),
    M(MoveData),
    M(CopyData),
    M(GetByteSize),
    M(GetWordSize),
    M(GetLongSize),
    M(GetCharSize),
    M(GetDoubleSize),
    M(GetStringSize),
    M(GetFloatSize),
    M(IsEqual),
    M(Find),
    ORDER(LITTLE_ENDIAN),
    ORDER(BIG_ENDIAN),
    ORDER(PDP_ENDIAN),
    {0, nullptr, 0, 0},
};
