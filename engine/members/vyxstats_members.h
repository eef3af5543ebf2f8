// The member ids of VyxStats, shared by its member table (vyxstats_members.cpp) and the class
// (net/). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class VyxStatsMember : std::int32_t {
  GetInPacketCount = 1,
  GetOutPacketCount = 2,
  GetPacketCount = 3,
  GetInBytes = 4,
  GetOutBytes = 5,
  GetTotalBytes = 6,
  GetLastInPacketSize = 7,
  GetLastOutPacketSize = 8,
  GetLastPacketSize = 9,
  GetBiggestInPacket = 10,
  GetBiggestOutPacket = 11,
  GetBiggestPacket = 12,
  GetSmallestInPacket = 13,
  GetSmallestOutPacket = 14,
  GetSmallestPacket = 15,
  GetInThroughput = 16,
  GetOutThroughput = 17,
  GetThroughput = 18,
  GetHighestInThroughput = 19,
  GetHighestOutThroughput = 20,
  GetHighestThroughput = 21,
  GetLowestInThroughput = 22,
  GetLowestOutThroughput = 23,
  GetLowestThroughput = 24,
  GetLastInThroughputReading = 25,
  GetLastOutThroughputReading = 26,
  GetLastThroughputReading = 27,
  GetCurrentInThroughputReading = 28,
  GetCurrentOutThroughputReading = 29,
  GetCurrentThroughputReading = 30,
  GetRuntime = 31,
  GetAverageInPacketSize = 32,
  GetAverageOutPacketSize = 33,
  GetAveragePacketSize = 34,
};
