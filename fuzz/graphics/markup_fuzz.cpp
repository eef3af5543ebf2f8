// Bytes as the text of Write: the tag parser, the entity decoding and the line splitting with a
// fixed-advance measurer. Nothing may crash, every token must move forward, and the work must stay
// bounded by the input's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/markup_text.h"

namespace {

std::int64_t Measure(std::string_view line) {
  std::int64_t width = 0;
  std::size_t pos = 0;
  MarkupToken token;
  while (pos < line.size()) {
    const std::size_t before = pos;
    NextMarkupToken(line, &pos, -16, &token);
    if (pos <= before) __builtin_trap();
    if ((token.type & kTokenCodeMask) == kTokenText) {
      const std::string decoded = DecodeMarkupEntities(token.text);
      if (decoded.size() > token.text.size()) __builtin_trap();
      width += 7 * static_cast<std::int64_t>(decoded.size());
    }
  }
  return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t width = 1 + data[0];
  const bool wrapping = (data[1] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  Measure(text);
  // Long lines of markup are measured once per character; keep wrapped inputs short enough.
  if (wrapping && text.size() > 1024) return 0;
  std::size_t total = 0;
  for (const std::string& line :
       SplitMarkupLines(text, wrapping, data[1] >> 1, width, &Measure, [](unsigned char) { return 7; }))
    total += line.size();
  // Only empty lines grow (into a line of blanks of the surface width).
  if (total > text.size() * static_cast<std::size_t>(width + 1) + 1) __builtin_trap();
  return 0;
}
