/*
 * Offers blocking WinInet calls over libcurl transfers that advance only while a caller is inside
 * one of them. A session holds the agent text and two abort flags; opening a URL hands these to a
 * request of its own and pumps it until the response head is in. After that the query and read
 * calls pump only while the buffer is empty, libcurl's callbacks fill the buffer, and the reader
 * drains it through an offset. Handles are untyped pointers that start with a kind tag, which
 * tells the two types apart.
 */
#include "platform/net/wininet.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/base/last_error.h"
#include "platform/net/net_libraries.h"
#include "platform/net/url_text.h"

namespace {

// Serves both as the cap on what InternetQueryDataAvailable reports and as the level below which a
// paused transfer may resume.
constexpr std::size_t kReportedBytes = 64 * 1024;
constexpr std::size_t kBufferedBytes = 1024 * 1024;  // the transfer pauses beyond this
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr int kPollSliceMs = 50;

enum class Kind { kSession, kUrl };

// Must stay the first base of both handle types: a handle travels as void* and is cast straight
// back to HandleBase to read its kind. There is no virtual destructor, so a handle has to be
// deleted through its real type.
struct HandleBase {
  Kind kind;
};

struct Session : HandleBase {
  std::string agent;
  const std::atomic<std::int32_t>* abort_first = nullptr;
  const std::atomic<std::int32_t>* abort_second = nullptr;
};

// One transfer with its libcurl handles, its progress flags and the body bytes not yet read. It
// keeps no pointer to the session, only copies of the flag pointers.
struct UrlRequest : HandleBase {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  const std::atomic<std::int32_t>* abort_first = nullptr;
  const std::atomic<std::int32_t>* abort_second = nullptr;
  bool is_http = false;
  // Set once the final response head is in or the first body byte arrives; ftp has no status line,
  // so there only the body sets it.
  bool head_done = false;
  bool location_seen = false;
  // Once set it stays set, and Pump does nothing more; result is meaningful only from then on.
  bool done = false;
  bool paused = false;
  CURLcode result = CURLE_OK;
  std::string buffer;
  std::size_t offset = 0;  // bytes of buffer already read
  // Counts bytes handed to the reader over the whole transfer, unlike offset, which goes back to 0
  // when the buffer is compacted.
  std::uint64_t delivered = 0;
  std::string header_line;

  std::size_t Buffered() const { return buffer.size() - offset; }
  bool Aborted() const {
    return (abort_first != nullptr && abort_first->load() != 0) || (abort_second != nullptr && abort_second->load() != 0);
  }
};

// call_once makes libcurl's process-wide setup run a single time even when several threads open
// sessions together.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only text is lowered, so prefix must be given in lower case. A text shorter than the prefix
// stops at its NUL, which differs from the prefix character, so nothing past the end is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    const char a = static_cast<char>(*text >= 'A' && *text <= 'Z' ? *text + 32 : *text);
    if (a != *prefix) return false;
  }
  return true;
}

