// The File class's line and field scanner over arbitrary file bytes and flags: every read ends,
// moves the position forward and never past the data, and the line scanner consumes everything.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/file_scanner.h"

namespace {

class MemorySource final : public CByteSource {
 public:
  explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::uint32_t ReadAt(std::uint32_t position, char* buffer, std::uint32_t n) override {
    if (position >= m_bytes.size()) return 0;
    const auto count = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(m_bytes.size() - position));
    m_bytes.copy(buffer, count, position);
    return count;
  }

 private:
  std::string m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0] & 7u;
  const std::string delimiters(1, static_cast<char>(data[1]));
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  MemorySource source(bytes);
  std::uint32_t position = 0;
  std::size_t lines = 0;
  while (position < bytes.size()) {
    const std::uint32_t before = position;
    ScanLine(source, position);
    if (position <= before || position > bytes.size() || ++lines > bytes.size()) std::abort();
  }
  position = 0;
  std::size_t fields = 0;
  while (auto field = ScanField(source, position, delimiters, flags)) {
    if (position > bytes.size() || field->size() > bytes.size() || ++fields > bytes.size() + 1) std::abort();
  }
  return 0;
}
