/*
 * Resolves paths and runs single disk operations on them. From PathExists down to
 * GetDiskFreeSpaceKB, each query and operation first passes its paths through GetFullPath, so a
 * relative path is taken from the current folder and a null or overlong one fails before the disk
 * is touched. GetLongPath and GetShortPath share one walk from the last component to the root. The
 * only state kept between calls is the pointer to the free-space query.
 */
#include "system/file_utilities.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/drives.h"
#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "platform/system/find_files.h"
#include "platform/system/private_folders.h"
#include "platform/system/split_path.h"

namespace {

constexpr std::int32_t kMaxTempTries = 200001;

// The first output of GetDiskFreeSpaceEx is what the caller may still use, quotas included, which
// can be less than the disk has free.
bool PlatformFreeSpace(const char* path, std::uint64_t& free_bytes) {
  win::ULARGE_INTEGER available{};
  if (!win::GetDiskFreeSpaceEx(path, &available, nullptr, nullptr)) return false;
  free_bytes = available.QuadPart;
  return true;
}

// Stays non-null, because SetFreeSpaceQueryForTesting puts the platform query back when given
// null; GetDiskFreeSpaceKB therefore calls it unchecked.
FreeSpaceQuery g_free_space = &PlatformFreeSpace;

// An empty text, a drive ("C:") and a lone '\' are roots; a longer text ending in ':' or '\'
// answers as a root that is flagged.
bool IsPathRoot(const std::string& text, bool& flagged) {
  flagged = false;
  if (text.empty() || (text.size() == 2 && text[1] == ':') || text == "\\") return true;
  if (text.back() == ':' || text.back() == '\\') {
    flagged = true;
    return true;
  }
  return false;
}

void ExpandPathNames(const char* path, CRefString& out) {
  out.Clear();
  CRefString full;
  if (GetFullPath(path, full) == 0 || full.IsEmpty()) return;
  std::string text(full.CStr());
  // A wildcard would make the search answer some other entry's name.
  if (text.find_first_of("*?") != std::string::npos) return;
  // FindFirstFile fails on a name ending in '\', so the separator comes off here and goes back on
  // after the join.
  const bool trailing = text.back() == '\\';
  if (trailing) text.pop_back();
  std::vector<std::string> components;
  while (!text.empty()) {
    bool flagged = false;
    if (!IsPathRoot(text, flagged)) {
      win::WIN32_FIND_DATA data{};
      win::HANDLE search = win::FindFirstFile(text.c_str(), &data);
      if (search == win::INVALID_HANDLE_VALUE) return;
      components.emplace_back(data.cFileName);
      win::FindClose(search);
      const std::size_t slash = text.rfind('\\');
      text = slash == std::string::npos ? std::string() : text.substr(0, slash);
    }
    if (IsPathRoot(text, flagged)) {
      if (flagged) return;
      components.push_back(text);
      break;
    }
  }
  std::string result;
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (it != components.rbegin()) result += '\\';
    result += *it;
  }
  // A lone drive needs its '\', since C: by itself means the current folder on that drive, not its
  // root.
  if (trailing || result.size() == 2) result += '\\';
  out.AssignText(result.c_str());
}

}  // namespace

int SetWorkingDirectory(const char* path) { return win::SetCurrentDirectory(path) ? 1 : 0; }

std::int32_t GetFullPath(const char* path, CRefString& out) {
  if (path == nullptr) return 0;
  char buffer[win::MAX_PATH];
  const win::DWORD length = win::GetFullPathName(path, sizeof buffer, buffer, nullptr);
  // When the buffer is too small, GetFullPathName answers the size it needs, so this test catches
  // that case too: 259 characters fit, 260 do not.
  if (length == 0 || length >= sizeof buffer) return 0;
  out.AssignText(buffer);
  return static_cast<std::int32_t>(length);
}

void GetLongPath(const char* path, CRefString& out) { ExpandPathNames(path, out); }
void GetShortPath(const char* path, CRefString& out) { ExpandPathNames(path, out); }

void SetPathExtension(CRefString& path, const char* extension) {
  if (path.IsEmpty()) return;
  char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
  win::_splitpath(path.CStr(), drive, dir, name, ext);
  std::string new_extension;
  // A null or empty extension removes the present one: C:\a\b.txt becomes C:\a\b, while log makes
  // it C:\a\b.log.
  if (extension != nullptr && extension[0] != '\0') {
    if (extension[0] != '.') new_extension += '.';
    new_extension += extension;
  }
  char made[win::_MAX_PATH];
  win::_makepath(made, drive, dir, name, new_extension.c_str());
  path.AssignText(made);
}

void AddTrailingBackslash(CRefString& text) {
  if (!text.IsEmpty() && text.CharAt(text.Length() - 1) != '\\') text.AppendChar('\\');
}

void RemoveTrailingBackslash(CRefString& text) {
  if (text.Length() > 3 && text.CharAt(text.Length() - 1) == '\\') text = text.Left(text.Length() - 1);
}

