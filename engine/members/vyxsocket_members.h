// The member ids of VyxSocket, shared by its member table (vyxsocket_members.cpp) and the class
// (net/). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class VyxSocketMember : std::int32_t {
  SetMode = 1,
  Connect = 2,
  Disconnect = 3,
  Listen = 4,
  Accept = 5,
  GetLocalIP = 6,
  GetRemoteIP = 7,
  Send = 8,
  Recv = 9,
  SendLine = 10,
  RecvLine = 11,
  OnConnected = 12,
  OnDisconnected = 13,
  OnAccepted = 14,
  OnReceived = 15,
  IsConnected = 16,
  SetTimeOut = 17,
  SetPrivateData = 18,
  GetPrivateData = 19,
  GetStats = 20,
};
