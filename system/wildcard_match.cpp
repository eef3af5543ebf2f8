/*
 * Matches a text against a glob pattern by walking both together, and answers a code that tells
 * why they differ. Match takes one character at a time, gives a set to MatchSet, and gives
 * everything from a star on to MatchAfterStar, which calls Match again at later positions. The
 * codes steer that search: MATCH_ABORT and MATCH_PATTERN end it, while the other failures let it
 * try the next position.
 */
#include "system/wildcard_match.h"

#include <string>

#include "engine/foundation/case_fold.h"

namespace {

int MatchAfterStar(const char* pattern, const char* text);

// The set that starts after its '['; on success 'pattern' ends at the set's ']'. Answers
// MATCH_VALID when the set accepts c, MATCH_RANGE when it does not, MATCH_PATTERN when it is
// malformed.
int MatchSet(const char*& pattern, char c) {
  bool invert = false;
  if (*pattern == '!' || *pattern == '^') {
    invert = true;
    ++pattern;
  }
  // An empty set is malformed, so a ']' can be a member only when escaped.
  if (*pattern == ']') return MATCH_PATTERN;
  bool member_match = false;
  while (*pattern != ']') {
    if (*pattern == '\0') return MATCH_PATTERN;
    signed char start = static_cast<signed char>(*pattern);
    if (*pattern == '\\') {
      ++pattern;
      if (*pattern == '\0') return MATCH_PATTERN;
      start = static_cast<signed char>(*pattern);
    }
    signed char end = start;
    ++pattern;
    if (*pattern == '-') {
      ++pattern;
      if (*pattern == '\0' || *pattern == ']') return MATCH_PATTERN;
      if (*pattern == '\\') {
        ++pattern;
        if (*pattern == '\0') return MATCH_PATTERN;
      }
      end = static_cast<signed char>(*pattern);
      ++pattern;
    }
    // Ordering the ends makes [z-a] equal to [a-z]. Bytes from 0x80 up compare as negative: a
    // range from 'a' (97) to 0xE9 (-23) covers -23 to 97.
    const signed char low = start < end ? start : end;
    const signed char high = start < end ? end : start;
    if (static_cast<signed char>(c) >= low && static_cast<signed char>(c) <= high) {
      member_match = true;
      break;
    }
  }
  if (invert) {
    if (member_match) return MATCH_RANGE;
  } else {
    if (!member_match) return MATCH_RANGE;
    // Skip the rest of the set.
    while (*pattern != ']') {
      if (*pattern == '\0') return MATCH_PATTERN;
      if (*pattern == '\\') {
        ++pattern;
        if (*pattern == '\0') return MATCH_PATTERN;
      }
      ++pattern;
    }
  }
  return MATCH_VALID;
}

int Match(const char* pattern, const char* text) {
  for (; *pattern != '\0'; ++pattern, ++text) {
    // With the text used up, only a lone final '*' still matches: "a*" accepts "a", but "ab"
    // answers MATCH_ABORT.
    if (*text == '\0') return (pattern[0] == '*' && pattern[1] == '\0') ? MATCH_VALID : MATCH_ABORT;
    switch (*pattern) {
      case '?':
        break;
      case '*':
        return MatchAfterStar(pattern, text);
      case '[': {
        ++pattern;
        const int result = MatchSet(pattern, *text);
        if (result != MATCH_VALID) return result;
        break;
      }
      case '\\':
        ++pattern;
        if (*pattern == '\0') return MATCH_PATTERN;
        [[fallthrough]];
      default:
        if (*pattern != *text) return MATCH_LITERAL;
        break;
    }
  }
  return *text == '\0' ? MATCH_VALID : MATCH_END;
}

int MatchAfterStar(const char* pattern, const char* text) {
  while (*pattern == '?' || *pattern == '*') {
    // Each '?' among the stars uses up one character, so "*?" needs at least one.
    if (*pattern == '?' && *text++ == '\0') return MATCH_ABORT;
    ++pattern;
  }
  if (*pattern == '\0') return MATCH_VALID;
  char next = *pattern;
  if (next == '\\') {
    next = pattern[1];
    if (next == '\0') return MATCH_PATTERN;
  }
  int result = MATCH_END;
  do {
    // Match is tried only where the first character can fit; a set is tried everywhere.
    if (next == *text || next == '[') result = Match(pattern, text);
    // A later start leaves even less text, so running out ends the search.
    if (*text++ == '\0') return MATCH_ABORT;
  } while (result != MATCH_VALID && result != MATCH_ABORT && result != MATCH_PATTERN);
  return result;
}

}  // namespace

int WildcardMatch(const char* pattern, const char* text) { return Match(pattern, text); }

int MatchWildcardText(const char* pattern, const char* text, int case_sensitive) {
  std::string p(pattern != nullptr ? pattern : "");
  std::string t(text != nullptr ? text : "");
  if (!case_sensitive) {
    LowerCaseText(p.data());
    LowerCaseText(t.data());
  }
  return Match(p.c_str(), t.c_str()) == MATCH_VALID ? 1 : 0;
}