// Creating the file is itself the test that a name is free, because CREATE_NEW fails on a taken
// one. With start 4 and prefix ab the first names tried are ab5.tmp and ab6.tmp.
std::int32_t MakeTempFileName(const char* folder, const char* prefix, char* destination, const char* extension,
                              int keep, std::int32_t start) {
  std::string base;
  if (folder != nullptr) {
    base = folder;
  } else {
    char temp[win::MAX_PATH];
    const win::DWORD length = win::GetTempPath(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return 0;
    base.assign(temp, length);
    if (!base.empty() && base.back() == '\\') base.pop_back();
  }
  std::string ext = "tmp";
  if (extension != nullptr) {
    ext = extension;
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The extension stops before the first character that a file name cannot hold, so lo?g gives
    // lo.
    ext = ext.substr(0, ext.find_first_of("\\/:*?<>|\""));
  }
  std::int32_t number = start + 1;
  for (std::int32_t attempt = 0; attempt < kMaxTempTries; ++attempt, ++number) {
    const std::string name = base + "\\" + (prefix != nullptr ? prefix : "") + std::to_string(number) + "." + ext;
    win::HANDLE file = win::CreateFile(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                       win::CREATE_NEW, win::FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) {
      // No other number can help a folder that is not there or a name that cannot be.
      const win::DWORD error = win::GetLastError();
      if (error == win::ERROR_PATH_NOT_FOUND || error == win::ERROR_BAD_NETPATH || error == win::ERROR_INVALID_NAME) {
        return 0;
      }
      // A taken name moves on to the next number; so does an error such as denied access, which
      // then uses up all the tries.
      continue;
    }
    // The handle was opened without sharing, so it is closed before the file may be deleted.
    win::CloseHandle(file);
    const std::size_t n = name.size() < win::MAX_PATH - 1 ? name.size() : win::MAX_PATH - 1;
    std::memcpy(destination, name.c_str(), n);
    destination[n] = '\0';
    if (!keep) win::DeleteFile(name.c_str());
    return number;
  }
  return 0;
}

int PathExists(const char* path) {
  CRefString full;
  if (GetFullPath(path, full) == 0) return 0;
  win::_finddata_t record{};
  const std::intptr_t search = win::_findfirst(full.CStr(), &record);
  if (search == -1) return 0;
  win::_findclose(search);
  return 1;
}

int IsDirectoryPath(const char* path) {
  CRefString full;
  if (GetFullPath(path, full) == 0) return 0;
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  const win::DWORD attributes = win::GetFileAttributes(full.CStr());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

std::uint32_t GetFileSizeByName(const char* path) {
  CRefString full;
  if (GetFullPath(path, full) == 0) return 0;
  win::_finddata_t record{};
  const std::intptr_t search = win::_findfirst(full.CStr(), &record);
  if (search == -1) return 0;
  win::_findclose(search);
  return (record.attrib & win::_A_SUBDIR) ? 0 : record.size;
}

int DeletePath(const char* path) {
  CRefString full;
  if (GetFullPath(path, full) == 0) return 0;
  // RemoveDirectory succeeds only on an empty folder; contents are not deleted along with it.
  if (IsDirectoryPath(full.CStr())) return win::RemoveDirectory(full.CStr()) ? 1 : 0;
  return win::DeleteFile(full.CStr()) ? 1 : 0;
}

int MovePath(const char* new_path, const char* existing_path) {
  CRefString from;
  CRefString to;
  if (GetFullPath(existing_path, from) == 0 || GetFullPath(new_path, to) == 0) return 0;
  // MoveFile takes the existing name first, the reverse of this function's parameters.
  return win::MoveFile(from.CStr(), to.CStr()) ? 1 : 0;
}

int CopyFileTo(const char* source, const char* destination, int fail_if_exists) {
  CRefString from;
  CRefString to;
  if (GetFullPath(source, from) == 0 || GetFullPath(destination, to) == 0) return 1;
  return win::CopyFile(from.CStr(), to.CStr(), fail_if_exists ? win::TRUE : win::FALSE) ? 0 : 1;
}

int CreateDirectoryPath(const char* path) {
  CRefString full;
  if (GetFullPath(path, full) == 0) return 0;
  return win::CreateDirectory(full.CStr(), nullptr) ? 1 : 0;
}

std::uint32_t GetPathDriveType(const char* root_path) {
  CRefString full;
  if (GetFullPath(root_path, full) == 0) return win::DRIVE_NO_ROOT_DIR;
  return win::GetDriveType(full.CStr());
}

std::int32_t GetDiskFreeSpaceKB(const char* path) {
  CRefString work;
  if (GetFullPath(path, work) == 0 || work.IsEmpty()) return -1;
  // GetDiskFreeSpaceEx needs the final '\' on a network name; other paths lose it unless they are
  // as short as C:\.
  const bool network = work.Length() >= 2 && work.CharAt(0) == '\\' && work.CharAt(1) == '\\';
  if (network) {
    AddTrailingBackslash(work);
  } else {
    RemoveTrailingBackslash(work);
  }
  std::uint64_t free_bytes = 0;
  if (!g_free_space(work.CStr(), free_bytes)) return -1;
  const std::uint64_t kilobytes = free_bytes / 1024;
  // 2^41 bytes make 2^31 KB, one more than 0x7FFFFFFF, and give -2; one byte less rounds down to
  // 0x7FFFFFFF and is still answered.
  if (kilobytes > 0x7FFFFFFFu) return -2;
  return static_cast<std::int32_t>(kilobytes);
}

void SetFreeSpaceQueryForTesting(FreeSpaceQuery query) { g_free_space = query != nullptr ? query : &PlatformFreeSpace; }
