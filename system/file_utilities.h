// The file utilities: full, long and short forms of paths, extensions and trailing separators,
// unique temporary files, and the path queries and operations (exists, folder, size, delete,
// move, copy, make a folder, drive type, free space). They hold no state; failures leave the
// platform's last error set for callers that record it. Opening, reading and writing file
// handles: engine/foundation/file_handles.h.
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"

// SetCurrentDirectory; nonzero on success.
int SetWorkingDirectory(const char* path);

// The full form of a path; its length, or 0 (out untouched) when it has none.
std::int32_t GetFullPath(const char* path, CRefString& out);

// The full path with every component in the spelling stored on disk; the empty text when any
// component does not exist, holds a wildcard, or the path is a network name. There are no 8.3
// names, so the short form is the long one.
void GetLongPath(const char* path, CRefString& out);
void GetShortPath(const char* path, CRefString& out);

// Replaces the extension (a '.' is supplied); an empty path stays empty.
void SetPathExtension(CRefString& path, const char* extension);
// Appends '\' to a non-empty text that does not end in one.
void AddTrailingBackslash(CRefString& text);
// Removes a final '\' from a text longer than 3 characters (so C:\ keeps it).
void RemoveTrailingBackslash(CRefString& text);

// Reserves a new file "<folder>\<prefix><n>.<extension>" for n from start + 1 on (the private
// temporary folder when folder is null; "tmp" when extension is null), made exclusively and
// readable by the user alone. Copies its path into destination (at least 260 bytes) and
// answers n, or 0 after 200,001 failed tries (at once when the folder does not exist). Unless
// keep is set the file is deleted again.
std::int32_t MakeTempFileName(const char* folder, const char* prefix, char* destination, const char* extension,
                              int keep, std::int32_t start);

// 1 when a file or folder of that name exists (the run-time search: a last component holding
// wildcards exists when any entry matches it).
int PathExists(const char* path);
int IsDirectoryPath(const char* path);
// The 32-bit size of a file; 0 for a folder or a missing path.
std::uint32_t GetFileSizeByName(const char* path);
// RemoveDirectory for a folder, else DeleteFile; nonzero on success.
int DeletePath(const char* path);
// Renames existing_path to new_path, never over an existing target; nonzero on success.
int MovePath(const char* new_path, const char* existing_path);
// CopyFile; 0 on success and 1 on failure.
int CopyFileTo(const char* source, const char* destination, int fail_if_exists);
int CreateDirectoryPath(const char* path);
std::uint32_t GetPathDriveType(const char* root_path);

// Free KB for the caller on the disk of a path; -1 on failure or for an empty path; -2 when the
// count does not fit a script integer (2^41 bytes and more).
std::int32_t GetDiskFreeSpaceKB(const char* path);

// The free-bytes query under GetDiskFreeSpaceKB (the platform's by default); tests replace it.
using FreeSpaceQuery = bool (*)(const char* path, std::uint64_t& free_bytes);
void SetFreeSpaceQueryForTesting(FreeSpaceQuery query);
