// Any bytes parse as profile text; after a write the text reads the new value and every value
// it read before, apart from the key written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/char_case.h"
#include "platform/system/profile_text.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Every (section, key) a line of the text could name, in the reader's own trimming.
std::vector<std::pair<std::string, std::string>> Names(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = Trim(text.substr(start, stop - start));
    if (!line.empty() && line.front() == '[') {
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      section = std::string(Trim(name));
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      names.emplace_back(section, std::string(Trim(line.substr(0, equals))));
    }
    start = stop + 1;
  }
  return names;
}

// A name the writer would take: no line end, no ']' in a section, no '=' in a key, not empty.
std::string Clean(std::string_view text, bool key) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0' || c == ']' || (key && (c == '=' || c == '[' || c == ';'))) continue;
    out += c;
  }
  out = std::string(Trim(out));
  return out.empty() ? "k" : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line names the section, key and value to write, separated by '|'; the rest is the text.
  const std::size_t first_line = input.find('\n');
  const std::string_view command = input.substr(0, first_line);
  const std::string_view text = first_line == std::string_view::npos ? std::string_view() : input.substr(first_line + 1);
  const std::size_t bar1 = command.find('|');
  const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : command.find('|', bar1 + 1);
  const std::string section = Clean(command.substr(0, bar1), false);
  const std::string key = Clean(bar1 == std::string_view::npos ? "" : command.substr(bar1 + 1, bar2 - bar1 - 1), true);
  std::string value(bar2 == std::string_view::npos ? "v" : command.substr(bar2 + 1));
  std::erase_if(value, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });

  const auto names = Names(text);
  std::vector<std::optional<std::string>> before;
  for (const auto& [s, k] : names) before.push_back(platform::profile::GetValue(text, s, k));

  const std::string written = platform::profile::SetValue(text, section, key, value);
  const std::optional<std::string> read = platform::profile::GetValue(written, section, key);
  std::string_view expected = Trim(value);
  if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') && expected.back() == expected.front()) {
    expected = expected.substr(1, expected.size() - 2);
  }
  if (!read || *read != expected) std::abort();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (platform::EqualNoCase1252(names[i].first, section) && platform::EqualNoCase1252(names[i].second, key)) continue;
    if (platform::profile::GetValue(written, names[i].first, names[i].second) != before[i]) std::abort();
  }
  // Deleting what was written leaves the other values too.
  if (auto removed = platform::profile::DeleteKey(written, section, key)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (platform::EqualNoCase1252(names[i].first, section) && platform::EqualNoCase1252(names[i].second, key)) continue;
      if (platform::profile::GetValue(*removed, names[i].first, names[i].second) != before[i]) std::abort();
    }
  }
  platform::profile::DeleteSection(text, section);
  return 0;
}
