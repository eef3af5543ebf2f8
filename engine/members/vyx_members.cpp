// The Vyx classes' members.
#include "engine/members/member_tables.h"
#include "engine/members/vyx_members.h"

// Defines seven member tables, one for each Vyx class, that pair the ids in vyx_members.h with
// script names. Every table has the same shape: a head record with the class id and class name,
// the members in id order, and a closing record with a null name. M is defined anew before each
// table, because the same member name has a different id from class to class and must be looked up
// in that class's own enum.
#define M(name) {static_cast<std::int32_t>(VyxMember::name), #name, kOwnerNone, 0}
// The head record holds a class id in the field where the records below it hold a member id, so
// the first member, Connect, sits at index 1.
const MemberRecord kVyxMembers[] = {
    {kClassVyx, "Vyx", kOwnerNone, 0},
    M(Connect),
    M(HostServer),
    M(GetPlayerCount),
    M(GetServerCount),
    M(GetPlayer),
    M(GetServer),
    M(SetPrivateData),
    M(GetPrivateData),
    M(GetStats),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

// The #undef above is required: redefining a macro with a different body is an error while the old
// definition stands.
#define M(name) {static_cast<std::int32_t>(VyxPlayerMember::name), #name, kOwnerNone, 0}
// The On... entries are ordinary records here, with the same owner and last field as the methods
// around them.
const MemberRecord kVyxPlayerMembers[] = {
    {kClassVyxPlayer, "VyxPlayer", kOwnerNone, 0},
    M(GetName),
    M(GetChannelCount),
    M(GetChannel),
    M(GetIP),
    M(GetPort),
    M(GetServerIP),
    M(SignOn),
    M(OnConnected),
    M(OnDisconnected),
    M(OnSignedOn),
    M(OnSignedOff),
    M(OnMsgFromServer),
    M(OnNameChanged),
    M(OnMessage),
    M(SetName),
    M(GetMOTD),
    M(IsValid),
    M(IsConnected),
    M(SendText),
    M(BlastText),
    M(GetId),
    M(SetPrivateData),
    M(GetPrivateData),
    M(GetStats),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

// M(SendText) now yields 6, where the player table's M gave 19.
#define M(name) {static_cast<std::int32_t>(VyxChannelMember::name), #name, kOwnerNone, 0}
const MemberRecord kVyxChannelMembers[] = {
    {kClassVyxChannel, "VyxChannel", kOwnerNone, 0},
    M(BlastText),
    M(GetUserCount),
    M(GetUser),
    M(IsMaster),
    M(GetMaster),
    M(SendText),
    M(GetPlayer),
    M(OnUserIsOn),
    M(OnUserJoined),
    M(OnUserLeft),
    M(GetName),
    M(IsValid),
    M(GetId),
    M(SetPrivateData),
    M(GetPrivateData),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

#define M(name) {static_cast<std::int32_t>(VyxUserMember::name), #name, kOwnerNone, 0}
// GetPrivateData, the last member, has id 9, and no constants follow it.
const MemberRecord kVyxUserMembers[] = {
    {kClassVyxUser, "VyxUser", kOwnerNone, 0},
    M(BlastText),
    M(GetName),
    M(GetIP),
    M(SendText),
    M(GetChannel),
    M(IsValid),
    M(GetId),
    M(SetPrivateData),
    M(GetPrivateData),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

#define M(name) {static_cast<std::int32_t>(VyxServerMember::name), #name, kOwnerNone, 0}
// The two session events stand at the end, as ids 17 and 18, after GetStats at 16.
const MemberRecord kVyxServerMembers[] = {
    {kClassVyxServer, "VyxServer", kOwnerNone, 0},
    M(GetConnectionCount),
    M(GetConnection),
    M(GetServerIP),
    M(GetPort),
    M(SetMOTD),
    M(SendText),
    M(OnNewConnection),
    M(OnDeadConnection),
    M(BlastText),
    M(GetSession),
    M(GetSessionCount),
    M(Disconnect),
    M(IsValid),
    M(SetPrivateData),
    M(GetPrivateData),
    M(GetStats),
    M(OnSessionCreated),
    M(OnSessionDestroyed),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

#define M(name) {static_cast<std::int32_t>(VyxConnectionMember::name), #name, kOwnerNone, 0}
// OnSessionLeft (10) and OnSessionJoined (12) are not neighbours; BlastText has the id between
// them.
const MemberRecord kVyxConnectionMembers[] = {
    {kClassVyxConnection, "VyxConnection", kOwnerNone, 0},
    M(GetSessionCount),
    M(GetSession),
    M(GetName),
    M(GetClientIP),
    M(GetVersion),
    M(GetServer),
    M(SignOff),
    M(SendText),
    M(OnMsgFromClient),
    M(OnSessionLeft),
    M(BlastText),
    M(OnSessionJoined),
    M(IsValid),
    M(GetId),
    M(SetPrivateData),
    M(GetPrivateData),
    M(GetStats),
    {0, nullptr, kOwnerNone, 0},
};
#undef M

#define M(name) {static_cast<std::int32_t>(VyxSessionMember::name), #name, kOwnerNone, 0}
// GetConnectionCount and GetConnection are 1 and 2 here as in the server table, but M reads them
// from VyxSessionMember.
const MemberRecord kVyxSessionMembers[] = {
    {kClassVyxSession, "VyxSession", kOwnerNone, 0},
    M(GetConnectionCount),
    M(GetConnection),
    M(SignOff),
    M(SendText),
    M(BlastText),
    M(GetName),
    M(IsValid),
    M(GetId),
    M(SetPrivateData),
    M(GetPrivateData),
    {0, nullptr, kOwnerNone, 0},
};
#undef M
