// Splitting a Windows command line into words as the C run-time of a Windows program does, so
// that a program started from a command line gets the arguments its author wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The first word is the program: a double quote opens a name that runs to the next quote (the
// backslashes in it are plain characters), otherwise it runs to the first blank or tab. For the
// other words, blanks and tabs separate words outside quotes; double quotes group and are
// removed; 2n backslashes before a quote give n backslashes and the quote opens or closes a group;
// 2n + 1 give n backslashes and a literal quote; "" inside a group is a literal quote; other
// backslashes are plain characters. An empty group ("") is an empty word.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace platform
