// Real files for the tests, in a private scratch folder, written and read through file handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/file_handles.h"
#include "platform/system/scratch_folder.h"

// Bytes that differ from their neighbours and do not repeat within 251 bytes.
inline std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint32_t seed = 0) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return bytes;
}

inline bool WriteWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  FileHandle file = CreateFileHandle(name.c_str());
  if (file == win::INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == RESULT_OK;
  CloseFileHandle(file);
  return ok;
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& name) {
  FileHandle file = OpenFileHandle(name.c_str(), FILE_OPEN_READ);
  if (file == win::INVALID_HANDLE_VALUE) return {};
  std::vector<std::uint8_t> bytes(GetFileLength(file));
  if (ReadFileBlock(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != RESULT_OK) bytes.clear();
  CloseFileHandle(file);
  return bytes;
}
