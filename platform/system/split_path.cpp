/*
 * Cuts a path into drive, folder, name and extension from the left, each step working on what the
 * one before left over, and joins such parts again. Splitting works on views into the caller's
 * text and copies at the end; joining writes straight into the caller's buffer through a builder
 * that drops what does not fit.
 */
#include "platform/system/split_path.h"

#include <cstring>
#include <string_view>

namespace win {
namespace {

// Needs size to be at least 1, as one byte is kept for the NUL; an empty part still writes that
// NUL.
void CopyPart(char* out, std::string_view part, int size) {
  if (out == nullptr) return;
  const std::size_t n = part.size() < static_cast<std::size_t>(size - 1) ? part.size() : static_cast<std::size_t>(size - 1);
  if (n > 0) std::memcpy(out, part.data(), n);
  out[n] = '\0';
}

// Appends to a path of at most _MAX_PATH - 1 characters.
struct PathBuilder {
  char* out;
  std::size_t length = 0;
  void Add(char c) {
    if (length < static_cast<std::size_t>(_MAX_PATH - 1)) out[length++] = c;
  }
  void Add(std::string_view text) {
    for (char c : text) Add(c);
  }
};

}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  std::string_view rest = path != nullptr ? std::string_view(path) : std::string_view();
  std::string_view drive_part;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive_part = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  const std::size_t last_separator = rest.find_last_of("\\/");
  std::string_view dir_part;
  if (last_separator != std::string_view::npos) {
    dir_part = rest.substr(0, last_separator + 1);
    rest.remove_prefix(last_separator + 1);
  }
  // Searched only after the folder is gone, so the dot in "a.b\name" starts no extension. A name
  // such as ".profile" becomes an empty name with the extension ".profile".
  const std::size_t dot = rest.rfind('.');
  std::string_view name_part = rest;
  std::string_view ext_part;
  if (dot != std::string_view::npos) {
    name_part = rest.substr(0, dot);
    ext_part = rest.substr(dot);
  }
  CopyPart(drive, drive_part, _MAX_DRIVE);
  CopyPart(dir, dir_part, _MAX_DIR);
  CopyPart(fname, name_part, _MAX_FNAME);
  CopyPart(ext, ext_part, _MAX_EXT);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (path == nullptr) return;
  PathBuilder out{path};
  if (drive != nullptr && drive[0] != '\0') {
    out.Add(drive[0]);
    out.Add(':');
  }
  if (dir != nullptr && dir[0] != '\0') {
    const std::string_view folder(dir);
    out.Add(folder);
    if (folder.back() != '\\' && folder.back() != '/') out.Add('\\');
  }
  if (fname != nullptr) out.Add(std::string_view(fname));
  if (ext != nullptr && ext[0] != '\0') {
    if (ext[0] != '.') out.Add('.');
    out.Add(std::string_view(ext));
  }
  // Add stops at length 259, so the NUL lands at index 259 at the latest and a buffer of _MAX_PATH
  // bytes is enough.
  path[out.length] = '\0';
}

}  // namespace win
