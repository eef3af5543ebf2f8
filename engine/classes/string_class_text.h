// What the String class's members do to a text, as plain functions. The text a member is called
// on may be null, which counts as "" everywhere. Positions and lengths are those of the text up
// to its first NUL (strlen). Members that can fail answer the error code (0 for success) and put
// their result into an out parameter.
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"
#include "engine/foundation/script_errors.h"

// Markup for the text renderer.
enum class StringMarkup { Big, Bold, Italics, Small, Strike, Sub, Sup };
CRefString StringWrapMarkup(const char* text, StringMarkup markup);
// "<FONT COLOR=#RRGGBB>" (colour & 0xFFFFFF) and "<FONT SIZE=n>" around the text.
CRefString StringFontColor(const char* text, std::int32_t colour);
CRefString StringFontSize(const char* text, std::int32_t size);

CRefString StringToLowerCase(const char* text);
CRefString StringToUpperCase(const char* text);

// The one character at position, "" for a position outside the text.
CRefString StringCharAt(const char* text, std::int32_t position);
// The first occurrence of needle at or after start (0x80000000 counts as 0); -1 when there is
// none or start lies outside the text, so nothing is ever found in an empty text.
std::int32_t StringIndexOf(const char* text, const char* needle, std::int32_t start);
// The start of the last of the non-overlapping occurrences found from the left; -1 when either
// text is empty.
std::int32_t StringLastIndexOf(const char* text, const char* needle);
// count characters from start (0x80000000: from 0, resp. to the end), cut at the end of the text;
// "" for a start outside the text or a count below 1.
CRefString StringSubString(const char* text, std::int32_t start, std::int32_t count);
std::int32_t StringLength(const char* text);

double StringGetFloat(const char* text);
// The number the text spells, truncated toward zero to 64 bits, of which the low 32 bits; a
// value beyond the 64-bit range (or not a number) gives 0.
std::int32_t StringGetInt(const char* text);
// The byte at position as 0 to 255 (0x80000000 counts as 0); 0 outside the text.
std::int32_t StringGetAscii(const char* text, std::int32_t position);
// Case-insensitive order of text against other in the player's character table: negative, 0 or
// positive. A null text compares as "".
std::int32_t StringCompareNoCase(const char* text, const char* other);

// Replace every non-overlapping occurrence of old_text by new_text: mode 1 case-sensitive, mode 0
// ignoring case (the unmatched parts keep their case). A missing text (the missing-argument
// marker, recognised by its content) or another mode answers ScriptError::BAD_TEXT_ARGUMENT and
// leaves result alone.
std::int32_t StringReplace(const char* text, const char* old_text, const char* new_text, std::int32_t mode,
                           CRefString& result);
