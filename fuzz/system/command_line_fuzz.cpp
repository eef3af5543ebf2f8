// Any command line splits into words that together hold no more bytes than the line; a line
// without quotes and backslashes splits at its blanks and tabs and nowhere else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> words = platform::SplitCommandLine(line);
  std::size_t total = 0;
  for (const std::string& w : words) total += w.size();
  if (total > line.size()) std::abort();
  if (line.find_first_of("\"\\") == std::string::npos) {
    std::vector<std::string> plain;
    std::string word;
    bool in_word = false;
    for (char c : line) {
      if (c == ' ' || c == '\t') {
        if (in_word) plain.push_back(word);
        word.clear();
        in_word = false;
      } else {
        word += c;
        in_word = true;
      }
    }
    if (in_word) plain.push_back(word);
    if (plain != words) std::abort();
  }
  return 0;
}
