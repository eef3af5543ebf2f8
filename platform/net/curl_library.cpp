// libcurl, opened the first time a session is opened for a download, with the OpenSSL library
// whose per-thread state a download thread releases as it ends. Every libcurl and OpenSSL function
// the network layer calls is defined here under its own name and declaration and forwards to the
// library; until they are loaded (and when they cannot be) each answers as the library does when
// it fails (a thread that never downloaded has no OpenSSL state to release).
#include <cstdarg>
#include <cstddef>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include "platform/base/lazy_library.h"
#include "platform/net/net_libraries.h"

#if !defined(CURL_SONAME) || !defined(CRYPTO_SONAME)
#error "the sonames of libcurl and OpenSSL come from the build (platform/net/CMakeLists.txt)"
#endif

namespace platform::net {
namespace {

enum File : std::size_t { kCurl, kCrypto };

constexpr LazyLibraryFile kFiles[] = {{CURL_SONAME, "MARQUEE_SONAME_CURL"}, {CRYPTO_SONAME, "MARQUEE_SONAME_CRYPTO"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded); the two calls that
// take a variable argument are forwarded below.
#define MARQUEE_CURL_CALLS(F)                                                                                      \
  F(kCurl, void, curl_easy_cleanup, (CURL* curl), (curl), void())                                                  \
  F(kCurl, CURL*, curl_easy_init, (), (), nullptr)                                                                 \
  F(kCurl, CURLcode, curl_easy_pause, (CURL* handle, int bitmask), (handle, bitmask), CURLE_FAILED_INIT)           \
  F(kCurl, CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)                                   \
  F(kCurl, CURLMcode, curl_multi_add_handle, (CURLM* multi_handle, CURL* curl_handle), (multi_handle, curl_handle), \
    CURLM_INTERNAL_ERROR)                                                                                          \
  F(kCurl, CURLMcode, curl_multi_cleanup, (CURLM* multi_handle), (multi_handle), CURLM_INTERNAL_ERROR)              \
  F(kCurl, CURLMsg*, curl_multi_info_read, (CURLM* multi_handle, int* msgs_in_queue), (multi_handle, msgs_in_queue), \
    (*msgs_in_queue = 0, nullptr))                                                                                 \
  F(kCurl, CURLM*, curl_multi_init, (), (), nullptr)                                                               \
  F(kCurl, CURLMcode, curl_multi_perform, (CURLM* multi_handle, int* running_handles),                             \
    (multi_handle, running_handles), CURLM_INTERNAL_ERROR)                                                         \
  F(kCurl, CURLMcode, curl_multi_poll,                                                                             \
    (CURLM* multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret),      \
    (multi_handle, extra_fds, extra_nfds, timeout_ms, ret), CURLM_INTERNAL_ERROR)                                  \
  F(kCurl, CURLMcode, curl_multi_remove_handle, (CURLM* multi_handle, CURL* curl_handle), (multi_handle, curl_handle), \
    CURLM_INTERNAL_ERROR)                                                                                          \
  F(kCrypto, void, OPENSSL_thread_stop, (), (), void())

struct Calls {
  MARQUEE_CURL_CALLS(MARQUEE_LAZY_SLOT)
  decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
};

Calls g_calls;

bool BindCalls(LazyLibrarySet& set) {
  return true MARQUEE_CURL_CALLS(MARQUEE_LAZY_BIND) && set.Bind(kCurl, "curl_easy_setopt", g_calls.curl_easy_setopt) &&
         set.Bind(kCurl, "curl_easy_getinfo", g_calls.curl_easy_getinfo);
}

constinit LazyLibrarySet g_curl(kFiles, &BindCalls);

}  // namespace

bool LoadCurl() { return g_curl.Load(); }

}  // namespace platform::net

#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, platform::net::g_curl, platform::net::g_calls, result, name, parameters, arguments, failed)
MARQUEE_CURL_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD

// The declarations put an enumeration before the variable argument, as libcurl's own definitions
// do; its type is int-sized, so va_start finds the argument where the caller put it.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLINFO) == sizeof(int));
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// An option's value is a long, an object or callback pointer, a function pointer, a curl_off_t or a
// blob, by the option's number range.
extern "C" MARQUEE_LAZY_HIDDEN CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (!platform::net::g_curl.Load()) return CURLE_FAILED_INIT;
  auto* set = platform::net::g_calls.curl_easy_setopt;
  std::va_list values;
  va_start(values, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = set(curl, option, va_arg(values, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = set(curl, option, va_arg(values, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = set(curl, option, va_arg(values, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = set(curl, option, va_arg(values, curl_off_t));
  } else {
    result = set(curl, option, va_arg(values, void*));
  }
  va_end(values);
  return result;
}

// Every information item is answered through a pointer.
extern "C" MARQUEE_LAZY_HIDDEN CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  if (!platform::net::g_curl.Load()) return CURLE_FAILED_INIT;
  std::va_list values;
  va_start(values, info);
  void* answer = va_arg(values, void*);
  va_end(values);
  return platform::net::g_calls.curl_easy_getinfo(curl, info, answer);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
