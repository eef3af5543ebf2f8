// The network layer's libraries, loaded the first time a feature needs them (see
// platform/base/lazy_library.h).
#pragma once

namespace platform::net {

bool LoadCurl();  // libcurl and OpenSSL's libcrypto, for WinInet's downloads

}  // namespace platform::net
