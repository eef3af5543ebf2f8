/*
 * Keeps the running totals of a traffic record and turns them into rates. AddIn and AddOut book a
 * block both in the totals and in the bytes since the last reading; Update, when one is due,
 * converts those bytes into a reading and starts them again from 0. The remaining methods derive
 * values without changing the record. In the biggest, smallest, highest and lowest fields -1 means
 * no value yet.
 */
#include "net/vyx_stats.h"

#include <algorithm>

#include "platform/base/clock.h"

namespace {

// Counters wrap as 32-bit values do, without the undefined behaviour of a signed overflow.
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A reading of 0 is a real value and can become the lowest; only -1 is replaced whatever the
// reading.
void Extremes(std::int32_t reading, std::int32_t& highest, std::int32_t& lowest) {
  if (highest == -1 || reading > highest) highest = reading;
  if (lowest == -1 || reading < lowest) lowest = reading;
}

}  // namespace

std::int64_t CVyxStats::Now() { return static_cast<std::int64_t>(platform::NowMs()); }

CVyxStats::CVyxStats() : startTime(Now()), lastReadingTime(startTime) {}

void CVyxStats::AddIn(std::int32_t n) {
  lastInSize = n;
  inSinceReading = Add(inSinceReading, n);
  lastDirection = 1;
  inBlocks = Add(inBlocks, 1);
  inBytes = Add(inBytes, n);
  if (biggestIn == -1 || n > biggestIn) biggestIn = n;
  if (smallestIn == -1 || n < smallestIn) smallestIn = n;
}

void CVyxStats::AddOut(std::int32_t n) {
  lastOutSize = n;
  outSinceReading = Add(outSinceReading, n);
  lastDirection = 2;
  outBlocks = Add(outBlocks, 1);
  outBytes = Add(outBytes, n);
  if (biggestOut == -1 || n > biggestOut) biggestOut = n;
  if (smallestOut == -1 || n < smallestOut) smallestOut = n;
}

void CVyxStats::Update() {
  const std::int64_t now = Now();
  // readings starts at 1, so the first reading is due once more than 1000 ms have passed since
  // startTime and the second after more than 2000. Due times count from startTime, not from the
  // last reading.
  if (now - startTime <= static_cast<std::int64_t>(readings) * 1000) return;
  lastInReading = PerSecond(inSinceReading, now - lastReadingTime);
  lastOutReading = PerSecond(outSinceReading, now - lastReadingTime);
  inSinceReading = 0;
  outSinceReading = 0;
  Extremes(lastInReading, highestInReading, lowestInReading);
  Extremes(lastOutReading, highestOutReading, lowestOutReading);
  readings = Add(readings, 1);
  lastReadingTime = now;
}

std::int32_t CVyxStats::PerSecond(std::int64_t bytes, std::int64_t span_ms) {
  // Only whole seconds count: 3000 bytes over 2900 ms are divided by 2 and give 1500.
  const std::int64_t seconds = span_ms / 1000;
  if (seconds <= 0) return 0;
  return static_cast<std::int32_t>(bytes / seconds);
}

std::int32_t CVyxStats::Runtime(std::int64_t now) const {
  const std::int64_t seconds = (now - startTime) / 1000;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, 0x7FFFFFFF));
}

// Before the first block lastDirection is neither 1 nor 2, so the answer is 0.
std::int32_t CVyxStats::LastPacketSize() const {
  if (lastDirection == 1) return lastInSize;
  if (lastDirection == 2) return lastOutSize;
  return 0;
}

std::int32_t CVyxStats::BiggestPacket() const { return std::max(biggestOut, biggestIn); }

// The -1 of a direction without blocks wins here: 40 and -1 give -1.
std::int32_t CVyxStats::SmallestPacket() const { return std::min(smallestOut, smallestIn); }

// The larger of the two highest readings, and the smaller of the two lowest (-1 while either
// direction has none), as the biggest and smallest packets are answered.
std::int32_t CVyxStats::HighestReading() const { return std::max(highestOutReading, highestInReading); }

std::int32_t CVyxStats::LowestReading() const { return std::min(lowestOutReading, lowestInReading); }

std::int32_t CVyxStats::AveragePacketSize() const {
  // Widened before adding, so two large counters cannot overflow the sum.
  const std::int64_t blocks = static_cast<std::int64_t>(inBlocks) + outBlocks;
  if (blocks <= 0) return 0;
  return static_cast<std::int32_t>((static_cast<std::int64_t>(inBytes) + outBytes) / blocks);
}
