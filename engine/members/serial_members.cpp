// Serial: a serial port's members 1 to 15 and the transfer-mode constants 17 to 19.
#include "engine/members/member_tables.h"
#include "engine/members/serial_members.h"

// Ties Serial's member ids to their script names, both taken from one enumerator: M(Send) expands
// to {5, "Send", kOwnerNone, 0}.
#define M(name) {static_cast<std::int32_t>(SerialMember::name), #name, kOwnerNone, 0}

// Id 16 is kSerialFirstStaticId and has no record; the mode constants, numbered by hand, go on
// from 17.
const MemberRecord kSerialMembers[] = {
    {kClassSerial, "Serial", kOwnerNone, 0},
    M(OpenPort),
    M(ClosePort),
    M(SetRate),
    M(GetRate),
    M(Send),
    M(ReceiveLong),
    M(ReceiveDouble),
    M(ReceiveString),
    M(ReceiveBinary),
    M(SetMode),
    M(GetMode),
    M(IsOpen),
    M(GetPortName),
    M(SetTimeOut),
    M(GetTimeOut),
    // Constants.
    {17, "TRANSFER_MODE_RAW", kOwnerNone, 0},
    {18, "TRANSFER_MODE_KORVANE", kOwnerNone, 0},
    {19, "TRANSFER_MODE_UNKNOWN", kOwnerNone, 0},
    {0, nullptr, 0, 0},
};
