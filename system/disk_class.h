// CIDisk: the script class Disk, the run's singleton door to paths, folders and whole files:
// splitting and building paths, the current directory, listings of files and drives, deleting,
// renaming, copying and appending files, folders, drive types, free space, temporary files,
// long and short path forms, and the last disk error, which the File class writes too.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"

class CInterpretor;
enum class DiskMember : std::int32_t;

class CIDisk final : public CIBaseClassImpl {
 public:
  CIDisk(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override {}
  std::int32_t Create() override;
  bool IsAlive() override { return true; }

  // The last disk error: a plain Windows error code, kept until the next failure.
  std::uint32_t GetLastDiskError() const { return m_lastError; }
  void SetLastDiskError(std::uint32_t code) { m_lastError = code; }
  // Records the platform's last error as the last disk error.
  void RecordLastError();

  // The run's Disk, null when the run has none.
  static CIDisk* Of(CInterpretor& interpreter);

 private:
  void ListFiles();
  void ListDrives();
  void CopyOrAppend(bool append);
  void CreateTemporaryFile();
  void SplitMember(DiskMember member);
  void ReplaceMember(DiskMember member);
  // The required path argument (error 29 when missing).
  const char* RequiredPath(std::int32_t index);

  CInterpretor& m_run;
  std::uint32_t m_lastError = 0;
  std::int32_t m_listingCount = 0;
};

// Makes Disk a class of every run.
void RegisterDiskClass();
