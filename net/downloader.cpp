/*
 * Fetches URLs into temporary files on a worker thread and copies finished ones to the caller's
 * destination. Download answers local files directly; otherwise it puts an item on the pending
 * list and wakes the worker. Run opens the head item, reads one chunk per pass, and moves the item
 * to the finished list once it is downloaded or ended, notifying its owner along the way. The
 * queue's lock guards both lists, while states, counters and flags are atomics. The synchronous
 * variant overrides Notify to turn the final report into an event its caller waits on.
 */
#include "net/downloader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/file_handles.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "system/file_utilities.h"

namespace {

constexpr std::uint32_t kChunkBytes = 8192;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string Slashed(const char* text) {
  std::string s = text != nullptr ? text : "";
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Takes the pointer out of the list without deleting the item; the caller still has to place or
// free it.
template <class List>
void Erase(List& list, CDownloadItem* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// Items ----------------------------------------------------------------------------------------

CDownloadItem::CDownloadItem(CDownloader* owner_, std::string url_, std::string fetchUrl_, std::string tempPath_,
                             std::string user_, bool hasUser_)
    : owner(owner_), url(std::move(url_)), fetchUrl(std::move(fetchUrl_)), tempPath(std::move(tempPath_)),
      file(win::INVALID_HANDLE_VALUE), user(std::move(user_)), hasUser(hasUser_) {}

CDownloadItem::~CDownloadItem() {
  // Close reads the state to decide whether the temporary file stays, so it runs before the state
  // is overwritten.
  Close();
  error = 1;
  state = kEnded;
}

void CDownloadItem::Close() {
  if (file != win::INVALID_HANDLE_VALUE) {
    CloseFileHandle(file);
    file = win::INVALID_HANDLE_VALUE;
    // A partial file is removed, a complete one kept. Callers therefore set the final state before
    // they call Close.
    if (state != kDownloaded) DeletePath(tempPath.c_str());
  }
  if (handle != nullptr) {
    win::InternetCloseHandle(handle);
    handle = nullptr;
  }
}

void CDownloadItem::Abort() {
  error = 1;
  state = kEnded;
  Close();
}

bool CDownloadItem::Open() {
  // The item counts as ended until everything is open, so each early return leaves a state that
  // Run can retire.
  error = 1;
  state = kEnded;
  totalSize = 0;
  received = 0;
  win::HINTERNET session = owner->GetSession();
  if (session == nullptr) {
    error = 2;
    return false;
  }
  handle = win::InternetOpenUrl(session, fetchUrl.c_str(), nullptr, 0, 0, 0);
  if (handle == nullptr) {
    error = 2;
    return false;
  }
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
    win::DWORD code = 0;
    win::DWORD length = sizeof code;
    bool good = false;
    if (win::HttpQueryInfo(handle, win::HTTP_QUERY_STATUS_CODE | win::HTTP_QUERY_FLAG_NUMBER, &code, &length, nullptr)) {
      // Redirect and success codes pass, error codes do not: 206 is accepted, 404 is refused.
      good = code < 400;
    } else {
      win::DWORD available = 0;
      // Without a readable status code the answer is accepted only if it has data to deliver.
      good = win::InternetQueryDataAvailable(handle, &available, 0, 0) && available > 0;
    }
    if (!good) {
      Close();
      error = 2;
      return false;
    }
  }
  std::int64_t size = 0;
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "www.")) {
    // The position at the end of the file is its length; the second call moves back so that
    // reading starts at the first byte.
    const win::DWORD end = win::InternetSetFilePointer(handle, 0, nullptr, win::FILE_END, 0);
    size = end == win::INVALID_SET_FILE_POINTER ? -1 : static_cast<std::int64_t>(end);
    win::InternetSetFilePointer(handle, 0, nullptr, win::FILE_BEGIN, 0);
  } else if (StartsWithNoCase(url, "ftp://")) {
    const win::DWORD low = win::FtpGetFileSize(handle, nullptr);
    size = low == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(low);
  }
  // An unknown size, or one beyond 2147483647, is reported as 0: 5000 stays 5000, 3000000000
  // becomes 0.
  totalSize = size < 0 || size > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(size);
  file = CreateFileHandle(tempPath.c_str());
  if (file == win::INVALID_HANDLE_VALUE) {
    // No file is open yet, so this releases only the internet handle.
    Close();
    error = 2;
    return false;
  }
  error = 0;
  state = kDownloading;
  return true;
}

