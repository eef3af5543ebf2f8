// The member ids of Serial, shared by its member table (serial_members.cpp) and the class (net/).
// An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class SerialMember : std::int32_t {
  OpenPort = 1,
  ClosePort = 2,
  SetRate = 3,
  GetRate = 4,
  Send = 5,
  ReceiveLong = 6,
  ReceiveDouble = 7,
  ReceiveString = 8,
  ReceiveBinary = 9,
  SetMode = 10,
  GetMode = 11,
  IsOpen = 12,
  GetPortName = 13,
  SetTimeOut = 14,
  GetTimeOut = 15,
};

// Ids above this one are the constants, in id order from kSerialFirstStaticId + 1.
inline constexpr std::int32_t kSerialFirstStaticId = 16;
