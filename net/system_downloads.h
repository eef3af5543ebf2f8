// The script side of internet downloads that the System object owns: its table of download
// records, its background downloader (made on first use, dropped when nothing is left), the
// OnDownload handler, DownloadFile in the background (mode 1) and in the foreground, and the
// poll that turns the downloader's reports into OnDownload events on the interpreter thread.
// The System object (system/system_class.h) keeps it in its downloader field, made by the first
// DownloadFile; InstallSystemDownloads gives the System class its download hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInterpretor;
class CDownloader;
struct BlockRecord;

inline constexpr std::uint32_t kDownloadStatusPending = 0xBCBC0000u;
inline constexpr std::uint32_t kDownloadStatusDownloading = 0xBCBC0001u;
inline constexpr std::uint32_t kDownloadStatusDownloaded = 0xBCBC0002u;
inline constexpr std::uint32_t kDownloadStatusAborted = 0xBCBC0003u;

class CSystemDownloads {
 public:
  explicit CSystemDownloads(CInterpretor& run);
  // Aborts every download, destroys the downloader (outside the process-wide lock) and frees the
  // records; no report reaches this object afterwards.
  ~CSystemDownloads();
  CSystemDownloads(const CSystemDownloads&) = delete;
  CSystemDownloads& operator=(const CSystemDownloads&) = delete;

  // The full path of the local file that receives (mode 1) or has received (any other mode) the
  // data; "" when nothing could be started or the foreground download failed.
  std::string DownloadFile(const char* url, std::int32_t mode);
  void StopFileDownload(const char* localFile);
  void SetHandler(const BlockRecord* handler) { m_handler = handler; }
  // Queues OnDownload for every changed record, drops ended ones, and lets an idle downloader go.
  void Dispatch();

  // For tests: the number of records and whether a background downloader exists.
  std::int32_t RecordCount() const;
  bool HasDownloader() const { return m_downloader != nullptr; }

  // The URL as DownloadFile prepares it: a text without ':' becomes a "file://" URL in the
  // current folder; blanks are trimmed from both ends. unescaped gets the matching form.
  static std::string PrepareUrl(const char* text, const std::string& currentFolder, std::string& unescaped);

 private:
  struct Record {
    std::string url;
    std::string localFile;
    std::int32_t total = 0;
    std::int32_t received = 0;
    std::uint32_t status = kDownloadStatusPending;
    bool changed = false;
  };
  static void Callback(CDownloader* downloader, const char* user, std::int32_t total, std::int32_t received,
                       std::int32_t state);
  std::string Foreground(const std::string& url, const std::string& fetch);

  CInterpretor& m_run;
  std::vector<std::unique_ptr<Record>> m_records;  // under the process-wide lock
  CDownloader* m_downloader = nullptr;
  const BlockRecord* m_handler = nullptr;
  std::string m_lastForeground;
};

// The DispatchDownloadEvents poll of the message pump: the run's System object's records.
void DispatchNetDownloadEvents(CInterpretor& run);
// Gives the System class its DownloadFile, StopFileDownload and end-of-object hooks, and the
// pump its DispatchDownloadEvents.
void InstallSystemDownloads();
