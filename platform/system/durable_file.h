// Files that are replaced whole and never torn: the new bytes go to a temporary file in the same
// folder, which is flushed to the disk and renamed over the old file, and then the folder itself
// is flushed. A crash at any moment leaves the old file or the new one. Internal to
// platform/system (profiles and the registry store).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::files {

// Prefix of the temporary files: "." + the file's name + ".tmp-".
std::string TemporaryPrefixOf(const std::string& file_name);

// Writes the bytes as the file's new content with the given mode bits; 0 or an errno value (the
// old file is then untouched and no temporary file stays behind).
int ReplaceFileDurably(const std::string& host_path, std::string_view bytes, mode_t mode);

// Reads the whole of an open file from its start into 'bytes'; 0 or an errno value. A file
// longer than 'limit' bytes is not read: EFBIG.
int ReadWholeFile(int fd, std::size_t limit, std::string& bytes);

// Flushes a folder's entries to the disk; 0 or an errno value.
int SyncFolder(const std::string& host_folder);

}  // namespace platform::files
