// VyxSocket: a plain TCP socket's members 1 to 20.
#include "engine/members/member_tables.h"
#include "engine/members/vyxsocket_members.h"

// Pairs the socket members' ids with their script names, both from one enumerator: M(Recv) gives
// {9, "Recv", kOwnerNone, 0}.
#define M(name) {static_cast<std::int32_t>(VyxSocketMember::name), #name, kOwnerNone, 0}

// The four events hold ids 12 to 15, between RecvLine and IsConnected, and not a range at the end.
const MemberRecord kVyxSocketMembers[] = {
    {kClassVyxSocket, "VyxSocket", kOwnerNone, 0},
    M(SetMode),
    M(Connect),
    M(Disconnect),
    M(Listen),
    M(Accept),
    M(GetLocalIP),
    M(GetRemoteIP),
    M(Send),
    M(Recv),
    M(SendLine),
    M(RecvLine),
    M(OnConnected),
    M(OnDisconnected),
    M(OnAccepted),
    M(OnReceived),
    M(IsConnected),
    M(SetTimeOut),
    M(SetPrivateData),
    M(GetPrivateData),
    M(GetStats),
    {0, nullptr, kOwnerNone, 0},
};
