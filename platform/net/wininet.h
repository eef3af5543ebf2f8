// The WinInet subset that the download manager calls, over libcurl. Each URL handle owns one easy
// handle driven through a multi handle of its own, on the thread that uses the URL handle (the
// downloader's worker); handles are never shared between threads. http, https and ftp only;
// redirects are followed for http and https (at most 10), never to another scheme; TLS peers are
// verified against the system's store (plus the file named by MARQUEE_CA_BUNDLE); a transfer
// with no byte for 60 s fails; proxies come from the environment as libcurl reads them. The URL
// handed to libcurl has its unsafe bytes percent-encoded. URL texts are never printed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/win_types.h"
#include "platform/system/file_api.h"  // FILE_BEGIN, FILE_END, INVALID_SET_FILE_POINTER

namespace win {

using HINTERNET = void*;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;

HINTERNET InternetOpen(const char* agent, DWORD access_type, const char* proxy, const char* proxy_bypass, DWORD flags);
// Returns once the response head is in (status code and Content-Length known); null on failure.
HINTERNET InternetOpenUrl(HINTERNET session, const char* url, const char* headers, DWORD headers_length, DWORD flags,
                          std::uintptr_t context);
BOOL HttpQueryInfo(HINTERNET request, DWORD info_level, void* buffer, DWORD* buffer_length, DWORD* index);
// Waits until body bytes are buffered (reporting at most 64 KiB), the body ends or the transfer
// fails: 0 bytes with success only at a clean end; failure on a transfer error, a body shorter
// than its Content-Length, or an abort.
BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* bytes_available, DWORD flags, std::uintptr_t context);
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD to_read, DWORD* bytes_read);
// Moving 0 bytes from the end answers the Content-Length (INVALID_SET_FILE_POINTER when unknown);
// moving to 0 from the start is a no-op while nothing was read.
DWORD InternetSetFilePointer(HINTERNET file, LONG distance, LONG* distance_high, DWORD move_method,
                             std::uintptr_t context);
DWORD FtpGetFileSize(HINTERNET file, DWORD* size_high);
BOOL InternetCloseHandle(HINTERNET handle);

}  // namespace win

namespace platform {

// The URL handles opened through the session from now on end their transfer at once (opening,
// waiting or reading fails with ERROR_INTERNET_OPERATION_CANCELLED) while either flag is
// nonzero. The flags must outlive the session's URL handles.
void SetInternetAbortFlags(win::HINTERNET session, const std::atomic<std::int32_t>* first,
                           const std::atomic<std::int32_t>* second);

// Called by a thread that used URL handles just before it ends: the TLS library's state of the
// thread goes now, not in a thread-exit handler that could still run while the process ends.
void EndInternetThread();

}  // namespace platform
