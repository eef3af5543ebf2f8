/*
 * Answers the dialogs' questions about paths and folder contents through the win file calls. List
 * runs one enumeration and keeps either the folders or the files; ListFolders and ListFiles build
 * on it. The path helpers other than CurrentFolder work on the text alone, and ParentOf goes
 * through TidyPath so that a drive root keeps its backslash. Failures come back as an empty list,
 * an empty string or false.
 */
#include "platform/dialogs/dialog_files.h"

#include <sstream>

#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "platform/system/find_files.h"

namespace platform::dialogs {
namespace {

std::vector<std::string> List(const std::string& folder, const std::string& pattern, bool folders) {
  std::vector<std::string> names;
  win::WIN32_FIND_DATA data{};
  win::HANDLE find = win::FindFirstFile(JoinPath(folder, pattern).c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    // Without this the folder and its parent would be listed as subfolders.
    if (name == "." || name == "..") continue;
    const bool is_folder = (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_folder == folders) names.push_back(name);
  } while (win::FindNextFile(find, &data));
  win::FindClose(find);
  return names;
}

}  // namespace

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Not the opposite of IsFolder: a missing path is neither.
bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::string> ListFolders(const std::string& folder) { return List(folder, "*", true); }

std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns) {
  std::vector<std::string> names;
  std::string pattern;
  std::istringstream in(patterns.empty() ? std::string("*.*") : patterns);
  while (std::getline(in, pattern, ';')) {
    while (!pattern.empty() && pattern.front() == ' ') pattern.erase(pattern.begin());
    if (pattern.empty()) continue;
    // A file can match two patterns: with "*.txt;a*" the name a.txt is found twice and kept once,
    // at its first place.
    for (std::string& name : List(folder, pattern, false)) {
      bool seen = false;
      for (const std::string& known : names) seen = seen || known == name;
      if (!seen) names.push_back(std::move(name));
    }
  }
  return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string TidyPath(const std::string& path) {
  std::string tidy = path;
  for (char& c : tidy)
    if (c == '/') c = '\\';
  while (tidy.size() > 1 && tidy.back() == '\\' && !(tidy.size() == 3 && tidy[1] == ':')) tidy.pop_back();
  // A bare "C:" becomes "C:\", while "C:\docs\" has become "C:\docs" in the loop above.
  if (tidy.size() == 2 && tidy[1] == ':') tidy += '\\';
  return tidy;
}

std::string ParentOf(const std::string& path) {
  const std::string tidy = TidyPath(path);
  // Up to three characters counts as a root: "C:\" gives "", while "C:\docs" goes on and gives
  // "C:\".
  if (tidy.size() <= 3) return {};
  const std::size_t slash = tidy.find_last_of('\\');
  if (slash == std::string::npos) return {};
  return TidyPath(tidy.substr(0, slash + 1));
}

std::string CurrentFolder() {
  char buffer[win::MAX_PATH + 1] = {};
  const win::DWORD length = win::GetCurrentDirectory(sizeof buffer, buffer);
  // A length of the buffer's size or more means the path did not fit.
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

}  // namespace platform::dialogs
