/*
 * Translates names both ways between Windows drives and host folders. MakeFullPath first completes
 * a Windows name, from the current directory where the name is relative; ResolveToHost then maps
 * the drive to its host root and walks the components one folder at a time, so that letter case
 * need not match. HostToWindows goes the other way, choosing the longest drive root that holds the
 * path. The drive table is the shared state, and its lock is not held during file system calls.
 */
#include "platform/system/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/error_text.h"

namespace win::paths {
namespace {

// Guards the array behind Drives(). Functions that use the array take the lock themselves, so none
// of them may be called with it held.
std::mutex g_drive_lock;

std::array<std::string, 26> DefaultDrives() {
  std::array<std::string, 26> drives;
  // The other roots stay empty, which means the drive is not mapped.
  drives['C' - 'A'] = "/";
  return drives;
}

std::array<std::string, 26>& Drives() {
  static std::array<std::string, 26> drives = DefaultDrives();
  return drives;
}

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// Folds ASCII letters only; other bytes, such as those of accented letters in UTF-8, must match
// exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}


bool HasDrivePrefix(std::string_view s) { return s.size() >= 2 && DriveIndex(s[0]) >= 0 && s[1] == ':'; }

std::vector<std::string_view> SplitComponents(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that a last component without a separator is also collected.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\\') {
      if (i > start) parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Applies components to 'stack', resolving "." and ".." (which never removes the first 'floor').
void ApplyComponents(const std::vector<std::string_view>& tail, std::vector<std::string>& stack,
                     std::size_t floor) {
  for (std::string_view part : tail) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the floor is dropped, not an error: C:\..\x is C:\x, and \\server\share\..\x
      // keeps both server and share.
      if (stack.size() > floor) stack.pop_back();
      continue;
    }
    stack.emplace_back(part);
  }
}

bool IsInvalidNameChar(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*': return true;
    default: return false;
  }
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string joined = folder;
  // Keeps a root of "/" from giving "//name".
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The entry of a host folder whose name equals 'name' ignoring case; the smallest such name when
// several do, so that the answer does not depend on the directory's order.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // A folder that cannot be listed counts as having no match.
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringCase(entry_name, name) && (!best || entry_name < *best)) best = std::string(entry_name);
  }
  return best;
}

}  // namespace

bool SetDriveRoot(char letter, std::string_view host_root) {
  const int index = DriveIndex(letter);
  if (index < 0) return false;
  std::string root(host_root);
  // An empty root is accepted and unmaps the drive; any other must be absolute. Trailing slashes
  // go because HostToWindows expects the slash right after the root; a lone "/" stays.
  if (!root.empty()) {
    if (root.front() != '/') return false;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
  }
  std::lock_guard lock(g_drive_lock);
  Drives()[index] = std::move(root);
  return true;
}

void ResetDriveMap() {
  std::lock_guard lock(g_drive_lock);
  Drives() = DefaultDrives();
}

std::optional<std::string> DriveRoot(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return std::nullopt;
  std::lock_guard lock(g_drive_lock);
  const std::string& root = Drives()[index];
  if (root.empty()) return std::nullopt;
  // Returns a copy made while the lock is held, so a later change of the map does not reach the
  // caller.
  return root;
}

std::optional<std::string> HostToWindows(std::string_view host_path) {
  if (host_path.empty() || host_path.front() != '/') return std::nullopt;
  int best = -1;
  std::size_t best_length = 0;
  {
    std::lock_guard lock(g_drive_lock);
    const auto& drives = Drives();
    for (int i = 0; i < 26; ++i) {
      const std::string& root = drives[i];
      if (root.empty()) continue;
      // The root must end at a component border: /mnt/d holds /mnt/d/x but not /mnt/data.
      const bool holds = root == "/" ||
                         (host_path.substr(0, root.size()) == root &&
                          (host_path.size() == root.size() || host_path[root.size()] == '/'));
      // The longest root wins, and of equal roots the earliest letter, because the comparison is
      // strict.
      if (holds && (best < 0 || root.size() > best_length)) {
        best = i;
        best_length = root.size();
      }
    }
  }
  if (best < 0) return std::nullopt;
  // For the root "/" nothing is cut. With D: at /mnt/d, /mnt/d/games/x leaves /games/x and becomes
  // D:\games\x.
  std::string rest(host_path.substr(best_length == 1 ? 0 : best_length));
  std::string windows;
  windows += static_cast<char>('A' + best);
  windows += ":\\";
  // Starts true because the prefix already ends in a backslash, so the leading slash of the rest
  // is swallowed.
  bool last_was_separator = true;
  for (char c : rest) {
    if (c == '/') {
      if (!last_was_separator) windows += '\\';
      last_was_separator = true;
    } else {
      windows += c;
      last_was_separator = false;
    }
  }
  return windows;
}

