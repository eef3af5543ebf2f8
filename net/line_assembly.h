// The assembly of one CR LF terminated line from a stream's bytes: a line feed before the first
// byte is skipped, carriage returns are dropped, a line feed ends a line that holds at least one
// byte, and a line is cut at kMaxLineBytes (the rest stays for the next line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CLineAssembly {
 public:
  static constexpr std::size_t kMaxLineBytes = 1 << 20;

  // Takes bytes until the line is complete; answers how many bytes it took.
  std::size_t Feed(const std::uint8_t* bytes, std::size_t count);
  bool Complete() const { return m_complete; }
  const std::string& Line() const { return m_line; }
  void Reset() {
    m_line.clear();
    m_complete = false;
  }

 private:
  std::string m_line;
  bool m_complete = false;
};
