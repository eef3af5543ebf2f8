/*
 * Drives ScanLine and ScanField over an in-memory source and compares the pieces they return with
 * the expected text. Both functions take the position by reference and move it past what they
 * consumed, so calling one again with the same variable walks through the bytes. The lengths are
 * picked so that text, spaces, quoted runs and line ends cross the 255-byte chunk.
 */
#include "system/file_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MemorySource final : public CByteSource {
 public:
  explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
  std::uint32_t ReadAt(std::uint32_t position, char* buffer, std::uint32_t n) override {
    ++reads;
    // Must come before the subtraction below, which would wrap round for a position past the end.
    if (position >= m_bytes.size()) return 0;
    const std::uint32_t count = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(m_bytes.size() - position));
    m_bytes.copy(buffer, count, position);
    return count;
  }
  int reads = 0;

 private:
  std::string m_bytes;
};

std::vector<std::string> Lines(const std::string& bytes, std::uint32_t& position) {
  MemorySource source(bytes);
  std::vector<std::string> lines;
  // The cap of eight ends the loop even if ScanLine stops advancing; the caller's size check then
  // fails.
  for (int i = 0; i < 8 && position < bytes.size(); ++i) lines.push_back(ScanLine(source, position));
  return lines;
}

TEST(FileScannerTest, LineEndsAtEveryChunkBoundary) {
  // A line end straddling the 255-byte chunk: a CR that ends a full chunk takes the LF after it.
  for (std::size_t length : {253u, 254u, 255u, 256u, 509u, 510u}) {
    // With length 254 the CR sits at offset 254, the last byte of the first chunk, and the LF at
    // offset 255 opens the next.
    std::uint32_t position = 0;
    const std::string first(length, 'a');
    const auto lines = Lines(first + "\r\n" + "b\n", position);
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "b");
    // The four extra bytes are CR, LF, 'b' and LF.
    EXPECT_EQ(position, length + 4);
  }
}

TEST(FileScannerTest, FieldsAcrossChunksAndQuotes) {
  // A closing quote ends its field, so a comma right after it delimits an empty field: the row of
  // 400 q's gives three fields, not two.
  const struct {
    std::string bytes;
    std::string delimiters;
    unsigned flags;
    std::vector<std::string> fields;
  } cases[] = {
      {"a;b,c", ";", 0, {"a", "b,c"}},
      {std::string(600, 'x') + ",y", ",", 0, {std::string(600, 'x'), "y"}},
      {std::string(300, ' ') + "v  ,w", ",", SCAN_SKIP_SPACES, {"v", "w"}},
      {"\"" + std::string(400, 'q') + ",\",r", ",", SCAN_HANDLE_QUOTES, {std::string(400, 'q') + ",", "", "r"}},
      {"ab\"cd\"", ",", SCAN_HANDLE_QUOTES, {"cd"}},
      // A NUL ends the quoted run; a second quote starts another, which runs to the end.
      {std::string("\"a\0b\",c", 7), ",", SCAN_HANDLE_QUOTES, {"a,c"}},
      {"\"x\"", ",", SCAN_HANDLE_QUOTES | SCAN_RETURN_QUOTES, {"\"x\""}},
      {"x\r\ny\n\rz", ",", 0, {"x", "y", "z"}},
  };
  for (const auto& c : cases) {
    MemorySource source(c.bytes);
    std::uint32_t position = 0;
    std::vector<std::string> fields;
    // An empty field still counts as a result; the loop ends when ScanField returns none.
    while (auto field = ScanField(source, position, c.delimiters, c.flags)) {
      fields.push_back(*field);
      if (fields.size() > 10) break;
    }
    EXPECT_EQ(fields, c.fields) << c.bytes.substr(0, 20);
    EXPECT_LE(position, c.bytes.size());
  }
}

}  // namespace
