/*
 * Runs downloads for the System object, either in the background or while the caller waits. A
 * background download gets a record in m_records; the downloader's reports reach Callback, which
 * only updates that record under the process-wide lock. The message pump later calls Dispatch,
 * which turns changed records into OnDownload events, drops finished ones and releases a
 * downloader with nothing left to do. A foreground download bypasses the records and pumps the
 * interpreter until it ends. The hook functions at the end connect all this to the System class.
 */
#include "net/system_downloads.h"

#include <algorithm>
#include <cstring>

#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "net/downloader.h"
#include "engine/foundation/script_errors.h"
#include "engine/services/neighbour_services.h"
#include "platform/net/url_text.h"
#include "platform/system/file_api.h"
#include "system/file_utilities.h"
#include "system/system_class.h"

namespace {

constexpr const char* kAgent = "Korvane";
constexpr std::uint32_t kForegroundPeriodMs = 500;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Folds only the ASCII letters; other characters must match byte for byte.
bool EqualNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char p = a[i], q = b[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p + 32);
    if (q >= 'A' && q <= 'Z') q = static_cast<char>(q + 32);
    if (p != q) return false;
  }
  return true;
}

std::string CurrentFolder() {
  char folder[win::MAX_PATH];
  const win::DWORD n = win::GetCurrentDirectory(sizeof folder, folder);
  // When the buffer is too small, GetCurrentDirectory returns the size it needs, so only a result
  // between 1 and the buffer size means that the folder was written.
  return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}

// The queue's lock for as long as the guard lives (when there is a downloader).
class QueueLockGuard {
 public:
  explicit QueueLockGuard(CDownloader* downloader) : m_downloader(downloader) {
    if (m_downloader != nullptr) m_downloader->Queue().Lock();
  }
  ~QueueLockGuard() {
    if (m_downloader != nullptr) m_downloader->Queue().Unlock();
  }
  QueueLockGuard(const QueueLockGuard&) = delete;
  QueueLockGuard& operator=(const QueueLockGuard&) = delete;

 private:
  CDownloader* m_downloader;
};

// The pump of a foreground download: 1 ms of the interpreter's waiting loop; false once the run
// is asked to end.
bool PumpWhileWaiting(void* argument) {
  auto& run = *static_cast<CInterpretor*>(argument);
  if (run.PumpFor(1) != 0) return false;
  const InterpreterThreadRecord* record = run.GetThreadRecord();
  // A run without a thread record cannot be asked to stop this way, so the wait goes on.
  return record == nullptr || record->stopRequest == 0;
}

}  // namespace

CSystemDownloads::CSystemDownloads(CInterpretor& run) : m_run(run) {}

CSystemDownloads::~CSystemDownloads() {
  CDownloader* downloader = nullptr;
  {
    ProcessLockGuard lock;
    // The pointer is taken and cleared under the lock, so the downloader is detached from this
    // object before the slow delete.
    downloader = m_downloader;
    m_downloader = nullptr;
    if (downloader != nullptr)
      for (const auto& record : m_records) downloader->Abort(record->url.c_str());
  }
  // Its destructor waits for the worker to leave the running item, outside the lock that the
  // worker's reports take.
  delete downloader;
  // The records go last: until the delete has returned, a report may still search them in
  // Callback.
  ProcessLockGuard lock;
  m_records.clear();
}

std::int32_t CSystemDownloads::RecordCount() const {
  ProcessLockGuard lock;
  return static_cast<std::int32_t>(m_records.size());
}

std::string CSystemDownloads::PrepareUrl(const char* text, const std::string& currentFolder, std::string& unescaped) {
  std::string url = text != nullptr ? text : "";
  if (url.find(':') == std::string::npos) url = "file://" + currentFolder + "\\" + url;
  std::size_t first = 0, last = url.size();
  while (first < last && IsBlank(url[first])) ++first;
  while (last > first && IsBlank(url[last - 1])) --last;
  url = url.substr(first, last - first);
  // The returned form keeps its escapes while unescaped has them resolved: "a%20b" against "a b".
  if (win::CoInternetParseUrl(url, win::PARSE_UNESCAPE, unescaped) != 0) unescaped.clear();
  return url;
}

