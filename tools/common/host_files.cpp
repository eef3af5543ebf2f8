/*
 * Maps a host path to the platform's name for it and reads the file under that name. ReadHostFile
 * maps first, then loads, and takes the wording from SystemErrorText when either step fails.
 */
#include "tools/common/host_files.h"

#include "engine/foundation/file_handles.h"
#include "platform/base/error_text.h"
#include "platform/system/path_map.h"

std::string WindowsNameOf(const std::string& host_path) {
  std::string windows;
  if (host_path.empty() || win::paths::MakeFullPath(host_path, windows) != 0) return {};
  return windows;
}

bool ReadHostFile(const std::string& host_path, std::string& bytes, std::string& problem) {
  const std::string name = WindowsNameOf(host_path);
  // An unmappable path becomes ERROR_INVALID_NAME without a call to LoadWholeFile.
  const win::DWORD error = name.empty() ? win::ERROR_INVALID_NAME : LoadWholeFile(name.c_str(), bytes);
  if (error == 0) return true;
  problem = SystemErrorText(error);
  return false;
}

std::string SystemErrorText(win::DWORD code) {
  const char* text = win::SystemMessageText(code);
  if (text == nullptr) return "system error " + std::to_string(code);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}
