// Arbitrary pattern and name pairs through WildcardMatch, MatchName and MatchPath: every answer
// is one of the six codes, a match of the pattern as given is a match of MatchName, and the
// scanner's matchers never fail.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/case_fold.h"
#include "system/file_finder.h"
#include "system/wildcard_match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  std::string pattern = input.substr(0, split);
  std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
  name = name.substr(0, name.find('\0'));
  const int answer = WildcardMatch(pattern.c_str(), name.c_str());
  if (answer < MATCH_VALID || answer > MATCH_PATTERN) std::abort();
  if (answer == MATCH_VALID && !MatchWildcardText(pattern.c_str(), name.c_str(), 1)) std::abort();
  std::string lower_pattern = pattern;
  std::string lower_name = name;
  LowerCaseText(lower_pattern.data());
  LowerCaseText(lower_name.data());
  const bool plain = name.find('\\') == std::string::npos;
  if (plain && WildcardMatch(lower_pattern.c_str(), lower_name.c_str()) == MATCH_VALID && !MatchName(name, pattern)) {
    std::abort();
  }
  MatchPath(name, pattern);
  MatchPath(pattern, name);
  ComparePaths(pattern, name);
  SplitPathParts(name);
  return 0;
}