std::string CSystemDownloads::DownloadFile(const char* text, std::int32_t mode) {
  if (text == nullptr || text[0] == '\0') return "";
  std::string url;
  // The unescaped form identifies the download in the records and for Abort; the escaped form is
  // passed along as the address to fetch.
  const std::string fetch = PrepareUrl(text, CurrentFolder(), url);
  if (mode != 1) return Foreground(url, fetch);
  if (m_downloader == nullptr) m_downloader = new CDownloader(this, kAgent, &CSystemDownloads::Callback);
  ProcessLockGuard lock;
  // Asking again for a URL that still has a record starts nothing new and answers the same local
  // file. Once Dispatch has dropped the record, the same URL is downloaded afresh.
  for (const auto& record : m_records)
    if (record->url == url) return record->localFile;
  char name[win::MAX_PATH];
  if (MakeTempFileName(nullptr, "krv", name, "dwn", 1, 0) == 0) return "";
  auto record = std::make_unique<Record>();
  record->url = url;
  record->localFile = name;
  // The record lives on the heap, so this pointer stays valid after the move and when the vector
  // grows.
  Record* added = record.get();
  m_records.push_back(std::move(record));
  // The record is already listed, so the first report will find it. The lock is held throughout,
  // so the last record is still this one if it has to be removed again.
  if (m_downloader->Download(url.c_str(), added->localFile.c_str(), fetch.c_str()) != 0) {
    m_records.pop_back();
    // The reserved name is given back, so the temporary folder keeps nothing of it.
    DeletePath(name);
    return "";
  }
  m_run.RegisterTempFile(name);
  return name;
}

// Adds no record, so StopFileDownload cannot find this download and Dispatch queues no event for
// it. A failed or stopped download leaves no file name behind for the script.
std::string CSystemDownloads::Foreground(const std::string& url, const std::string& fetch) {
  CSyncDownloader downloader(kAgent);
  char name[win::MAX_PATH];
  if (MakeTempFileName(nullptr, "krv", name, "dwn", 1, 0) == 0) return "";
  m_lastForeground = name;
  const std::int32_t result =
      downloader.DownloadAndWait(url.c_str(), name, &PumpWhileWaiting, kForegroundPeriodMs, &m_run, fetch.c_str());
  if (result == 0) {
    m_run.RegisterTempFile(name);
    return name;
  }
  DeletePath(name);
  return "";
}

void CSystemDownloads::StopFileDownload(const char* localFile) {
  if (localFile == nullptr) return;
  ProcessLockGuard lock;
  for (const auto& record : m_records) {
    // The match is exact, case included, so the script has to pass the name as DownloadFile
    // returned it. The record stays listed until the abort has been reported and Dispatch drops
    // it.
    if (record->localFile != localFile) continue;
    if (m_downloader != nullptr) m_downloader->Abort(record->url.c_str());
    return;
  }
}

void CSystemDownloads::Callback(CDownloader* downloader, const char* user, std::int32_t total, std::int32_t received,
                                std::int32_t state) {
  auto* self = static_cast<CSystemDownloads*>(downloader->GetOwner());
  if (self == nullptr || user == nullptr) return;
  ProcessLockGuard lock;
  // Puts the low two bits of the state into the status the script sees: state 2 gives 0xBCBC0002,
  // which is kDownloadStatusDownloaded.
  const std::uint32_t status = 0xBCBC0000u | static_cast<std::uint32_t>(state & 3);
  for (const auto& record : self->m_records) {
    if (!EqualNoCase(record->localFile, user)) continue;
    // The flag is only ever set here and cleared in Dispatch, so several reports between two polls
    // become one event with the latest figures.
    if (record->total != total || record->received != received || record->status != status) record->changed = true;
    record->total = total;
    record->received = received;
    record->status = status;
  }
}

