// The text of an INI file as the private-profile functions read and edit it, apart from any
// file. Lines end in LF, CR LF or CR. A line whose first non-blank character is '[' is a section
// header (its name runs to the ']' or the line's end); one that starts with ';' is a comment; a
// line with an '=' and a non-blank text before it is a key line (the first '=' splits key and
// value). Names and values lose the blanks around them, and a value enclosed in a pair of double
// quotes or of apostrophes loses them too. Sections and keys compare ignoring letter case; the
// first of several with one name is the one read and written. Every other line is kept as it is,
// and every line keeps its own line end; lines written here end in CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// The value of a key, or nothing when the section or the key is missing.
std::optional<std::string> GetValue(std::string_view text, std::string_view section, std::string_view key);

// The text with a key set: an existing key line is rewritten with the key's stored spelling; a
// new key goes after the last key line of its section (right after the header when it has
// none); a new section goes at the end, after a blank line when the text is not empty.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value);

// The text without the key's line; nothing when there is no such key.
std::optional<std::string> DeleteKey(std::string_view text, std::string_view section, std::string_view key);

// The text without the section's header and the lines up to the next header; nothing when
// there is no such section.
std::optional<std::string> DeleteSection(std::string_view text, std::string_view section);

}  // namespace platform::profile
