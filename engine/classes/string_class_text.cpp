/*
 * Computes the answers of the string members without changing the text it is given. Markup
 * functions share one routine that joins opening tag, text and closing tag. Search and cut
 * functions turn a missing argument into its default before they check the range, so the pointer
 * arithmetic that follows stays inside the text. Replacement works on a copy and, when case is
 * ignored, searches a lower-case twin of it.
 */
#include "engine/classes/string_class_text.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/number_text.h"
#include "engine/values/value.h"

namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Reserves the exact total, copies the three parts one after another and commits that length. A
// null text has length 0 and is skipped, because memcpy must not be given a null pointer.
CRefString Wrap(const char* open, const char* text, const char* close) {
  CRefString result;
  const std::int32_t open_length = SafeStrlen(open);
  const std::int32_t text_length = SafeStrlen(text);
  const std::int32_t close_length = SafeStrlen(close);
  char* buffer = result.WritableBuffer(open_length + text_length + close_length);
  std::memcpy(buffer, open, static_cast<std::size_t>(open_length));
  if (text_length > 0) std::memcpy(buffer + open_length, text, static_cast<std::size_t>(text_length));
  std::memcpy(buffer + open_length + text_length, close, static_cast<std::size_t>(close_length));
  result.CommitBuffer(open_length + text_length + close_length);
  return result;
}

}  // namespace

CRefString StringWrapMarkup(const char* text, StringMarkup markup) {
  switch (markup) {
    case StringMarkup::Big:
      return Wrap("<BIG>", text, "</BIG>");
    case StringMarkup::Bold:
      return Wrap("<B>", text, "</B>");
    case StringMarkup::Italics:
      return Wrap("<I>", text, "</I>");
    case StringMarkup::Small:
      return Wrap("<SMALL>", text, "</SMALL>");
    case StringMarkup::Strike:
      return Wrap("<STRIKE>", text, "</STRIKE>");
    case StringMarkup::Sub:
      return Wrap("<SUB>", text, "</SUB>");
    case StringMarkup::Sup:
      break;
  }
  return Wrap("<SUP>", text, "</SUP>");
}

CRefString StringFontColor(const char* text, std::int32_t colour) {
  CRefString open;
  // The mask drops the top byte and the format pads to six digits: 0xFF00FF00 gives #00FF00, and
  // 255 gives #0000FF.
  open.Format("<FONT COLOR=#%.6X>", static_cast<unsigned>(colour) & 0xFFFFFFu);
  return Wrap(open.CStr(), text, "</FONT>");
}

CRefString StringFontSize(const char* text, std::int32_t size) {
  CRefString open;
  open.Format("<FONT SIZE=%i>", size);
  return Wrap(open.CStr(), text, "</FONT>");
}

CRefString StringToLowerCase(const char* text) {
  CRefString result(OrEmpty(text));
  result.ToLower();
  return result;
}

CRefString StringToUpperCase(const char* text) {
  CRefString result(OrEmpty(text));
  result.ToUpper();
  return result;
}

CRefString StringCharAt(const char* text, std::int32_t position) {
  if (position < 0 || position >= SafeStrlen(text)) return CRefString();
  return CRefString(text + position, 1);
}

std::int32_t StringIndexOf(const char* text, const char* needle, std::int32_t start) {
  if (start == MISSING_INT) start = 0;
  const std::int32_t length = SafeStrlen(text);
  if (start < 0 || start >= length) return -1;
  // An empty needle matches at once, so the answer is start itself.
  const char* hit = std::strstr(text + start, OrEmpty(needle));
  return hit != nullptr ? static_cast<std::int32_t>(hit - text) : -1;
}

std::int32_t StringLastIndexOf(const char* text, const char* needle) {
  // An empty needle must be refused here: strstr would match it each time without the loop moving
  // on.
  if (SafeStrlen(text) == 0 || SafeStrlen(needle) == 0) return -1;
  const std::size_t needle_length = std::strlen(needle);
  std::int32_t last = -1;
  // Skipping the whole needle keeps the hits apart: "aa" in "aaa" gives 0, not 1.
  for (const char* hit = std::strstr(text, needle); hit != nullptr; hit = std::strstr(hit + needle_length, needle)) {
    last = static_cast<std::int32_t>(hit - text);
  }
  return last;
}

CRefString StringSubString(const char* text, std::int32_t start, std::int32_t count) {
  const std::int32_t length = SafeStrlen(text);
  if (start == MISSING_INT) start = 0;
  if (count == MISSING_INT) count = length;
  if (start < 0 || start >= length || count < 1) return CRefString();
  // Comparing with length - start avoids the overflow that start + count could cause. For "Hello"
  // from 3 with no count, count goes from 5 to 2 and the answer is "lo".
  if (count > length - start) count = length - start;
  return CRefString(text + start, count);
}

std::int32_t StringLength(const char* text) { return SafeStrlen(text); }

double StringGetFloat(const char* text) { return text != nullptr ? ParseNumberText(text) : 0.0; }

std::int32_t StringGetInt(const char* text) {
  if (text == nullptr) return 0;
  const double value = std::trunc(ParseNumberText(text));
  // 2^63: the first value a signed 64-bit integer cannot hold.
  constexpr double LIMIT = 9223372036854775808.0;
  // The cast below is undefined outside this range. -2^63 itself fits, hence the uneven
  // comparisons.
  if (std::isnan(value) || value >= LIMIT || value < -LIMIT) return 0;
  const auto wide = static_cast<std::int64_t>(value);
  // Keeps the low 32 bits: "3000000000" gives -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

std::int32_t StringGetAscii(const char* text, std::int32_t position) {
  if (position == MISSING_INT) position = 0;
  if (position < 0 || position >= SafeStrlen(text)) return 0;
  return static_cast<unsigned char>(text[position]);
}

std::int32_t StringCompareNoCase(const char* text, const char* other) {
  return CompareNoCase(OrEmpty(text), OrEmpty(other));
}

std::int32_t StringReplace(const char* text, const char* old_text, const char* new_text, std::int32_t mode,
                           CRefString& result) {
  const auto is_missing = [](const char* argument) {
    return argument == nullptr || std::strcmp(argument, DEFAULT_STRING_TEXT) == 0;
  };
  if (is_missing(old_text) || is_missing(new_text) || (mode != 0 && mode != 1)) return ScriptError::BAD_TEXT_ARGUMENT;

  CRefString work(OrEmpty(text));
  if (mode == 1) {
    work.ReplaceText(old_text, new_text);
  } else if (*old_text != '\0') {
    // The condition above keeps an empty old_text out and the text unchanged, since from would
    // never advance past an empty match.
    CRefString lower_old(old_text);
    lower_old.ToLower();
    // Positions found in lower_text are used to cut work, so lowering must keep every byte in its
    // place.
    CRefString lower_text(work);
    lower_text.ToLower();
    CRefString built;
    std::int32_t from = 0;
    for (std::int32_t at = lower_text.FindFrom(lower_old.CStr(), 0); at >= 0;
         at = lower_text.FindFrom(lower_old.CStr(), from)) {
      // For "aXbx" with "x" replaced by "-", the passes append "a-" and "b-". The search goes on
      // behind the old text, so inserted text is not searched.
      built.AppendBytes(at - from, work.CStr() + from);
      built.AppendText(new_text);
      from = at + lower_old.Length();
    }
    built.AppendBytes(work.Length() - from, work.CStr() + from);
    work = built;
  }
  result = work;
  return 0;
}
