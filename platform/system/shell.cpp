/*
 * Starts programs without waiting for them and turns the outcome into the numeric answers of the
 * old Windows calls, where a value above 32 means success. The URL route takes nothing but a plain
 * "open" request and passes the file on as one whole argument, while the command route splits its
 * text into words first and picks its failure code from the last error.
 */
#include "platform/system/shell.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/command_line.h"
#include "platform/system/process.h"

namespace win {
namespace {

constexpr std::intptr_t kStarted = 42;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kNoAssociation = 31;
constexpr UINT kExecStarted = 33;
constexpr UINT kBadFormat = 11;

// Folds only a to lower case, so b must already be lower case: "OPEN" matches "open", but not the
// reverse.
bool SameLetters(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (x != *b) return false;
  }
  return *a == *b;
}

}  // namespace

std::intptr_t ShellExecute(HWND__*, const char* verb, const char* file, const char* parameters, const char* directory,
                           int) {
  if (verb == nullptr || !SameLetters(verb, "open") || file == nullptr || *file == '\0' || parameters != nullptr ||
      directory != nullptr)
    return kNoAssociation;
  const char* opener = std::getenv("MARQUEE_URL_OPENER");
  // A setting that is present but empty counts as unset.
  if (opener == nullptr || *opener == '\0') opener = "xdg-open";
  const std::vector<std::string> words = {opener, file};
  return platform::SpawnHostProgramDetached(words) > 0 ? kStarted : kFileNotFound;
}

UINT WinExec(const char* command, UINT) {
  const std::vector<std::string> words = platform::SplitCommandLine(command != nullptr ? command : "");
  if (platform::SpawnDetached(words) > 0) return kExecStarted;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? static_cast<UINT>(error) : kBadFormat;
}

}  // namespace win
