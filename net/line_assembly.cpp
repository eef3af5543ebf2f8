/*
 * Builds a line byte by byte and stops at the completing byte, so the caller can feed the rest
 * after Reset.
 */
#include "net/line_assembly.h"

std::size_t CLineAssembly::Feed(const std::uint8_t* bytes, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count && !m_complete) {
    const std::uint8_t b = bytes[taken++];
    if (b == '\n') {
      m_complete = !m_line.empty();
    } else if (b != '\r') {
      m_line.push_back(static_cast<char>(b));
      m_complete = m_line.size() >= kMaxLineBytes;
    }
  }
  return taken;
}
