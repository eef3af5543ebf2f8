// Shared pieces of the Vyx fuzz targets: a library root without sockets (port 0 opens nothing),
// every event recorded by its index, datagrams recorded instead of sent, and the cut pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "net/vyx_library.h"
#include "net/vyx_protocol.h"

namespace vyxfuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::vector<int>& Events() {
  static std::vector<int> events;
  return events;
}

template <int Index>
void Record(void*, void*, void*, void*) {
  Events().push_back(Index);
}

template <int... I>
void InstallAll(CVyxLibrary& root, std::integer_sequence<int, I...>) {
  (root.SetCallback(I + 1, &Record<I + 1>), ...);
}

inline void RecordDatagrams() {
  vyx::SetDatagramSenderForTest([](const void*, std::int32_t n, const char*) { return n; });
}

// Piece lengths seeded by one byte.
inline std::vector<std::size_t> Cuts(std::uint8_t seed) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < 64; ++i) cuts.push_back(1 + (seed * (i + 3) + i * i) % 53);
  return cuts;
}

// Feeds bytes in pieces into a stream reader (TakeBytes/HandleOne), handling messages until none
// is left complete, and answers the events it raised; -1 at the end marks a protocol error.
template <class Reader>
std::vector<int> Feed(Reader& reader, const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
  Events().clear();
  std::size_t at = 0;
  std::size_t cut = 0;
  while (at < size) {
    const std::size_t n = cuts.empty() ? size - at : std::min(size - at, cuts[cut++ % cuts.size()]);
    Check(reader.TakeBytes(data + at, static_cast<std::int32_t>(n)));
    at += n;
    while (reader.InputSize() > 0) {
      const std::int32_t before = reader.InputSize();
      const std::int32_t r = reader.HandleOne();
      if (r != 1) {
        Events().push_back(-1);
        return Events();
      }
      if (reader.InputSize() == before) break;  // incomplete: wait for more bytes
      Check(reader.InputSize() < before);
    }
  }
  return Events();
}

}  // namespace vyxfuzz
