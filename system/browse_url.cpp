/*
 * Checks that a URL is well formed, sorts it by scheme and starts a program to show it.
 * ClassifyUrl builds a throwaway copy for the check, and Canonicalise and CrackUrl work on that
 * copy alone. OpenUrlInBrowser stops if the check fails; otherwise it hands the text from
 * UrlForOpener to the system opener. When that fails, the scheme number picks a registry key,
 * whose command is cut at its placeholder, split into words and started with the URL as the last
 * word.
 */
#include "system/browse_url.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/system/command_line.h"
#include "platform/system/process.h"
#include "platform/system/registry.h"
#include "platform/system/shell.h"
#include "platform/window/window_styles.h"

namespace {

// Measured after %-encoding, where an unsafe byte counts as three characters: a slash and 695
// spaces make 2086 and are refused. The path's share includes the query and the fragment.
constexpr std::size_t kLongestPart = 2084;
constexpr std::string_view kMailto = "mailto:";
constexpr std::string_view kSchemeMark = "://";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// '%' is not listed, so a sequence that is already encoded stays as it is instead of being encoded
// twice. The parameter is unsigned so that bytes from 0x80 up compare as large values, not
// negative ones.
bool IsUnsafe(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// Unsafe bytes before the first '?' or '#' %-encoded; the rest left as it is.
std::string Canonicalise(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  std::size_t i = 0;
  for (; i < url.size() && url[i] != '?' && url[i] != '#'; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (IsUnsafe(c)) {
      // The high half of the byte comes first: a space, 0x20, becomes "%20".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // Without '?' or '#', i equals the size here and the appended rest is empty.
  out.append(url.substr(i));
  return out;
}

// The number is the place in kNames plus one, so the order must match the constants in the header.
// Only the input is lowered, so the table must stay in lower case: "HTTPS" matches index 3 and
// gives 4.
std::int32_t SchemeNumber(std::string_view name) {
  static constexpr std::string_view kNames[] = {"ftp", "gopher", "http", "https", "file", "news", "mailto"};
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (name.size() != kNames[k].size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = Lower(name[i]) == kNames[k][i];
    if (same) return static_cast<std::int32_t>(k + 1);
  }
  return 0;
}

bool ValidSchemeName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  for (char c : name) {
    if (!IsLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Splits a canonical URL; false when it is malformed or a part is too long.
bool CrackUrl(std::string_view url, std::int32_t& scheme) {
  if (StartsWith(url, kMailto)) {
    if (url.size() - kMailto.size() > kLongestPart) return false;
    scheme = kSchemeMailto;
    return true;
  }
  const std::size_t mark = url.find(kSchemeMark);
  if (mark == std::string_view::npos) return false;
  const std::string_view name = url.substr(0, mark);
  if (!ValidSchemeName(name)) return false;
  const std::string_view rest = url.substr(mark + kSchemeMark.size());
  const std::size_t host_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, host_end);
  const std::string_view path = host_end == std::string_view::npos ? std::string_view() : rest.substr(host_end);
  if (path.size() > kLongestPart) return false;
  std::string_view host = authority;
  // A colon inside square brackets belongs to an IPv6 address. In "[::1]" the last colon comes
  // before the bracket, so there is no port; in "[::1]:80" it comes after, and the port is 80.
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    // Five digits at most keep value at 99999 or below, so the sum cannot overflow before the
    // range test.
    if (port.empty() || port.size() > 5) return false;
    std::uint32_t value = 0;
    for (char c : port) {
      if (!IsDigit(c)) return false;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
  }
  if (host.size() > kLongestPart) return false;
  // Set before the host test, which needs it; a refusal there still leaves the number in scheme.
  scheme = SchemeNumber(name);
  // Only file URLs may leave the host out (file:///path).
  if (host.empty() && scheme != 5) return false;
  return true;
}

}  // namespace

bool ClassifyUrl(std::string_view url, std::int32_t& scheme) {
  scheme = 0;
  std::string check;
  if (StartsWith(url, kMailto)) {
    check = url;
  } else {
    std::string copy;
    std::size_t prefix_end;
    const std::size_t mark = url.find(kSchemeMark);
    if (mark == std::string_view::npos) {
      copy = "http://";
      copy.append(url);
      prefix_end = copy.size() - url.size();
    } else {
      copy = url;
      prefix_end = mark + kSchemeMark.size();
    }
    // A user name and password are left out of the check.
    const std::size_t at = copy.find('@', prefix_end);
    if (at != std::string::npos) copy.erase(prefix_end, at + 1 - prefix_end);
    check = std::move(copy);
  }
  return CrackUrl(Canonicalise(check), scheme);
}

// The quoted form is looked for first so that its opening quote is cut too and no unpaired quote
// is left for the word split. Whatever follows the placeholder is dropped as well.
std::string CutAtPlaceholder(std::string_view command) {
  const std::size_t quoted = command.find("\"%1\"");
  if (quoted != std::string_view::npos) return std::string(command.substr(0, quoted));
  const std::size_t plain = command.find("%1");
  if (plain != std::string_view::npos) return std::string(command.substr(0, plain));
  return std::string(command);
}

// Unlike the copy made for the check, this text keeps a user name and password and is not
// %-encoded.
std::string UrlForOpener(std::string_view url) {
  if (url.find(kSchemeMark) != std::string_view::npos || StartsWith(url, kMailto)) return std::string(url);
  return "http://" + std::string(url);
}

namespace {

// The default value of a key under HKEY_CLASSES_ROOT, read into 260 bytes; false when the key
// cannot be opened or holds no text.
bool ClassesRootDefault(const std::string& key, std::string& value) {
  win::HKEY opened = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key.c_str(), 0, win::KEY_QUERY_VALUE, &opened) != 0) return false;
  char buffer[260] = {};
  win::DWORD type = 0;
  // One byte is held back for the terminator, because registry text may be stored without one. A
  // value longer than 259 bytes gives a nonzero status and counts as not found.
  win::DWORD size = sizeof buffer - 1;
  const win::LONG status =
      win::RegQueryValueEx(opened, "", nullptr, &type, reinterpret_cast<win::BYTE*>(buffer), &size);
  win::RegCloseKey(opened);
  if (status != 0 || (type != win::REG_SZ && type != win::REG_EXPAND_SZ)) return false;
  buffer[std::min<std::size_t>(size, sizeof buffer - 1)] = '\0';
  value = buffer;
  return true;
}

}  // namespace

bool OpenUrlInBrowser(std::string_view url) {
  std::int32_t scheme = 0;
  if (!ClassifyUrl(url, scheme)) return false;
  const std::string target = UrlForOpener(url);
  // ShellExecute reports success with a value above 32; lower values are error codes.
  if (win::ShellExecute(nullptr, "open", target.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL) > 32) return true;

  // An ftp URL borrows the program registered for .htm files. Schemes without a key here have no
  // second attempt.
  const char* key = scheme == kSchemeFtp ? ".htm" : scheme == kSchemeNews ? "news" : scheme == kSchemeMailto ? "mailto" : nullptr;
  if (key == nullptr) return false;
  std::string class_name;
  std::string command;
  // Two lookups in a row: the default value of the first key names a class, and that class's
  // shell\open\command key holds the command line.
  if (!ClassesRootDefault(key, class_name) || class_name.empty()) return false;
  if (!ClassesRootDefault(class_name + "\\shell\\open\\command", command)) return false;
  std::vector<std::string> words = platform::SplitCommandLine(CutAtPlaceholder(command));
  if (words.empty()) return false;
  // Added after the split, so the URL stays a single argument even when it contains spaces or
  // quotes.
  words.push_back(target);
  return platform::SpawnDetached(words) > 0;
}