bool CDownloadItem::ReadChunk(std::uint8_t* buffer, std::uint32_t size) {
  win::DWORD available = 0;
  if (!win::InternetQueryDataAvailable(handle, &available, 0, 0)) {
    // A transfer error or a body shorter than its length: the data is not complete.
    error = 1;
    state = kEnded;
    Close();
    return false;
  }
  // Zero available bytes after a successful query mean the end of the data. The state is set first
  // so that Close keeps the file.
  if (available == 0) {
    state = kDownloaded;
    Close();
    return true;
  }
  win::DWORD got = 0;
  // At most one buffer is read per call: with 20000 bytes available, 8192 are taken and the rest
  // waits for later passes.
  if (!win::InternetReadFile(handle, buffer, std::min<win::DWORD>(available, size), &got)) {
    error = 1;
    state = kEnded;
    Close();
    return false;
  }
  if (WriteFileBlock(file, buffer, got) != 0) {
    error = 1;
    state = kEnded;
    Close();
    return false;
  }
  // The sum is made in 64 bits and then capped: 2147483000 + 8192 would overflow, so received
  // stays at 2147483647.
  const std::int64_t total = static_cast<std::int64_t>(received.load()) + got;
  received = static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF));
  return true;
}

// Queue ----------------------------------------------------------------------------------------

CDownloadQueue::CDownloadQueue() { win::InitializeCriticalSection(&m_lock); }

CDownloadQueue::~CDownloadQueue() {
  // The worker uses the items and the lock, so it must have ended before either is destroyed.
  StopThread();
  for (CDownloadItem* item : m_pending) delete item;
  for (CDownloadItem* item : m_finished) delete item;
  win::DeleteCriticalSection(&m_lock);
}

std::int32_t CDownloadQueue::GetPendingCount() {
  Lock();
  const auto n = static_cast<std::int32_t>(m_pending.size());
  Unlock();
  return n;
}

bool CDownloadQueue::StartThread() {
  // A second call finds the worker running and changes nothing.
  if (m_thread != nullptr) return true;
  m_stop = 0;
  // This is a manual-reset event: it stays set until Run resets it, so a wake sent while the
  // worker is busy is not lost.
  m_wake = win::CreateEvent(nullptr, 1, 0, nullptr);
  if (m_wake == nullptr) return false;
  const std::uintptr_t thread = win::_beginthreadex(nullptr, 0, &CDownloadQueue::ThreadProc, this, 0, nullptr);
  if (thread == 0) {
    // Closing the event returns the queue to its unstarted form, so a later call can try again.
    win::CloseHandle(m_wake);
    m_wake = nullptr;
    return false;
  }
  m_thread = reinterpret_cast<win::HANDLE>(thread);
  return true;
}

void CDownloadQueue::StopThread() {
  if (m_thread == nullptr) return;
  // The stop flag also ends a transfer that waits on its server.
  m_stop = 1;
  // An idle worker leaves its wait at once instead of after up to a second.
  win::SetEvent(m_wake);
  win::WaitForSingleObject(m_thread, win::INFINITE);
  win::CloseHandle(m_thread);
  m_thread = nullptr;
  // The flag is cleared only after the worker has exited, so the worker cannot miss it and a later
  // start is not stopped by it.
  m_stop = 0;
  win::CloseHandle(m_wake);
  m_wake = nullptr;
}

unsigned CDownloadQueue::ThreadProc(void* queue) {
  static_cast<CDownloadQueue*>(queue)->Run();
  platform::EndInternetThread();
  return 0;
}

void CDownloadQueue::Notify(CDownloadItem* item) {
  if (item->notify == 0) return;
  Lock();
  // Download can replace the user value at any time, so it is copied under the lock. The owner is
  // then called without the lock, as its notification may copy a whole file.
  const std::string user = item->user;
  const bool hasUser = item->hasUser;
  Unlock();
  item->owner->Notify(hasUser ? user.c_str() : nullptr, item, nullptr, 0);
}