win::DWORD ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return win::ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST: case CURLE_COULDNT_RESOLVE_PROXY: return win::ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return win::ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_UNSUPPORTED_PROTOCOL: return win::ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return win::ERROR_INTERNET_INVALID_URL;
    case CURLE_ABORTED_BY_CALLBACK: return win::ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PEER_FAILED_VERIFICATION: return win::ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_SSL_CONNECT_ERROR: return win::ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_RECV_ERROR: case CURLE_SEND_ERROR: return win::ERROR_INTERNET_CONNECTION_RESET;
    // CURLE_PARTIAL_FILE lands here too, so a body that ends early is reported as an aborted
    // connection.
    default: return win::ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* u = static_cast<UrlRequest*>(user);
  const std::size_t n = size * count;
  u->head_done = true;
  // The test comes before the append, so the buffer can pass the mark by one delivery. Returning
  // the pause code tells libcurl that these bytes were not taken; it keeps them and delivers them
  // again after the transfer resumes.
  if (u->Buffered() >= kBufferedBytes) {
    u->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Read bytes are dropped only when they make up at least half of the buffer, so that small reads
  // do not move the rest each time. With 100 bytes held, an offset of 40 waits, while 50 erases
  // the front and leaves 50.
  if (u->offset > 0 && u->offset >= u->buffer.size() / 2) {
    u->buffer.erase(0, u->offset);
    u->offset = 0;
  }
  u->buffer.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* u = static_cast<UrlRequest*>(user);
  const std::size_t n = size * count;
  if (!u->is_http) return n;
  const std::string_view line(data, n);
  // Each response in a redirect chain starts with its own status line, so a Location seen in an
  // earlier response must not count for this one.
  if (line.starts_with("HTTP/")) {
    u->location_seen = false;
  } else if (line.size() >= 9 && StartsWithNoCase(std::string(line.substr(0, 9)).c_str(), "location:")) {
    u->location_seen = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(u->easy, CURLINFO_RESPONSE_CODE, &code);
    // A redirect that will be followed is not the head the caller waits for.
    const bool redirect = code >= 300 && code < 400 && u->location_seen;
    // Interim 1xx responses are passed over as well. A 302 with a Location keeps the caller
    // waiting, but a 304 without one is a final head.
    if (code >= 200 && !redirect) u->head_done = true;
  }
  return n;
}

// A nonzero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, so an abort also
// takes effect inside a long curl_multi_perform.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<UrlRequest*>(user)->Aborted() ? 1 : 0;
}

// One round of the transfer: work, then wait at most a slice for the sockets.
void Pump(UrlRequest& u) {
  if (u.done) return;
  if (u.paused && u.Buffered() < kReportedBytes) {
    // The flag is cleared before the call because libcurl may deliver the held bytes from within
    // curl_easy_pause, and OnBody may then set it again; clearing it afterwards would lose that
    // pause.
    u.paused = false;
    curl_easy_pause(u.easy, CURLPAUSE_CONT);
  }
  int running = 0;
  curl_multi_perform(u.multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(u.multi, &left)) {
    if (message->msg == CURLMSG_DONE) {
      u.done = true;
      u.result = message->data.result;
    }
  }
  // Covers a transfer that is no longer running but left no completion message; without this
  // PumpUntil would loop forever.
  if (!u.done && running == 0 && !u.paused) {
    u.done = true;
    u.result = CURLE_OK;
  }
  // Wait for the sockets only while nothing is buffered: bytes that came are read first.
  if (!u.done && u.Buffered() == 0 && !u.paused) curl_multi_poll(u.multi, nullptr, 0, kPollSliceMs, nullptr);
}

// Runs the transfer until ready() holds, the transfer ends or it is aborted.
template <class Ready>
void PumpUntil(UrlRequest& u, Ready ready) {
  // ready() is tested before the abort flags, so bytes already buffered can still be read after an
  // abort. An abort seen here marks the request done for good, even if the flag later returns to
  // 0.
  while (!ready() && !u.done) {
    if (u.Aborted()) {
      u.done = true;
      u.result = CURLE_ABORTED_BY_CALLBACK;
      return;
    }
    Pump(u);
  }
}

// The easy handle leaves the multi handle before either is cleaned up, the order libcurl asks for.
// The null checks let InternetOpenUrl use this for a request whose handles were only partly
// created.
void Destroy(UrlRequest* u) {
  if (u->multi != nullptr && u->easy != nullptr) curl_multi_remove_handle(u->multi, u->easy);
  if (u->easy != nullptr) curl_easy_cleanup(u->easy);
  if (u->multi != nullptr) curl_multi_cleanup(u->multi);
  delete u;
}

