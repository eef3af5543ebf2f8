// The file system as the folder browser and the file dialogs show it: Windows paths over the
// drive map, folders and files listed in name order.
#pragma once

#include <string>
#include <vector>

namespace platform::dialogs {

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// The folder's subfolders (without "." and ".."), or its files matching any of the patterns of a
// ';'-separated list ("*.txt;*.doc").
std::vector<std::string> ListFolders(const std::string& folder);
std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns);
// The folder with a name added (one backslash between), and the folder above a path ("" above a
// drive root).
std::string JoinPath(const std::string& folder, const std::string& name);
std::string ParentOf(const std::string& path);
// The path with '/' as '\' and trailing backslashes removed, except a drive root's ("C:\").
std::string TidyPath(const std::string& path);
// The process's current directory.
std::string CurrentFolder();

}  // namespace platform::dialogs
