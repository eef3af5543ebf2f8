// The download manager: a downloader owns one worker thread that works through a queue of
// download items one at a time. It fetches http, https and ftp URLs through the platform's
// WinInet subset into temporary files of its own, in chunks of at most 8192 bytes, copies a
// complete file to the destination the caller named and reports every step to its owner.
// "file://" URLs and local paths are served from the disk at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/critical_section.h"
#include "platform/base/win_types.h"
#include "platform/net/wininet.h"

class CDownloader;

// The item fields that the caller's thread reads without the queue's lock are atomics; the item
// keeps its own copy of the caller's user value.
class CDownloadItem {
 public:
  enum State : std::int32_t { kPending = 0, kDownloading = 1, kDownloaded = 2, kEnded = 3 };

  CDownloadItem(CDownloader* owner, std::string url, std::string fetchUrl, std::string tempPath, std::string user,
                bool hasUser);
  ~CDownloadItem();

  bool Open();
  // Reads one chunk into buffer; false when the item ended in a failure.
  bool ReadChunk(std::uint8_t* buffer, std::uint32_t size);
  void Abort();
  void Close();

  std::atomic<std::int32_t> notify{1};
  CDownloader* const owner;
  const std::string url;       // as given to Download: the matching form
  std::string fetchUrl;        // the text fetched
  const std::string tempPath;
  win::HANDLE file;
  win::HINTERNET handle = nullptr;
  std::atomic<std::int32_t> state{kPending};
  std::string user;  // copied; guarded by the queue's lock
  bool hasUser;
  std::atomic<std::int32_t> error{0};
  std::atomic<std::int32_t> abort{0};
  std::atomic<std::int32_t> finished{0};
  std::atomic<std::int32_t> totalSize{0};
  std::atomic<std::int32_t> received{0};
};

class CDownloadQueue {
 public:
  CDownloadQueue();
  ~CDownloadQueue();

  void Lock() { win::EnterCriticalSection(&m_lock); }
  void Unlock() { win::LeaveCriticalSection(&m_lock); }
  std::int32_t GetPendingCount();

 private:
  friend class CDownloader;
  bool StartThread();
  void StopThread();
  static unsigned ThreadProc(void* queue);
  void Run();
  void Notify(CDownloadItem* item);
  CDownloadItem* Find(const std::vector<CDownloadItem*>& list, const CDownloader* owner, const char* url) const;

  win::HANDLE m_thread = nullptr;
  std::atomic<std::int32_t> m_stop{0};
  win::HANDLE m_wake = nullptr;
  CDownloadItem* m_current = nullptr;
  std::vector<CDownloadItem*> m_pending;
  std::vector<CDownloadItem*> m_finished;
  win::CRITICAL_SECTION m_lock;
};

// (downloader, user value or null, total size, bytes received, state)
using DownloadCallback = void (*)(CDownloader* downloader, const char* user, std::int32_t total,
                                  std::int32_t received, std::int32_t state);

class CDownloader {
 public:
  CDownloader(void* owner, const char* agent, DownloadCallback callback);
  virtual ~CDownloader();
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;

  // 0 when the download was queued, re-queued or served at once from a local file; 2 when it
  // could not be queued. fetchUrl, when given, is the text fetched instead of url (which names
  // the download for matching, status and notifications).
  virtual std::int32_t Download(const char* url, const char* user, const char* fetchUrl = nullptr);
  virtual void Abort(const char* url);
  // 2 downloaded, 3 ended, 1 pending or downloading, 0 no such item (outs 0).
  virtual std::int32_t GetStatus(const char* url, std::int32_t* total, std::int32_t* received);
  // 1 when the URL names a local file (its path in path), 0 when it is fetched.
  static std::int32_t ResolveLocalPath(const char* url, std::string& path, bool& exists);
  virtual void Notify(const char* user, CDownloadItem* item, const void* data, std::uint32_t length);

  void* GetOwner() const { return m_owner; }
  CDownloadQueue& Queue() { return m_queue; }
  // The session, opened on first use by the worker.
  win::HINTERNET GetSession();

  // The extension of the temporary file of a URL: its text from the last '.' when that is at
  // most 5 characters long with the dot, else ".tmp".
  static std::string TempExtension(const char* url);
  static bool SameUrl(const char* a, const char* b);

 protected:
  void RemoveAllOf();
  void DeleteTempFiles();

 private:
  win::HINTERNET m_session = nullptr;
  std::vector<std::string> m_tempFiles;
  CDownloadQueue m_queue;
  const char* m_agent;
  DownloadCallback m_callback;
  void* m_owner;
};

class CSyncDownloader final : public CDownloader {
 public:
  using PumpFunction = bool (*)(void* argument);  // false asks the wait to end

  explicit CSyncDownloader(const char* agent);
  ~CSyncDownloader() override;

  // 0 when the file was downloaded and copied to the destination, 1 when the download ended
  // without a file (or the pump asked to stop), 2 when it could not be queued.
  std::int32_t DownloadAndWait(const char* url, const char* destination, PumpFunction pump, std::uint32_t period,
                               void* argument, const char* fetchUrl = nullptr);
  void Notify(const char* user, CDownloadItem* item, const void* data, std::uint32_t length) override;

 private:
  win::HANDLE m_done;
  void* m_argument = nullptr;
  std::string m_resultPath;  // guarded by the queue's lock
};
