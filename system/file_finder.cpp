/*
 * Walks folders and gathers the paths that pass the include and exclude patterns. Scan keeps the
 * flags and starts ScanFolder, which calls itself for subfolders; each level runs its own
 * CFindIterator, tests entries with FindMatch and hands them to AddResult, which stores them in
 * m_results. MatchPath and MatchName hold the pattern rules, while SplitPathParts and ComparePaths
 * take paths apart for matching and sorting. A poll before each entry can stop the walk, and then
 * no results are kept.
 */
#include "system/file_finder.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/case_fold.h"
#include "platform/system/drives.h"
#include "platform/system/split_path.h"
#include "platform/window/key_state.h"
#include "platform/window/virtual_keys.h"
#include "system/file_utilities.h"
#include "system/wildcard_match.h"

namespace {

constexpr std::size_t kLongestPath = 259;

bool EscapeIsDown() { return win::GetAsyncKeyState(win::VK_ESCAPE) < 0; }

AbortPoll g_abort_poll = &EscapeIsDown;

}  // namespace

void SetScanAbortPollForTesting(AbortPoll poll) { g_abort_poll = poll != nullptr ? poll : &EscapeIsDown; }

// Expands the pattern to a full path, so results are absolute even for a relative one. An open
// search is refused: Close must come first. A pattern that ends in a folder gets *.* as its name.
int CFindIterator::FindFirst(const char* pattern) {
  if (m_handle != -1) return 0;
  CRefString full;
  if (GetFullPath(pattern != nullptr ? pattern : "*.*", full) == 0) return 0;
  char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
  win::_splitpath(full.CStr(), drive, dir, name, ext);
  if (name[0] == '\0' && ext[0] == '\0') {
    std::strcpy(name, "*");
    std::strcpy(ext, ".*");
  }
  m_drive = drive;
  m_folder = dir;
  char rebuilt[win::_MAX_PATH];
  win::_makepath(rebuilt, drive, dir, name, ext);
  m_handle = win::_findfirst(rebuilt, &m_current);
  return m_handle != -1 ? 1 : 0;
}

// Steps one entry ahead: the found entry moves to m_previous, which GetFilePath and IsDots read,
// and the answer tells whether another one waits. An answer of 0 after a successful FindFirst
// therefore still leaves a last entry to handle, and FindNext must run before the first entry is
// read.
int CFindIterator::FindNext() {
  if (m_handle == -1) return 0;
  m_previous = m_current;
  return win::_findnext(m_handle, &m_current) == 0 ? 1 : 0;
}

std::string CFindIterator::GetFilePath() const {
  if (m_handle == -1) return {};
  return m_drive + m_folder + m_previous.name;
}

bool CFindIterator::IsDots() const {
  return std::strcmp(m_previous.name, ".") == 0 || std::strcmp(m_previous.name, "..") == 0;
}

void CFindIterator::Close() {
  if (m_handle != -1) win::_findclose(m_handle);
  m_handle = -1;
}

