/*
 * Checks the traffic counters of a stats record under a manual clock, so every elapsed time is
 * exact. Bytes are added with AddIn and AddOut, Update takes throughput readings, and results are
 * read either from the record's fields or through the numbered member lookup. Rates and run time
 * are worked out from whole seconds at the moment of the read.
 */
#include "net/vyx_stats.h"

#include <gtest/gtest.h>

#include "engine/members/vyxstats_members.h"
#include "net/vyx_stats_class.h"
#include "platform/base/clock.h"

namespace {

// Passes the current time along, so values that depend on it follow each Advance without an Update
// call.
std::int32_t Value(const CVyxStats& r, VyxStatsMember m) {
  return VyxStatsValue(r, static_cast<std::int32_t>(m), CVyxStats::Now());
}

TEST(VyxStats, FreshRecord) {
  // Made before the record so that the record's times come from the manual clock.
  platform::ScopedManualClock clock;
  CVyxStats r;
  using M = VyxStatsMember;
  for (M m : {M::GetInPacketCount, M::GetOutPacketCount, M::GetPacketCount, M::GetInBytes, M::GetTotalBytes,
              M::GetLastPacketSize, M::GetInThroughput, M::GetThroughput, M::GetRuntime, M::GetAveragePacketSize,
              M::GetCurrentThroughputReading, M::GetLastThroughputReading})
    EXPECT_EQ(Value(r, m), 0) << static_cast<int>(m);
  // Extremes start at -1, meaning nothing measured yet, which keeps them apart from a real reading
  // of 0.
  for (M m : {M::GetBiggestInPacket, M::GetSmallestOutPacket, M::GetBiggestPacket, M::GetSmallestPacket,
              M::GetHighestInThroughput, M::GetLowestOutThroughput, M::GetHighestThroughput, M::GetLowestThroughput})
    EXPECT_EQ(Value(r, m), -1) << static_cast<int>(m);
}

TEST(VyxStats, OneIncomingBlock) {
  platform::ScopedManualClock clock;
  CVyxStats r;
  r.AddIn(100);
  using M = VyxStatsMember;
  EXPECT_EQ(Value(r, M::GetSmallestInPacket), 100);
  // The combined smallest stays unset until both directions have carried a packet, whereas the
  // combined biggest already takes the 100. After the outgoing 10 the smallest becomes 10.
  EXPECT_EQ(Value(r, M::GetSmallestPacket), -1);
  EXPECT_EQ(Value(r, M::GetBiggestPacket), 100);
  EXPECT_EQ(Value(r, M::GetLastPacketSize), 100);
  EXPECT_EQ(Value(r, M::GetAverageInPacketSize), 100);
  EXPECT_EQ(Value(r, M::GetAverageOutPacketSize), 0);
  EXPECT_EQ(Value(r, M::GetInThroughput), 0);  // under a second old
  r.AddOut(10);
  EXPECT_EQ(Value(r, M::GetLastPacketSize), 10);
  EXPECT_EQ(Value(r, M::GetSmallestPacket), 10);
  // Both directions together: (100 + 10) / 2 = 55.
  EXPECT_EQ(Value(r, M::GetAveragePacketSize), 55);
}

TEST(VyxStats, ReadingsAtMostOnceASecond) {
  platform::ScopedManualClock clock;
  CVyxStats r;
  r.AddIn(3000);
  clock.Advance(600);
  r.Update();
  EXPECT_EQ(r.readings, 1);  // not above one second yet
  clock.Advance(900);        // 1.5 s since the start
  r.Update();
  EXPECT_EQ(r.readings, 2);
  // 1500 ms count as one whole second, so 3000 bytes give 3000 and not 2000.
  EXPECT_EQ(r.lastInReading, 3000);  // over one whole second
  r.AddOut(50);
  clock.Advance(100);
  r.Update();  // the same second: no second reading
  EXPECT_EQ(r.readings, 2);
  clock.Advance(1500);  // 3.1 s since the start, 1.6 s since the reading
  r.Update();
  EXPECT_EQ(r.readings, 3);
  // Each reading covers just the bytes since the one before: nothing came in, and 50 went out over
  // 1.6 s, counted as one second.
  EXPECT_EQ(r.lastInReading, 0);
  EXPECT_EQ(r.lastOutReading, 50);
  using M = VyxStatsMember;
  EXPECT_EQ(Value(r, M::GetHighestInThroughput), 3000);
  EXPECT_EQ(Value(r, M::GetLowestInThroughput), 0);
  EXPECT_EQ(Value(r, M::GetHighestThroughput), 3000);
  EXPECT_EQ(Value(r, M::GetLowestThroughput), 0);
  EXPECT_EQ(Value(r, M::GetInThroughput), 1000);  // 3050 bytes over 3 whole seconds
  // 3050 / 3 is 1016.67, and the fraction is dropped.
  EXPECT_EQ(Value(r, M::GetThroughput), 1016);
}

TEST(VyxStats, SnapshotRuntimeGrowsWhileCountsStay) {
  platform::ScopedManualClock clock;
  CVyxStats live;
  live.AddIn(5);
  // The copy keeps its own counts, so the 7 bytes added to the live record later do not reach it,
  // but its run time still grows with the clock.
  const CVyxStats snapshot = live;
  live.AddIn(7);
  clock.Advance(4200);
  EXPECT_EQ(Value(snapshot, VyxStatsMember::GetRuntime), 4);
  EXPECT_EQ(Value(snapshot, VyxStatsMember::GetInBytes), 5);
  // Run time far beyond 32 bits of milliseconds.
  clock.Advance(std::uint64_t{1} << 33);
  // 2^33 ms would wrap to 0 in 32 bits and leave a run time of 4 s; the expected value is 8589938
  // s.
  EXPECT_EQ(Value(snapshot, VyxStatsMember::GetRuntime), static_cast<std::int32_t>(((std::int64_t{1} << 33) + 4200) / 1000));
}

}  // namespace