DWORD CurrentDirectory(std::string& windows_path) {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE only means that the buffer was too small, so it is doubled and tried again.
    if (errno != ERANGE) return ErrorFromErrno(errno);
    buffer.resize(buffer.size() * 2);
  }
  std::optional<std::string> windows = HostToWindows(buffer.data());
  if (!windows) return ERROR_PATH_NOT_FOUND;
  windows_path = std::move(*windows);
  return 0;
}

DWORD MakeFullPath(std::string_view name, std::string& full) {
  if (name.empty()) return ERROR_INVALID_NAME;
  std::string text(name);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  // Noted now because splitting into components loses it.
  const bool trailing_separator = text.back() == '\\';

  std::string prefix;               // "C:" or, for a network name, "\\"
  std::vector<std::string> parts;   // components below the prefix
  std::size_t floor = 0;            // components that ".." never removes (server and share)
  std::vector<std::string_view> tail;
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    prefix = "\\\\";
    tail = SplitComponents(std::string_view(text).substr(2));
    // The first two components, server and share, go in as they are, before "." and ".." are
    // resolved.
    while (!tail.empty() && parts.size() < 2) {
      parts.emplace_back(tail.front());
      tail.erase(tail.begin());
    }
    floor = parts.size();
  } else if (HasDrivePrefix(text)) {
    prefix = text.substr(0, 2);
    tail = SplitComponents(std::string_view(text).substr(2));
    if (text.size() == 2 || text[2] != '\\') {
      // Drive-relative ("D:name"): from the current directory when it is on that drive, else
      // from the drive's root.
      std::string current;
      // With D:\games as the current directory, D:a.txt becomes D:\games\a.txt; from another drive
      // it becomes D:\a.txt.
      if (CurrentDirectory(current) == 0 && EqualIgnoringCase(current.substr(0, 2), prefix)) {
        ApplyComponents(SplitComponents(std::string_view(current).substr(2)), parts, 0);
      }
    }
  } else {
    std::string current;
    if (DWORD error = CurrentDirectory(current); error != 0) return error;
    prefix = current.substr(0, 2);
    // A name that starts with a backslash takes only the drive from the current directory; other
    // names take its folders too.
    if (text[0] != '\\') ApplyComponents(SplitComponents(std::string_view(current).substr(2)), parts, 0);
    tail = SplitComponents(text);
  }
  ApplyComponents(tail, parts, floor);

  full = prefix;
  if (prefix != "\\\\") full += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += '\\';
    full += parts[i];
  }
  // A bare root already ends in a backslash and must not get a second one.
  if (trailing_separator && !parts.empty()) full += '\\';
  return 0;
}

DWORD ResolveToHost(std::string_view name, HostPath& result) {
  std::string full;
  if (DWORD error = MakeFullPath(name, full); error != 0) return error;
  // Only a network name lacks a drive here, and the drive map has no host folder for it.
  if (!HasDrivePrefix(full)) return ERROR_BAD_NETPATH;
  std::optional<std::string> root = DriveRoot(full[0]);
  if (!root) return ERROR_PATH_NOT_FOUND;

  const std::vector<std::string_view> parts = SplitComponents(std::string_view(full).substr(2));
  for (std::string_view part : parts) {
    // All components are checked before the disk is touched, so a wildcard is an invalid name even
    // below a missing folder.
    for (char c : part) {
      if (IsInvalidNameChar(static_cast<unsigned char>(c))) return ERROR_INVALID_NAME;
    }
  }

  std::string current = *root;
  struct stat info {};
  if (parts.empty()) {
    result.path = current;
    result.exists = lstat(current.c_str(), &info) == 0;
    // A drive's root has no folder above it that could be missing, so this holds even when the
    // root itself does not exist.
    result.parent_exists = true;
    return 0;
  }
  bool missing = false;
  bool parent_exists = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string exact = JoinHost(current, parts[i]);
    // Below a missing component nothing can be looked up, so the rest is joined as it was written.
    if (missing) {
      current = exact;
      continue;
    }
    // The exact spelling wins over one that differs in case and spares reading the folder. lstat
    // does not follow a final link, so a dangling link counts as existing.
    if (lstat(exact.c_str(), &info) == 0) {
      current = exact;
      continue;
    }
    const int lookup_error = errno;
    if (lookup_error != ENOENT && lookup_error != ENOTDIR) {
      // The name cannot be looked at (a folder without search permission, say): keep it, so
      // that opening it answers the real reason.
      current = exact;
      continue;
    }
    std::optional<std::string> match;
    // ENOTDIR means that current is not a folder, so there is nothing to search.
    if (lookup_error == ENOENT) match = FindIgnoringCase(current, parts[i]);
    if (match) {
      current = JoinHost(current, *match);
      continue;
    }
    missing = true;
    // For C:\a\b\c with only c missing, i is 2 and the parent exists; with b missing, i is 1 and
    // it does not. ENOTDIR on the last component means the parent is a file, which also counts as
    // no parent.
    parent_exists = i + 1 == parts.size() && lookup_error == ENOENT;
    current = exact;
  }
  result.path = std::move(current);
  result.exists = !missing;
  result.parent_exists = parent_exists;
  return 0;
}

}  // namespace win::paths