// C:\a\b\c.txt gives the folders a and b, without backslashes; a path straight under the root
// gives one folder that is the backslash itself.
PathParts SplitPathParts(const std::string& path) {
  char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
  win::_splitpath(path.c_str(), drive, dir, name, ext);
  PathParts parts{drive, {}, name, ext};
  std::string folder = dir;
  if (folder == "\\") {
    parts.folders.push_back(folder);
    return parts;
  }
  if (folder.empty()) return parts;
  std::size_t start = folder[0] == '\\' ? 1 : 0;
  if (folder.back() != '\\') folder += '\\';
  while (start < folder.size()) {
    const std::size_t slash = folder.find('\\', start);
    parts.folders.push_back(folder.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Compares folder by folder, ignoring case. Of two paths that are equal so far, the one that runs
// out of folders first sorts ahead, so C:\z.txt comes before C:\a\b.txt.
int ComparePaths(const std::string& a, const std::string& b) {
  std::size_t ia = 0;
  std::size_t ib = 0;
  for (;;) {
    const std::size_t sa = a.find('\\', ia);
    const std::size_t sb = b.find('\\', ib);
    if (sa == std::string::npos && sb == std::string::npos) {
      return CompareNoCase(a.c_str() + ia, b.c_str() + ib);
    }
    if (sa == std::string::npos) return -1;
    if (sb == std::string::npos) return 1;
    const int order = CompareNoCase(a.substr(ia, sa - ia).c_str(), b.substr(ib, sb - ib).c_str());
    if (order != 0) return order;
    ia = sa + 1;
    ib = sb + 1;
  }
}

// Looks only at the last part of the text. A name without a dot gets a second try with one added
// at its end, so that README can match *.* too.
int MatchName(const std::string& text, const std::string& pattern) {
  std::string name = text;
  if (!name.empty() && name.back() == '\\') name.pop_back();
  if (const std::size_t slash = name.rfind('\\'); slash != std::string::npos) name.erase(0, slash + 1);
  if (MatchWildcardText(pattern.c_str(), name.c_str(), 0)) return 1;
  if (name.find('.') != std::string::npos) return 0;
  name += '.';
  return MatchWildcardText(pattern.c_str(), name.c_str(), 0);
}

// A pattern without a backslash is held against the name alone. Otherwise its folders must match
// too, while the drive is not compared: C:\a\b\c.txt matches b\*.txt, but not a\*.txt, because the
// folder b is left over.
int MatchPath(const std::string& path, const std::string& pattern) {
  if (pattern.find('\\') == std::string::npos) return MatchName(path, pattern);
  const PathParts p = SplitPathParts(path);
  const PathParts q = SplitPathParts(pattern);
  if (p.folders.empty()) return 0;
  if (!q.folders.empty()) {
    std::size_t j = 0;
    while (j < p.folders.size() && !MatchName(p.folders[j], q.folders[0])) ++j;
    if (j == p.folders.size()) return 0;
    // The pattern's folders must end exactly at the path's last folder.
    if (p.folders.size() - j != q.folders.size()) return 0;
    for (std::size_t k = 1; k < q.folders.size(); ++k) {
      if (!MatchName(p.folders[j + k], q.folders[k])) return 0;
    }
  }
  const std::string path_name = p.name + p.extension;
  const std::string pattern_name = q.name + q.extension;
  if (pattern_name.empty()) return path_name.empty() ? 1 : 0;
  return MatchName(path_name, pattern_name);
}

// With NUL as separator the list must end in two NULs, since the empty piece is the only stop.
// With another separator empty pieces are skipped: *.c;;*.h split at the semicolon gives two.
// Pieces over 259 characters are dropped.
void AddSplitList(std::vector<std::string>& list, const char* text, char separator) {
  if (text == nullptr) return;
  const char* at = text;
  for (;;) {
    const char* end = at;
    while (*end != '\0' && *end != separator) ++end;
    const std::size_t length = static_cast<std::size_t>(end - at);
    if (separator == '\0') {
      if (length == 0) return;  // the empty piece ends a NUL-separated list
      if (length <= kLongestPath) list.emplace_back(at, length);
      at = end + 1;
      continue;
    }
    if (length >= 1 && length <= kLongestPath) list.emplace_back(at, length);
    if (*end == '\0' || end[1] == '\0') return;
    at = end + 1;
  }
}

int CFileFinder::FindMatch(const std::string& path, const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (MatchPath(path, list[i])) return static_cast<int>(i);
  }
  return -1;
}

void CFileFinder::AddResult(std::string path) {
  if (m_flags & FINDER_NAME_ONLY) {
    char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
    win::_splitpath(path.c_str(), drive, dir, name, ext);
    path = std::string(name) + ext;
  }
  if (m_flags & FINDER_SORTED) {
    // The results stay in order, so the first one that sorts after the new path is where it goes.
    const auto at = std::upper_bound(m_results.begin(), m_results.end(), path,
                                     [](const std::string& a, const std::string& b) { return ComparePaths(a, b) < 0; });
    m_results.insert(at, std::move(path));
    return;
  }
  m_results.push_back(std::move(path));
}

int CFileFinder::ScanFolder(const std::string& folder, int level) {
  CFindIterator search;
  if (!search.FindFirst((folder + "*.*").c_str())) return 1;
  int more = 1;
  do {
    if (g_abort_poll()) {
      search.Close();
      return 0;
    }
    // Every continue below goes on to the while test, so more has to be set first.
    more = search.FindNext();
    if (search.IsDots()) continue;
    std::string path = search.GetFilePath();
    if (path.size() > kLongestPath) continue;
    if (search.IsDirectory()) {
      // An excluded folder is not entered either, so its whole content drops out. Include patterns
      // are not asked about folders.
      if (FindMatch(path, m_exclude) >= 0) continue;
      path += '\\';
      if (path.size() > kLongestPath) continue;
      if (m_flags & FINDER_LIST_DIRS) AddResult(path);
      if ((m_flags & FINDER_RECURSE) && !search.IsLink() && level < FINDER_DEEPEST_LEVEL) {
        if (!ScanFolder(path, level + 1)) {
          search.Close();
          m_results.clear();
          return 0;
        }
      }
    } else if (m_flags & FINDER_LIST_FILES) {
      if (FindMatch(path, m_exclude) < 0 && FindMatch(path, m_include) >= 0) AddResult(path);
    }
  } while (more);
  search.Close();
  return 1;
}

// Answers 0 only for an aborted walk. The list is not emptied at the start, so a finder used twice
// adds to its earlier results.
int CFileFinder::Scan(const std::string& start_folder, std::uint8_t flags) {
  m_flags = flags;
  const int finished = ScanFolder(start_folder, 0);
  if (!finished) m_results.clear();
  return finished;
}

int CFileFinder::ListDrives() {
  char roots[512];
  const win::DWORD length = win::GetLogicalDriveStrings(sizeof roots, roots);
  // A length of 0 is a failure, and one of 512 or more means the buffer was too small; both add
  // nothing.
  if (length != 0 && length < sizeof roots) AddSplitList(m_results, roots, '\0');
  return static_cast<int>(m_results.size());
}
