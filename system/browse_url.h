// Opening URLs in the user's browser for System.BrowseURL: the check of a URL and its scheme, the
// cut of a registered command at its "%1", and the opening itself. No text ever reaches a shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Scheme numbers: 1 ftp, 2 gopher, 3 http, 4 https, 5 file, 6 news, 7 mailto, 0 any other.
inline constexpr std::int32_t kSchemeFtp = 1;
inline constexpr std::int32_t kSchemeHttp = 3;
inline constexpr std::int32_t kSchemeNews = 6;
inline constexpr std::int32_t kSchemeMailto = 7;

// True when the URL is valid; scheme gets its number. A URL starting with "mailto:" is checked as
// it is; any other gets "http://" in front when it has no "://", and loses a user name and
// password before its first '@'. The rest is canonicalised (unsafe bytes before '?' or '#' are
// %-encoded) and split: a host name or path longer than 2084 characters, a port that is not 1 to
// 5 digits from 1 to 65535, or a malformed scheme make it invalid.
bool ClassifyUrl(std::string_view url, std::int32_t& scheme);

// A registered command line cut before its "%1": at the opening quote of the first "%1" that
// stands between double quotes, else at the first "%1"; the whole line without either.
std::string CutAtPlaceholder(std::string_view command);

// The text handed to the opener: the script's URL, with "http://" in front when it has neither
// "://" nor a leading "mailto:".
std::string UrlForOpener(std::string_view url);

// Opens a valid URL with the user's opener, or for ftp, news and mailto URLs that it could not
// open with the command that HKEY_CLASSES_ROOT registers (the URL one more argument). True when a
// program was started.
bool OpenUrlInBrowser(std::string_view url);
