// The member ids of the Vyx classes (Vyx, VyxPlayer, VyxChannel, VyxUser, VyxServer,
// VyxConnection, VyxSession), shared by their member tables (vyx_members.cpp) and the classes
// (net/). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

// Numbers the script members of the seven Vyx classes, each in its own scoped enum that counts
// from 1 without gaps. An id therefore means something only together with its class: 7 is
// SetPrivateData in Vyx, SignOn in VyxPlayer and GetPlayer in VyxChannel. Scoping also lets the
// enums repeat names such as SendText without a clash. The tables spell their script names from
// these enumerators, so a rename here changes what scripts must write.
enum class VyxMember : std::int32_t {
  Connect = 1,
  HostServer = 2,
  GetPlayerCount = 3,
  GetServerCount = 4,
  GetPlayer = 5,
  GetServer = 6,
  SetPrivateData = 7,
  GetPrivateData = 8,
  GetStats = 9,
};

enum class VyxPlayerMember : std::int32_t {
  GetName = 1,
  GetChannelCount = 2,
  GetChannel = 3,
  GetIP = 4,
  GetPort = 5,
  GetServerIP = 6,
  SignOn = 7,
  OnConnected = 8,
  OnDisconnected = 9,
  OnSignedOn = 10,
  OnSignedOff = 11,
  OnMsgFromServer = 12,
  OnNameChanged = 13,
  OnMessage = 14,
  SetName = 15,
  GetMOTD = 16,
  IsValid = 17,
  IsConnected = 18,
  SendText = 19,
  BlastText = 20,
  GetId = 21,
  SetPrivateData = 22,
  GetPrivateData = 23,
  GetStats = 24,
};

// No GetStats here, nor in VyxUserMember or VyxSessionMember; the other four enums have it.
enum class VyxChannelMember : std::int32_t {
  BlastText = 1,
  GetUserCount = 2,
  GetUser = 3,
  IsMaster = 4,
  GetMaster = 5,
  SendText = 6,
  GetPlayer = 7,
  OnUserIsOn = 8,
  OnUserJoined = 9,
  OnUserLeft = 10,
  GetName = 11,
  IsValid = 12,
  GetId = 13,
  SetPrivateData = 14,
  GetPrivateData = 15,
};

enum class VyxUserMember : std::int32_t {
  BlastText = 1,
  GetName = 2,
  GetIP = 3,
  SendText = 4,
  GetChannel = 5,
  IsValid = 6,
  GetId = 7,
  SetPrivateData = 8,
  GetPrivateData = 9,
};

// Unlike the player, channel, user, connection and session enums, this one has IsValid but no
// GetId.
enum class VyxServerMember : std::int32_t {
  GetConnectionCount = 1,
  GetConnection = 2,
  GetServerIP = 3,
  GetPort = 4,
  SetMOTD = 5,
  SendText = 6,
  OnNewConnection = 7,
  OnDeadConnection = 8,
  BlastText = 9,
  GetSession = 10,
  GetSessionCount = 11,
  Disconnect = 12,
  IsValid = 13,
  SetPrivateData = 14,
  GetPrivateData = 15,
  GetStats = 16,
  OnSessionCreated = 17,
  OnSessionDestroyed = 18,
};

enum class VyxConnectionMember : std::int32_t {
  GetSessionCount = 1,
  GetSession = 2,
  GetName = 3,
  GetClientIP = 4,
  GetVersion = 5,
  GetServer = 6,
  SignOff = 7,
  SendText = 8,
  OnMsgFromClient = 9,
  OnSessionLeft = 10,
  BlastText = 11,
  OnSessionJoined = 12,
  IsValid = 13,
  GetId = 14,
  SetPrivateData = 15,
  GetPrivateData = 16,
  GetStats = 17,
};

// SignOff is 3 here and 7 in VyxConnectionMember, so the two cannot share a dispatch on the bare
// number.
enum class VyxSessionMember : std::int32_t {
  GetConnectionCount = 1,
  GetConnection = 2,
  SignOff = 3,
  SendText = 4,
  BlastText = 5,
  GetName = 6,
  IsValid = 7,
  GetId = 8,
  SetPrivateData = 9,
  GetPrivateData = 10,
};
