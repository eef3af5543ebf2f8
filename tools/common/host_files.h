// Files that a tool is given by host path, on its command line or in a manifest, read through the
// platform's file functions. Those take Windows names: a host path is its own Windows name,
// made full from the current directory ('/' separates folders, C: is the host's root).
#pragma once

#include <string>

#include "platform/base/win_types.h"

// The Windows name of a host path, made full; empty when it cannot be made (an empty path).
std::string WindowsNameOf(const std::string& host_path);

// The whole file at a host path into 'bytes'. On failure answers false, with the reason in
// 'problem' in the system's words ("The system cannot find the file specified."); a folder is
// refused like a file that may not be read ("Access is denied.").
bool ReadHostFile(const std::string& host_path, std::string& bytes, std::string& problem);

// The system's message for an error code without its line break, or "system error N".
std::string SystemErrorText(win::DWORD code);
