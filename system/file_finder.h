// The directory scanner behind Disk.ListFiles and Disk.ListDrives. CFindIterator walks one
// folder with the run-time search, one entry behind the search (the "previous" record is the
// one worked on); CFileFinder walks a folder and, optionally, its subfolders, and collects the
// paths of the files and folders that pass an include and an exclude list of wildcard patterns,
// optionally in ComparePaths order and optionally reduced to bare names. The Esc key, polled
// before every entry, aborts a scan.
//
// Links to folders are listed as folders but never entered, folders more than 64 levels below
// the start are not entered, and paths that do not fit in 259 bytes are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/find_files.h"

// Scan flags.
inline constexpr std::uint8_t FINDER_RECURSE = 0x01;
inline constexpr std::uint8_t FINDER_SORTED = 0x02;
inline constexpr std::uint8_t FINDER_NAME_ONLY = 0x04;
inline constexpr std::uint8_t FINDER_LIST_DIRS = 0x08;
inline constexpr std::uint8_t FINDER_LIST_FILES = 0x10;

inline constexpr int FINDER_DEEPEST_LEVEL = 64;

class CFindIterator {
 public:
  CFindIterator() = default;
  ~CFindIterator() { Close(); }
  CFindIterator(const CFindIterator&) = delete;
  CFindIterator& operator=(const CFindIterator&) = delete;

  // Starts a search on the pattern ("*.*" when null); 0 when one is open already or nothing
  // was found, 1 when the first entry is the current record.
  int FindFirst(const char* pattern = nullptr);
  // The current record becomes the previous one and the next entry is fetched; 1 when there
  // was one, 0 at the end (the previous record is then the last entry) or with no search open.
  int FindNext();
  // The pattern's drive and folder followed by the previous record's name.
  std::string GetFilePath() const;
  bool IsDirectory() const { return (m_previous.attrib & win::_A_SUBDIR) != 0; }
  bool IsLink() const { return (m_previous.attrib & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool IsDots() const;
  void Close();

 private:
  win::_finddata_t m_current{};
  win::_finddata_t m_previous{};
  std::intptr_t m_handle = -1;
  std::string m_drive;
  std::string m_folder;
};

// The components of a path as the scanner matches them: the drive, the folder cut at '\' (a
// leading '\' skipped, a missing final one supplied; a folder that is exactly "\" is the one
// component "\"), the name and the extension.
struct PathParts {
  std::string drive;
  std::vector<std::string> folders;
  std::string name;
  std::string extension;
};
PathParts SplitPathParts(const std::string& path);

// Case-insensitive ordering in which a path that ends at some level comes before one that goes
// deeper at that level: files before the contents of subfolders.
int ComparePaths(const std::string& a, const std::string& b);

// The last component (one trailing '\' dropped) against a pattern, ignoring case; a name
// without a '.' is tried as it is and then with a '.' appended.
int MatchName(const std::string& text, const std::string& pattern);

// A pattern without '\' matches the path's last component; one with folders matches a run of
// the path's folders ending at its last one, and then the name.
int MatchPath(const std::string& path, const std::string& pattern);

// Splits a text at the separator (0: NUL-separated, ended by an empty piece) and adds the
// pieces of 1 to 259 bytes to the list.
void AddSplitList(std::vector<std::string>& list, const char* text, char separator);

class CFileFinder {
 public:
  void AddIncludePatterns(const char* text, char separator = 0) { AddSplitList(m_include, text, separator ? separator : ','); }
  void AddExcludePatterns(const char* text, char separator = 0) { AddSplitList(m_exclude, text, separator ? separator : ','); }

  // Scans the folder (which ends in '\'); 0 when the user aborted (the results are then empty).
  int Scan(const std::string& start_folder, std::uint8_t flags);
  // The logical drive roots; answers their count.
  int ListDrives();

  // The index of the first pattern of the list that MatchPath accepts, -1 when none.
  static int FindMatch(const std::string& path, const std::vector<std::string>& list);

  const std::vector<std::string>& Results() const { return m_results; }

 private:
  int ScanFolder(const std::string& folder, int level);
  void AddResult(std::string path);

  std::vector<std::string> m_results;
  std::vector<std::string> m_include;
  std::vector<std::string> m_exclude;
  std::uint8_t m_flags = 0;
};

// The poll of the Esc key (the platform's key state by default); tests replace it.
using AbortPoll = bool (*)();
void SetScanAbortPollForTesting(AbortPoll poll);
