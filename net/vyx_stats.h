// CVyxStats: the traffic record of a library object: counts and sizes of the byte blocks it sent
// and received, and bytes-per-second readings taken at most once a second. Times come from the
// layer's monotonic millisecond clock (never processor time) and are kept in 64 bits.
#pragma once

#include <cstdint>

struct CVyxStats {
  CVyxStats();

  void AddIn(std::int32_t n);
  void AddOut(std::int32_t n);
  // The reading step, run after each successful poll of the object.
  void Update();

  // Derived values, computed at now (milliseconds of the layer clock).
  std::int32_t Runtime(std::int64_t now) const;
  std::int32_t PacketCount() const { return inBlocks + outBlocks; }
  std::int32_t TotalBytes() const { return inBytes + outBytes; }
  std::int32_t LastPacketSize() const;
  std::int32_t BiggestPacket() const;
  std::int32_t SmallestPacket() const;
  std::int32_t HighestReading() const;
  std::int32_t LowestReading() const;
  std::int32_t InThroughput(std::int64_t now) const { return PerSecond(inBytes, now - startTime); }
  std::int32_t OutThroughput(std::int64_t now) const { return PerSecond(outBytes, now - startTime); }
  std::int32_t Throughput(std::int64_t now) const {
    return PerSecond(static_cast<std::int64_t>(inBytes) + outBytes, now - startTime);
  }
  std::int32_t LastThroughputReading() const { return lastInReading + lastOutReading; }
  std::int32_t CurrentInReading(std::int64_t now) const { return PerSecond(inSinceReading, now - lastReadingTime); }
  std::int32_t CurrentOutReading(std::int64_t now) const { return PerSecond(outSinceReading, now - lastReadingTime); }
  std::int32_t CurrentReading(std::int64_t now) const {
    return PerSecond(static_cast<std::int64_t>(inSinceReading) + outSinceReading, now - lastReadingTime);
  }
  std::int32_t AverageInPacketSize() const { return inBlocks > 0 ? inBytes / inBlocks : 0; }
  std::int32_t AverageOutPacketSize() const { return outBlocks > 0 ? outBytes / outBlocks : 0; }
  std::int32_t AveragePacketSize() const;

  // Bytes over the whole seconds of a span, truncated; 0 when the span is under a second.
  static std::int32_t PerSecond(std::int64_t bytes, std::int64_t span_ms);
  static std::int64_t Now();

  std::int64_t startTime;
  std::int64_t lastReadingTime;
  std::int32_t readings = 1;
  std::int32_t inSinceReading = 0;
  std::int32_t outSinceReading = 0;
  std::int32_t lastInSize = 0;
  std::int32_t lastOutSize = 0;
  std::int32_t lastInReading = 0;
  std::int32_t lastOutReading = 0;
  std::int32_t inBlocks = 0;
  std::int32_t outBlocks = 0;
  std::uint16_t lastDirection = 0xFFFF;
  std::int32_t inBytes = 0;
  std::int32_t outBytes = 0;
  std::int32_t biggestIn = -1;
  std::int32_t smallestIn = -1;
  std::int32_t biggestOut = -1;
  std::int32_t smallestOut = -1;
  std::int32_t highestInReading = -1;
  std::int32_t lowestInReading = -1;
  std::int32_t highestOutReading = -1;
  std::int32_t lowestOutReading = -1;
};
