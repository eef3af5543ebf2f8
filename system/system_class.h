// CISystem: the script class System, the run's singleton through which scripts ask about the
// machine (byte order, operating system, screen, names, folders, clock, system colours,
// environment), end the session, open URLs in the browser and download files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/values/object_base.h"

class CInterpretor;
struct BlockRecord;
class CISystem;

// The download side of System (DownloadFile, StopFileDownload and the clean-up at the end of the
// run), installed by the network layer. Without it DownloadFile answers "" and the others do
// nothing.
struct SystemDownloadHooks {
  void (*downloadFile)(CISystem& owner, CInterpretor& interpreter) = nullptr;
  void (*stopFileDownload)(CISystem& owner, CInterpretor& interpreter) = nullptr;
  void (*destroy)(CISystem& owner, CInterpretor& interpreter) = nullptr;
};
SystemDownloadHooks& GetSystemDownloadHooks();

class CISystem final : public CIBaseClassImpl {
 public:
  CISystem(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  bool IsAlive() override { return true; }

  // The download fields, which the download side reads and writes.
  std::string& LastDownloadFile() { return m_lastDownloadFile; }
  std::vector<void*>& DownloadStatusTable() { return m_downloadStatus; }
  void*& Downloader() { return m_downloader; }
  const BlockRecord* OnDownloadHandler() const { return m_onDownload; }

  // The run's System, null when the run has none.
  static CISystem* Of(CInterpretor& interpreter);

 private:
  void GetSysColor();
  void InstallDLLFromBank();
  void AnswerFolder(std::uint32_t (*query)(char*, std::uint32_t));

  CInterpretor& m_run;
  std::string m_lastDownloadFile;
  std::vector<void*> m_downloadStatus;
  void* m_downloader = nullptr;
  const BlockRecord* m_onDownload = nullptr;
};

// The operating-system constant of a version record (platform id, major, minor version).
std::int32_t OsConstantFor(std::uint32_t platform, std::uint32_t major, std::uint32_t minor);

// The Windows colour index of a SYSCOLOR constant's index 0-27; -1 outside.
std::int32_t WindowsColourIndex(std::int32_t constant_index);

// Makes System a class of every run.
void RegisterSystemClass();