void CDownloadQueue::Run() {
  std::vector<std::uint8_t> buffer(kChunkBytes);
  for (;;) {
    // While an item runs the next pass starts at once (as if the wake event were set after
    // every busy pass); only an idle worker waits, and wakes at least once a second.
    if (m_current == nullptr) {
      win::WaitForSingleObject(m_wake, 1000);
      win::ResetEvent(m_wake);
    }
    if (m_stop != 0) return;
    CDownloadItem* current = m_current;
    if (current != nullptr) {
      const std::int32_t before = current->received;
      const bool ok = current->ReadChunk(buffer.data(), kChunkBytes);
      // A pass that neither failed, completed nor added bytes is not reported.
      if (!ok || current->state == CDownloadItem::kDownloaded || current->received != before) Notify(current);
      // A stop request is honoured after the chunk, and only if that chunk did not already finish
      // the item.
      if (current->state != CDownloadItem::kDownloaded && current->state != CDownloadItem::kEnded &&
          current->abort != 0) {
        current->Abort();
        Notify(current);
      }
      if (m_stop != 0) return;
    }
    // Retires the present item and tries the next ones until one is open for reading or the
    // pending list is empty.
    while (m_current == nullptr || m_current->state == CDownloadItem::kDownloaded ||
           m_current->state == CDownloadItem::kEnded) {
      Lock();
      if (m_current != nullptr) {
        Erase(m_pending, m_current);
        m_finished.push_back(m_current);
        // RemoveAllOf waits for this flag before it deletes the item, so it is set only once the
        // item is on the finished list.
        m_current->finished = 1;
      }
      // The running item stays at the head of the pending list, where Find still sees it.
      m_current = m_pending.empty() ? nullptr : m_pending.front();
      CDownloadItem* next = m_current;
      Unlock();
      if (m_stop != 0) return;
      if (next == nullptr) break;
      if (next->abort != 0) {
        // Stopped while it waited: it ends without being fetched.
        next->Abort();
        Notify(next);
        // The item now reads as ended, so the loop condition holds and the next round moves it to
        // the finished list.
        continue;
      }
      // The flags are handed over before Open, so that a stop can also reach an item still waiting
      // for its server.
      platform::SetInternetAbortFlags(next->owner->GetSession(), &next->abort, &m_stop);
      if (!next->Open()) Notify(next);
      if (m_stop != 0) return;
      if (next->state == CDownloadItem::kDownloading) break;
    }
  }
}

// Walks a shared list, so the caller must hold the queue's lock. Items of another owner do not
// match.
CDownloadItem* CDownloadQueue::Find(const std::vector<CDownloadItem*>& list, const CDownloader* owner,
                                    const char* url) const {
  for (CDownloadItem* item : list)
    if (item->owner == owner && CDownloader::SameUrl(item->url.c_str(), url)) return item;
  return nullptr;
}

// Downloader -----------------------------------------------------------------------------------

CDownloader::CDownloader(void* owner, const char* agent, DownloadCallback callback)
    : m_agent(agent), m_callback(callback), m_owner(owner) {}

CDownloader::~CDownloader() {
  // The items' handles were opened from the session, so they are closed before it.
  RemoveAllOf();
  if (m_session != nullptr) win::InternetCloseHandle(m_session);
}