void CSystemDownloads::Dispatch() {
  {
    ProcessLockGuard lock;
    // Taken after the process-wide lock and released before it. Code that needs both must keep
    // this order, or two threads could block each other.
    QueueLockGuard queue(m_downloader);
    for (std::size_t i = 0; i < m_records.size();) {
      Record& record = *m_records[i];
      if (record.changed) {
        // Cleared even without a handler, so that a finished record can be dropped. A record that
        // has just ended is reported in this pass and erased in a later one, when no new change is
        // pending.
        record.changed = false;
        if (m_handler != nullptr) {
          CValue url(m_run.Services(), record.url.c_str(), false);
          CValue file(m_run.Services(), record.localFile.c_str(), false);
          CValue received(m_run.Services(), record.received);
          CValue total(m_run.Services(), record.total);
          CValue status(m_run.Services(), static_cast<std::int32_t>(record.status));
          // The event passes received before total, the reverse of Callback's parameters.
          m_run.QueueEvent(m_handler, &url, &file, &received, &total, &status);
        }
        ++i;
      } else if (record.status == kDownloadStatusDownloaded || record.status == kDownloadStatusAborted) {
        // The index stays put, because the next record has moved into this place.
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  CDownloader* idle = nullptr;
  {
    ProcessLockGuard lock;
    // All conditions are tested under the lock, and the pointer is cleared there too; the next
    // background download then creates a new downloader.
    if (m_downloader != nullptr && m_records.empty() && m_downloader->Queue().GetPendingCount() == 0) {
      idle = m_downloader;
      m_downloader = nullptr;
    }
  }
  // Its temporary-file passes pause; they never run under the process-wide lock.
  delete idle;
}

void DispatchNetDownloadEvents(CInterpretor& run) {
  CISystem* owner = CISystem::Of(run);
  if (owner == nullptr || owner->Downloader() == nullptr) return;
  auto* downloads = static_cast<CSystemDownloads*>(owner->Downloader());
  // Fetched at every poll, so a handler the script has since replaced or removed takes effect with
  // the next events.
  downloads->SetHandler(owner->OnDownloadHandler());
  downloads->Dispatch();
}

namespace {

CSystemDownloads& DownloadsOf(CISystem& owner, CInterpretor& run) {
  auto* downloads = static_cast<CSystemDownloads*>(owner.Downloader());
  // Created on first use and stored in the System object's field, which owns it until
  // DestroyDownloads.
  if (downloads == nullptr) {
    downloads = new CSystemDownloads(run);
    owner.Downloader() = downloads;
  }
  return *downloads;
}

// DownloadFile (url, mode): the local file's full path, or "".
void DownloadFileMember(CISystem& owner, CInterpretor& run) {
  if (run.IsArgumentMissing(0)) run.RaiseError(ScriptError::BAD_ARGUMENT);
  const char* url = run.GetStringArgument(0);
  // A missing mode counts as 0, so the script waits for the file.
  const std::int32_t mode = run.IsArgumentMissing(1) ? 0 : run.GetIntArgument(1);
  CSystemDownloads& downloads = DownloadsOf(owner, run);
  downloads.SetHandler(owner.OnDownloadHandler());
  const std::string name = downloads.DownloadFile(url, mode);
  // Only a finished foreground download is remembered; a background name is returned before its
  // data is complete. A failure leaves the previous name in place.
  if (mode != 1 && !name.empty()) owner.LastDownloadFile() = name;
  run.ResultCell()->SetString(name.c_str());
}

// StopFileDownload (local file).
void StopFileDownloadMember(CISystem& owner, CInterpretor& run) {
  if (run.IsArgumentMissing(0)) run.RaiseError(ScriptError::BAD_ARGUMENT);
  // Stopping before any download has been made does nothing and creates nothing.
  if (auto* downloads = static_cast<CSystemDownloads*>(owner.Downloader())) downloads->StopFileDownload(run.GetStringArgument(0));
}

// The end of the System object: no report reaches it afterwards.
void DestroyDownloads(CISystem& owner, CInterpretor&) {
  delete static_cast<CSystemDownloads*>(owner.Downloader());
  // A poll that comes after this finds null and returns at once.
  owner.Downloader() = nullptr;
}

}  // namespace

void InstallSystemDownloads() {
  SystemDownloadHooks& hooks = GetSystemDownloadHooks();
  hooks.downloadFile = &DownloadFileMember;
  hooks.stopFileDownload = &StopFileDownloadMember;
  hooks.destroy = &DestroyDownloads;
  // Without this entry reports would still update the records, but nothing here would queue
  // OnDownload or let finished records go before the System object ends.
  GetNeighbourHooks().dispatchDownloadEvents = &DispatchNetDownloadEvents;
}
