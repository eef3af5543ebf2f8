/*
 * Splits a command line in one pass, with a single index handed from the scan of the program name
 * to the scan of the other words. Neither scan reports an error: a quote that is never closed just
 * runs to the end of the line.
 */
#include "platform/system/command_line.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  // An empty or blank line gives an empty vector, not one empty program name.
  if (i >= n) return words;

  // The program name.
  std::string program;
  bool quoted = false;
  for (; i < n; ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsBlank(c)) break;
    program += c;
  }
  words.push_back(std::move(program));

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool in_group = false;
    while (i < n) {
      const char c = line[i];
      if (!in_group && IsBlank(c)) break;
      if (c == '\\') {
        std::size_t slashes = 0;
        // The run is counted whole because its meaning depends on what follows it. Three
        // backslashes and a quote give one backslash and a literal quote.
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            word += '"';
            ++i;
          }
          // An even count leaves the quote to the code below.
        } else {
          word.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Both quotes are consumed and the group stays open, so "a""b" is the single word a"b.
        if (in_group && i + 1 < n && line[i + 1] == '"') {
          word += '"';
          i += 2;
          continue;
        }
        in_group = !in_group;
        ++i;
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace platform
