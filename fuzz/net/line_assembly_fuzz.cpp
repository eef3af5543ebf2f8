// Arbitrary bytes cut at arbitrary points into the raw socket's line assembly: the lines it
// gives are the same whatever the cuts, never hold CR or LF, and never exceed the line limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/line_assembly.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> lines;
  CLineAssembly line;
  std::size_t at = 0;
  std::size_t cut = 0;
  while (at < size) {
    const std::size_t end = cut < cuts.size() ? std::min(size, at + 1 + cuts[cut++]) : size;
    while (at < end) {
      at += line.Feed(data + at, end - at);
      if (line.Complete()) {
        lines.push_back(line.Line());
        line.Reset();
      }
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the cut pattern.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < 64; ++i) cuts.push_back((data[0] * (i + 7) + i * i) % 97);
  const std::vector<std::string> whole = Lines(data + 1, size - 1, {});
  const std::vector<std::string> pieces = Lines(data + 1, size - 1, cuts);
  Check(whole == pieces);
  for (const std::string& l : whole) {
    Check(!l.empty() && l.size() <= CLineAssembly::kMaxLineBytes);
    Check(l.find('\r') == std::string::npos && l.find('\n') == std::string::npos);
  }
  return 0;
}
