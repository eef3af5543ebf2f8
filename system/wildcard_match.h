// The glob matcher of the directory scanner: '*' any run of characters, '?' one character,
// '[...]' a set ('!' or '^' first for an exclusion set, members, ranges a-z in either order,
// '\' escapes), and '\' before a character to take it literally. The answer tells why a match
// failed.
#pragma once

enum MatchResult : int {
  MATCH_VALID = 1,    // the text matches
  MATCH_END = 2,      // the pattern ended before the text
  MATCH_ABORT = 3,    // the text ended before the pattern
  MATCH_RANGE = 4,    // a set did not match
  MATCH_LITERAL = 5,  // a literal character did not match
  MATCH_PATTERN = 6,  // the pattern is malformed
};

int WildcardMatch(const char* pattern, const char* text);

// 1 when the text matches; unless case_sensitive, both are compared in lower case.
int MatchWildcardText(const char* pattern, const char* text, int case_sensitive);
