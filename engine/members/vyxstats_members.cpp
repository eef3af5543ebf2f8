// VyxStats: the 34 members of a traffic statistics snapshot.
#include "engine/members/member_tables.h"
#include "engine/members/vyxstats_members.h"

// Gives each traffic figure its script name and id through one enumerator, so M(GetInBytes)
// becomes {4, "GetInBytes", kOwnerNone, 0}.
#define M(name) {static_cast<std::int32_t>(VyxStatsMember::name), #name, kOwnerNone, 0}

// Ids 1 to 30 run in threes: incoming, outgoing, then both together, as with GetInBytes 4,
// GetOutBytes 5 and GetTotalBytes 6. GetRuntime at 31 stands alone and shifts the last group, the
// average sizes, to 32 to 34, so the direction cannot be worked out from the id by one rule for
// the whole table.
const MemberRecord kVyxStatsMembers[] = {
    {kClassVyxStats, "VyxStats", kOwnerNone, 0},
    M(GetInPacketCount),
    M(GetOutPacketCount),
    M(GetPacketCount),
    M(GetInBytes),
    M(GetOutBytes),
    M(GetTotalBytes),
    M(GetLastInPacketSize),
    M(GetLastOutPacketSize),
    M(GetLastPacketSize),
    M(GetBiggestInPacket),
    M(GetBiggestOutPacket),
    M(GetBiggestPacket),
    M(GetSmallestInPacket),
    M(GetSmallestOutPacket),
    M(GetSmallestPacket),
    M(GetInThroughput),
    M(GetOutThroughput),
    M(GetThroughput),
    M(GetHighestInThroughput),
    M(GetHighestOutThroughput),
    M(GetHighestThroughput),
    M(GetLowestInThroughput),
    M(GetLowestOutThroughput),
    M(GetLowestThroughput),
    M(GetLastInThroughputReading),
    M(GetLastOutThroughputReading),
    M(GetLastThroughputReading),
    M(GetCurrentInThroughputReading),
    M(GetCurrentOutThroughputReading),
    M(GetCurrentThroughputReading),
    M(GetRuntime),
    M(GetAverageInPacketSize),
    M(GetAverageOutPacketSize),
    M(GetAveragePacketSize),
    {0, nullptr, kOwnerNone, 0},
};