win::HINTERNET CDownloader::GetSession() {
  if (m_session == nullptr) m_session = win::InternetOpen(m_agent, win::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  return m_session;
}

bool CDownloader::SameUrl(const char* a, const char* b) {
  const std::string x = Slashed(a), y = Slashed(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    char p = x[i], q = y[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p + 32);
    if (q >= 'A' && q <= 'Z') q = static_cast<char>(q + 32);
    if (p != q) return false;
  }
  return true;
}

std::string CDownloader::TempExtension(const char* url) {
  const std::string text = url != nullptr ? url : "";
  const std::size_t dot = text.rfind('.');
  // "a.jpeg" gives ".jpeg", exactly 5 characters; "a.torrent" would give 8 and falls back to
  // ".tmp".
  if (dot != std::string::npos && text.size() - dot <= 5) return text.substr(dot);
  return ".tmp";
}

std::int32_t CDownloader::ResolveLocalPath(const char* url, std::string& path, bool& exists) {
  path.clear();
  exists = false;
  const std::string text = url != nullptr ? url : "";
  if (StartsWithNoCase(text, "file://")) {
    std::string s = text;
    ReplaceAll(s, ":///", "://");
    s.erase(0, 7);
    std::replace(s.begin(), s.end(), '/', '\\');
    const std::size_t drive = s.find(":\\");
    // A file URL without a drive letter still counts as local, but with an empty path, so Download
    // refuses it instead of fetching it.
    if (drive == std::string::npos || drive == 0) return 1;
    path = s.substr(drive - 1);
    exists = PathExists(path.c_str()) != 0;
    return 1;
  }
  if (text.size() <= 2) return 0;
  std::string s = text;
  std::replace(s.begin(), s.end(), '/', '\\');
  const bool unc = s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
  const bool drive = s.size() >= 3 && s[1] == ':' && s[2] == '\\';
  // A plain path counts as local only if it exists; otherwise the answer is 0 and Download goes on
  // to the queue.
  if ((unc || drive) && PathExists(s.c_str()) != 0) {
    path = s;
    exists = true;
    return 1;
  }
  return 0;
}

std::int32_t CDownloader::Download(const char* url, const char* user, const char* fetchUrl) {
  if (url == nullptr) return 2;
  std::string local;
  bool exists = false;
  if (ResolveLocalPath(url, local, exists) == 1) {
    if (exists && user != nullptr) {
      // This item only carries the path to Notify. It never opens a file, so its destructor leaves
      // the local source in place.
      CDownloadItem item(this, url, url, local, user, true);
      item.state = CDownloadItem::kDownloaded;
      Notify(user, &item, nullptr, 0);
      item.state = CDownloadItem::kDownloaded;
    }
    return exists ? 0 : 2;
  }
  if (!m_queue.StartThread()) return 2;
  m_queue.Lock();
  // A finished item is queued again with its old temporary path, and Open fetches it from the
  // start.
  if (CDownloadItem* done = m_queue.Find(m_queue.m_finished, this, url)) {
    done->user = user != nullptr ? user : "";
    done->hasUser = user != nullptr;
    done->abort = 0;
    done->finished = 0;
    done->notify = 1;
    Erase(m_queue.m_finished, done);
    m_queue.m_pending.push_back(done);
    win::SetEvent(m_queue.m_wake);
    m_queue.Unlock();
    return 0;
  }
  // A URL already waiting or running is not queued twice; the latest user value replaces the
  // former one.
  if (CDownloadItem* waiting = m_queue.Find(m_queue.m_pending, this, url)) {
    waiting->user = user != nullptr ? user : "";
    waiting->hasUser = user != nullptr;
    m_queue.Unlock();
    return 0;
  }
  m_queue.Unlock();
  char path[win::MAX_PATH];
  const std::string extension = TempExtension(url);
  if (MakeTempFileName(nullptr, "cqx", path, extension.c_str(), 1, 0) == 0) return 2;
  auto* item = new (std::nothrow) CDownloadItem(this, url, fetchUrl != nullptr ? fetchUrl : url, path,
                                                user != nullptr ? user : "", user != nullptr);
  if (item == nullptr) {
    DeletePath(path);
    return 2;
  }
  m_queue.Lock();
  m_queue.m_pending.push_back(item);
  win::SetEvent(m_queue.m_wake);
  m_queue.Unlock();
  m_tempFiles.emplace_back(path);
  return 0;
}

void CDownloader::Abort(const char* url) {
  m_queue.Lock();
  CDownloadItem* item = m_queue.Find(m_queue.m_pending, this, url);
  // The running item ends after its present chunk (or at once while it waits for its server); a
  // waiting one when it reaches the head. An item that is being opened reads as ended until it is
  // open, so the flag is set whatever its state.
  if (item != nullptr) item->abort = 1;
  m_queue.Unlock();
  if (item != nullptr) m_queue.Notify(item);
}

std::int32_t CDownloader::GetStatus(const char* url, std::int32_t* total, std::int32_t* received) {
  if (total != nullptr) *total = 0;
  if (received != nullptr) *received = 0;
  m_queue.Lock();
  CDownloadItem* item = m_queue.Find(m_queue.m_finished, this, url);
  if (item == nullptr) item = m_queue.Find(m_queue.m_pending, this, url);
  std::int32_t answer = 0;
  if (item != nullptr) {
    if (total != nullptr) *total = item->totalSize;
    if (received != nullptr) *received = item->received;
    const std::int32_t state = item->state;
    // Open passes through the ended state, so 3 is answered only once the item is also marked
    // finished; until then it reads as 1.
    answer = state == CDownloadItem::kDownloaded ? 2 : state == CDownloadItem::kEnded && item->finished != 0 ? 3 : 1;
  }
  m_queue.Unlock();
  return answer;
}

void CDownloader::Notify(const char* user, CDownloadItem* item, const void*, std::uint32_t) {
  // The user value doubles as the destination path. The copy comes before the callback, so the
  // callback finds the file in place.
  if (item->state == CDownloadItem::kDownloaded && user != nullptr) CopyFileTo(item->tempPath.c_str(), user, 0);
  if (m_callback != nullptr) m_callback(this, user, item->totalSize, item->received, item->state);
}

void CDownloader::RemoveAllOf() {
  CDownloadItem* running = nullptr;
  m_queue.Lock();
  for (auto it = m_queue.m_pending.begin(); it != m_queue.m_pending.end();) {
    CDownloadItem* item = *it;
    if (item->owner != this) {
      ++it;
      continue;
    }
    // The worker is using this item, so it cannot be deleted here. It is silenced, told to stop,
    // and deleted from the finished list below.
    if (item == m_queue.m_current && m_queue.m_thread != nullptr) {
      // It may still be opening (its state then reads as ended): it is stopped all the same.
      item->notify = 0;
      item->abort = 1;
      running = item;
      ++it;
      continue;
    }
    it = m_queue.m_pending.erase(it);
    delete item;
  }
  m_queue.Unlock();
  // The abort flag ends even a stalled transfer at once, so this wait is short.
  while (running != nullptr && running->finished == 0 && m_queue.m_thread != nullptr) win::Sleep(5);
  m_queue.Lock();
  for (auto it = m_queue.m_finished.begin(); it != m_queue.m_finished.end();) {
    if ((*it)->owner != this) {
      ++it;
      continue;
    }
    delete *it;
    it = m_queue.m_finished.erase(it);
  }
  const bool idle = m_queue.m_pending.empty();
  m_queue.Unlock();
  // The worker is stopped only when no pending item is left.
  if (idle) m_queue.StopThread();
  DeleteTempFiles();
}

void CDownloader::DeleteTempFiles() {
  // A file that cannot be deleted yet is tried up to 10 times, with at most 9 pauses of 250 ms,
  // 2250 ms in all.
  for (int pass = 0; pass < 10 && !m_tempFiles.empty(); ++pass) {
    if (pass > 0) win::Sleep(250);
    std::vector<std::string> staying;
    for (const std::string& path : m_tempFiles)
      if (DeletePath(path.c_str()) != 0 && PathExists(path.c_str()) != 0) staying.push_back(path);
    m_tempFiles.swap(staying);
  }
  m_tempFiles.clear();
}

// Synchronous downloader ---------------------------------------------------------------------------

CSyncDownloader::CSyncDownloader(const char* agent)
    : CDownloader(nullptr, agent, nullptr), m_done(win::CreateEvent(nullptr, 1, 0, nullptr)) {}

CSyncDownloader::~CSyncDownloader() {
  // The items go first, so that no notification reaches the closed event.
  RemoveAllOf();
  if (m_done != nullptr) win::CloseHandle(m_done);
}

std::int32_t CSyncDownloader::DownloadAndWait(const char* url, const char* destination, PumpFunction pump,
                                              std::uint32_t period, void* argument, const char* fetchUrl) {
  if (m_done == nullptr) return 2;
  // The event stays set after a former download and would end this wait at once.
  win::ResetEvent(m_done);
  m_argument = argument;
  Queue().Lock();
  m_resultPath.clear();
  Queue().Unlock();
  // The empty user value is not null, so a local file is reported too: Notify then sets the event
  // before the wait begins.
  if (Download(url, "", fetchUrl) == 2) return 2;
  for (;;) {
    if (win::WaitForSingleObject(m_done, period) == win::WAIT_OBJECT_0) break;
    // The pump runs after each period without a result; without a pump the wait simply goes on.
    if (pump != nullptr && !pump(m_argument)) {
      Abort(url);
      return 1;
    }
  }
  Queue().Lock();
  const std::string result = m_resultPath;
  Queue().Unlock();
  // The path was cleared before the start, so an empty one means the download ended without a
  // file.
  if (result.empty()) return 1;
  return CopyFileTo(result.c_str(), destination, 0) == 0 ? 0 : 1;
}

void CSyncDownloader::Notify(const char*, CDownloadItem* item, const void*, std::uint32_t) {
  const std::int32_t state = item->state;
  if (state == CDownloadItem::kDownloaded) {
    Queue().Lock();
    // The path is stored before the event is set, so the waiting thread finds it when it wakes.
    m_resultPath = item->tempPath;
    Queue().Unlock();
    win::SetEvent(m_done);
  } else if (state == CDownloadItem::kEnded) {
    win::SetEvent(m_done);
  }
}