UrlRequest* AsUrl(win::HINTERNET handle) {
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr || base->kind != Kind::kUrl) {
    win::SetLastError(win::ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<UrlRequest*>(base);
}

// The body failed: a transfer error, an abort, or fewer bytes than the announced length.
bool Failed(UrlRequest& u) {
  if (!u.done) return false;
  if (u.result != CURLE_OK) return true;
  curl_off_t length = -1;
  curl_easy_getinfo(u.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length >= 0 && u.delivered + u.Buffered() < static_cast<std::uint64_t>(length);
}

}  // namespace

namespace win {

HINTERNET InternetOpen(const char* agent, DWORD, const char*, const char*, DWORD) {
  // The library has to be loaded before GlobalInit makes the first call into it.
  if (!platform::net::LoadCurl()) { SetLastError(ERROR_INTERNET_INTERNAL_ERROR); return nullptr; }
  GlobalInit();
  auto* session = new (std::nothrow) Session();
  if (session == nullptr) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  session->kind = Kind::kSession;
  session->agent = agent != nullptr ? agent : "";
  return session;
}

HINTERNET InternetOpenUrl(HINTERNET handle, const char* url, const char*, DWORD, DWORD, std::uintptr_t) {
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr || base->kind != Kind::kSession || url == nullptr) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  auto* session = static_cast<Session*>(base);
  const bool http = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
  if (!http && !StartsWithNoCase(url, "ftp://")) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  auto* u = new (std::nothrow) UrlRequest();
  if (u == nullptr) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  u->kind = Kind::kUrl;
  u->is_http = http;
  // The pointers are copied now, so flags set on the session later do not reach this request.
  u->abort_first = session->abort_first;
  u->abort_second = session->abort_second;
  u->easy = curl_easy_init();
  u->multi = curl_multi_init();
  if (u->easy == nullptr || u->multi == nullptr) {
    Destroy(u);
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return nullptr;
  }
  const std::string fetch = platform::EncodeUrlForFetch(url);
  CURL* e = u->easy;
  // libcurl copies string options, so fetch and the session's agent need not outlive this
  // function.
  curl_easy_setopt(e, CURLOPT_URL, fetch.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // For ftp there are no redirects to follow. For http the redirect list above leaves ftp out, so
  // a web server cannot send the transfer there.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, http ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Together with the limit of 1 byte per second, this ends a transfer that stalls for 60 seconds;
  // slow but moving downloads have no total time limit.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(e, CURLOPT_USERAGENT, session->agent.c_str());
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* bundle = std::getenv("MARQUEE_CA_BUNDLE"); bundle != nullptr && bundle[0] != '\0') {
    // The system's store stays in use beside the named file.
    curl_easy_setopt(e, CURLOPT_CAINFO, bundle);
    curl_easy_setopt(e, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, u);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, u);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, u);
  // libcurl calls the progress function only when this is 0, and the abort check depends on it.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_multi_add_handle(u->multi, e);
  PumpUntil(*u, [u] { return u->head_done; });
  // An error after the head still fails the opening when no body byte is waiting. If some bytes
  // are buffered, the handle is returned and the error comes out once they have been read.
  if (!u->head_done || (u->done && u->result != CURLE_OK && u->Buffered() == 0)) {
    SetLastError(u->done ? ErrorOf(u->result) : ERROR_INTERNET_OPERATION_CANCELLED);
    Destroy(u);
    return nullptr;
  }
  return u;
}

BOOL HttpQueryInfo(HINTERNET request, DWORD info_level, void* buffer, DWORD* buffer_length, DWORD*) {
  UrlRequest* u = AsUrl(request);
  if (u == nullptr) return 0;
  // Only the status code in numeric form is answered, and only for http and https; anything else
  // counts as a missing header.
  if (!u->is_http || info_level != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER) || buffer == nullptr ||
      buffer_length == nullptr || *buffer_length < 4) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return 0;
  }
  long code = 0;
  curl_easy_getinfo(u->easy, CURLINFO_RESPONSE_CODE, &code);
  if (code <= 0) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return 0;
  }
  const DWORD value = static_cast<DWORD>(code);
  // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
  std::memcpy(buffer, &value, 4);
  *buffer_length = 4;
  return 1;
}

BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* bytes_available, DWORD, std::uintptr_t) {
  UrlRequest* u = AsUrl(file);
  if (u == nullptr) return 0;
  PumpUntil(*u, [u] { return u->Buffered() > 0; });
  const std::size_t buffered = u->Buffered();
  if (bytes_available != nullptr) *bytes_available = static_cast<DWORD>(std::min(buffered, kReportedBytes));
  // Buffered bytes take precedence over a failure: the error is reported only after the reader has
  // drained them. A result of CURLE_OK here means that the body was shorter than announced.
  if (buffered == 0 && Failed(*u)) {
    SetLastError(ErrorOf(u->result == CURLE_OK ? CURLE_PARTIAL_FILE : u->result));
    return 0;
  }
  return 1;
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD to_read, DWORD* bytes_read) {
  UrlRequest* u = AsUrl(file);
  if (u == nullptr) return 0;
  if (bytes_read != nullptr) *bytes_read = 0;
  // Answered before any pumping, so an empty request neither waits nor reports a transfer error.
  if (to_read == 0) return 1;
  PumpUntil(*u, [u] { return u->Buffered() > 0; });
  // May be less than asked for, since waiting stops at the first buffered bytes. The caller has to
  // read on until a successful call gives 0 bytes.
  const std::size_t n = std::min<std::size_t>(u->Buffered(), to_read);
  if (n == 0 && Failed(*u)) {
    SetLastError(ErrorOf(u->result == CURLE_OK ? CURLE_PARTIAL_FILE : u->result));
    return 0;
  }
  std::memcpy(buffer, u->buffer.data() + u->offset, n);
  u->offset += n;
  u->delivered += n;
  if (bytes_read != nullptr) *bytes_read = static_cast<DWORD>(n);
  return 1;
}

// Never moves the read position; it answers only the two forms that need no seeking.
DWORD InternetSetFilePointer(HINTERNET file, LONG distance, LONG*, DWORD move_method, std::uintptr_t) {
  UrlRequest* u = AsUrl(file);
  if (u == nullptr) return INVALID_SET_FILE_POINTER;
  if (move_method == FILE_END && distance == 0) {
    curl_off_t length = -1;
    curl_easy_getinfo(u->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The largest DWORD is the failure value itself, so a length that reaches it cannot be
    // answered here.
    if (length < 0 || length > 0xFFFFFFFE) return INVALID_SET_FILE_POINTER;
    return static_cast<DWORD>(length);
  }
  if (move_method == FILE_BEGIN && distance == 0 && u->delivered == 0) return 0;
  SetLastError(ERROR_INTERNET_INVALID_URL);
  return INVALID_SET_FILE_POINTER;
}

DWORD FtpGetFileSize(HINTERNET file, DWORD* size_high) {
  UrlRequest* u = AsUrl(file);
  if (size_high != nullptr) *size_high = 0;
  if (u == nullptr) return 0xFFFFFFFFu;
  curl_off_t length = -1;
  curl_easy_getinfo(u->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return 0xFFFFFFFFu;
  // The length is split into two halves: 5 GiB, or 5368709120 bytes, gives 1 here and 1073741824
  // as the return value.
  if (size_high != nullptr) *size_high = static_cast<DWORD>(static_cast<std::uint64_t>(length) >> 32);
  return static_cast<DWORD>(length);
}

BOOL InternetCloseHandle(HINTERNET handle) {
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return 0;
  }
  // The kind selects the real type, so that the right destructor runs and a request also releases
  // its libcurl handles. A session may be closed before its URL handles, as they do not refer back
  // to it.
  if (base->kind == Kind::kUrl) Destroy(static_cast<UrlRequest*>(base));
  else delete static_cast<Session*>(base);
  return 1;
}

}  // namespace win

namespace platform {

void EndInternetThread() { OPENSSL_thread_stop(); }

void SetInternetAbortFlags(win::HINTERNET handle, const std::atomic<std::int32_t>* first,
                           const std::atomic<std::int32_t>* second) {
  auto* base = static_cast<HandleBase*>(handle);
  // A null handle or a URL handle is ignored without an error.
  if (base == nullptr || base->kind != Kind::kSession) return;
  auto* session = static_cast<Session*>(base);
  session->abort_first = first;
  session->abort_second = second;
}

}  // namespace platform
