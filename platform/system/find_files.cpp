/*
 * Runs folder searches for both the Windows and the C run-time functions on one shared engine. The
 * first call reads the whole folder, keeps the matching entries sorted in a Search object and
 * registers that object under a handle; later calls only step an index through this list, so
 * changes made to the folder in between do not show. The two families differ in the record they
 * fill and in how they report failure. A search lasts until its handle is closed.
 */
#include "platform/system/find_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/system/char_case.h"
#include "platform/system/host_files.h"
#include "platform/system/path_map.h"

namespace platform::files {
namespace {

// The casts keep bytes from 0x80 up from turning negative where char is signed.
bool SameLetter(char a, char b) {
  return LowerCase1252(static_cast<unsigned char>(a)) == LowerCase1252(static_cast<unsigned char>(b));
}

// '*' and '?' over the whole name, with the usual single backtracking point.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The latest star takes one more character and matching resumes behind it. For "*ab" on
      // "aab", the star first takes nothing, 'a' matches and 'b' meets the second 'a'; the star
      // then takes the first 'a' and "ab" matches the rest. Earlier stars never need another try.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct Entry {
  std::string name;
  unsigned attributes = 0;  // without FILE_ATTRIBUTE_NORMAL
  struct stat info {};
};

// Being a KernelObject lets a search live behind an ordinary handle. next is the index of the
// entry to hand out, and equals the number of entries once all are given.
struct Search : KernelObject {
  std::vector<Entry> entries;
  std::size_t next = 0;
};

// Every matching entry of the folder named by the pattern, in name order; 0 or the error.
win::DWORD Collect(const char* pattern, std::vector<Entry>& entries) {
  if (pattern == nullptr) return win::ERROR_INVALID_PARAMETER;
  std::string full;
  if (win::DWORD error = win::paths::MakeFullPath(pattern, full); error != 0) return error;
  const std::size_t slash = full.rfind('\\');
  const std::string name_pattern = full.substr(slash + 1);
  if (name_pattern.empty()) return win::ERROR_FILE_NOT_FOUND;
  std::string folder = full.substr(0, slash + 1);
  const bool at_root = folder.size() == 3 && folder[1] == ':';

  win::paths::HostPath where;
  if (win::DWORD error = win::paths::ResolveToHost(folder, where); error != 0) return error;
  if (!where.exists) return win::ERROR_PATH_NOT_FOUND;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(where.path.c_str()), closedir);
  if (!dir) return errno == ENOTDIR ? win::ERROR_PATH_NOT_FOUND : win::ErrorFromErrno(errno);
  const int dir_fd = dirfd(dir.get());
  std::string host_folder = where.path;
  if (host_folder.back() != '/') host_folder += '/';
  while (const dirent* item = readdir(dir.get())) {
    const std::string_view name(item->d_name);
    // The result records hold 260 bytes with the NUL, and the fill functions copy names without
    // checking, so this limit protects them.
    if (name.size() >= win::MAX_PATH) continue;
    const bool dots = name == "." || name == "..";
    if (dots && at_root) continue;
    if (!MatchesDosPattern(name_pattern, name)) continue;
    Entry entry;
    entry.name = std::string(name);
    struct stat link_info {};
    // An entry that was deleted since readdir returned it is left out, and the search goes on.
    if (fstatat(dir_fd, entry.name.c_str(), &link_info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entry.info = link_info;
    if (S_ISLNK(link_info.st_mode) && fstatat(dir_fd, entry.name.c_str(), &entry.info, 0) != 0) {
      entry.info = link_info;  // a dangling link reads as a file
    }
    entry.attributes = AttributesOf(host_folder + entry.name, entry.name, link_info, entry.info);
    entries.push_back(std::move(entry));
  }
  // The order is by byte value, so "B" comes before "a" although matching ignores case.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries.empty() ? win::ERROR_FILE_NOT_FOUND : 0;
}

void FillWin32(const Entry& entry, win::WIN32_FIND_DATA* data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = entry.attributes != 0 ? entry.attributes : win::FILE_ATTRIBUTE_NORMAL;
  auto put = [](win::FILETIME& out, const struct timespec& time) {
    const std::uint64_t value = FileTimeOf(time);
    out.dwLowDateTime = static_cast<win::DWORD>(value);
    out.dwHighDateTime = static_cast<win::DWORD>(value >> 32);
  };
  put(data->ftCreationTime, entry.info.st_ctim);
  put(data->ftLastAccessTime, entry.info.st_atim);
  put(data->ftLastWriteTime, entry.info.st_mtim);
  // Folders report 0. A file of 5 GB is 0x140000000 bytes, which gives a high half of 1 and a low
  // half of 0x40000000.
  const auto size = S_ISDIR(entry.info.st_mode) ? 0 : static_cast<std::uint64_t>(entry.info.st_size);
  data->nFileSizeHigh = static_cast<win::DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<win::DWORD>(size);
  std::memcpy(data->cFileName, entry.name.c_str(), entry.name.size() + 1);
}

void FillRunTime(const Entry& entry, win::_finddata_t* data) {
  std::memset(data, 0, sizeof *data);
  data->attrib = entry.attributes;
  data->time_create = entry.info.st_ctim.tv_sec;
  data->time_access = entry.info.st_atim.tv_sec;
  data->time_write = entry.info.st_mtim.tv_sec;
  const auto size = S_ISDIR(entry.info.st_mode) ? 0 : static_cast<std::uint64_t>(entry.info.st_size);
  // Larger sizes are capped, not cut to 32 bits, which would show a 5 GB file as 1 GB.
  data->size = size >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  std::memcpy(data->name, entry.name.c_str(), entry.name.size() + 1);
}

// A search that is returned holds at least one entry, so callers take the first without a check.
std::shared_ptr<Search> Start(const char* pattern) {
  auto search = std::make_shared<Search>();
  if (win::DWORD error = Collect(pattern, search->entries); error != 0) {
    win::SetLastError(error);
    return nullptr;
  }
  return search;
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (Glob(pattern, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  // With the added dot, "*." matches "Makefile" as "Makefile."; "a.txt" already has a dot and was
  // turned away above.
  std::string dotted(name);
  dotted += '.';
  return Glob(pattern, dotted);
}

}  // namespace platform::files

namespace win {

using platform::files::Search;

HANDLE FindFirstFile(const char* file_name, WIN32_FIND_DATA* find_data) {
  if (find_data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<Search> search = platform::files::Start(file_name);
  if (!search) return INVALID_HANDLE_VALUE;
  platform::files::FillWin32(search->entries[search->next++], find_data);
  return platform::RegisterHandle(search);
}

BOOL FindNextFile(HANDLE find_file, WIN32_FIND_DATA* find_data) {
  // The shared pointer keeps the search alive through this call even if another thread closes the
  // handle.
  std::shared_ptr<Search> search = platform::LookupHandleAs<Search>(find_file);
  if (!search || find_data == nullptr) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  platform::files::FillWin32(search->entries[search->next++], find_data);
  return TRUE;
}

BOOL FindClose(HANDLE find_file) {
  // The type is checked first, so that a handle of another kind, such as an open file, is refused
  // and stays open.
  if (!platform::LookupHandleAs<Search>(find_file)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find_file);
}

std::intptr_t _findfirst(const char* file_spec, _finddata_t* file_info) {
  if (file_info == nullptr) return -1;
  std::shared_ptr<Search> search = platform::files::Start(file_spec);
  if (!search) return -1;
  platform::files::FillRunTime(search->entries[search->next++], file_info);
  return reinterpret_cast<std::intptr_t>(platform::RegisterHandle(search));
}

int _findnext(std::intptr_t handle, _finddata_t* file_info) {
  std::shared_ptr<Search> search = platform::LookupHandleAs<Search>(reinterpret_cast<HANDLE>(handle));
  // A bad handle, a null record and the end of the list all answer -1, and this function sets no
  // last error to tell them apart.
  if (!search || file_info == nullptr || search->next >= search->entries.size()) return -1;
  platform::files::FillRunTime(search->entries[search->next++], file_info);
  return 0;
}

int _findclose(std::intptr_t handle) {
  return FindClose(reinterpret_cast<HANDLE>(handle)) ? 0 : -1;
}

}  // namespace win
