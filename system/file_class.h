// CIFile: the script class File, sequential and positioned access to one file at a time: open
// or create, read lines and delimited fields, write texts with or without a line end, and move
// the position. The object keeps its own position and seeks to it before every read or write.
// Failures of opening and writing answer 0 and leave the Windows error code as the Disk
// singleton's last disk error; misuse raises script errors.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/file_handles.h"
#include "engine/values/object_base.h"

class CInterpretor;

class CIFile final : public CIBaseClassImpl {
 public:
  CIFile(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  bool IsAlive() override { return GetReferenceCount() > 0; }

 private:
  bool IsOpen() const { return m_file != win::INVALID_HANDLE_VALUE; }
  void CloseFile();
  // Closes an open file, then takes the name and the mode of Open, Create and New.
  void TakeArguments();
  void RecordFailure();
  void EnsureWorkBuffer();
  void RequireOpen();
  void Read();
  void ReadLine();
  // Writes the arguments' texts at the position; false when a write failed.
  bool WriteArguments();
  bool WriteText(const char* text, std::uint32_t n);

  CInterpretor& m_run;
  FileHandle m_file = win::INVALID_HANDLE_VALUE;
  std::int32_t m_mode = FILE_OPEN_READ_WRITE;
  std::string m_name;
  char* m_work = nullptr;  // 258 bytes, from the first read on
  std::int32_t m_position = 0;
  std::int32_t m_length = 0;
};

void RegisterFileClass();
