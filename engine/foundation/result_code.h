// Results of the library layers below the script classes: 0 for success, else one of these.
#pragma once

#include <cstdint>

using ResultCode = std::uint32_t;

inline constexpr ResultCode RESULT_OK = 0;
inline constexpr ResultCode RESULT_NO_MEMORY = 0x40000000;
inline constexpr ResultCode RESULT_READ_ERROR = 0x40000001;
inline constexpr ResultCode RESULT_END_OF_DATA = 0x40000002;  // also a short read (the bytes there are delivered)
inline constexpr ResultCode RESULT_WRITE_ERROR = 0x40000003;
inline constexpr ResultCode RESULT_DISK_FULL = 0x40000004;    // also a short write
inline constexpr ResultCode RESULT_OPEN_FAILED = 0x40000005;
inline constexpr ResultCode RESULT_BUFFER_FULL = 0x40000007;  // a fixed memory output stream is full
inline constexpr ResultCode RESULT_DATA_ERROR = 0x40000009;   // zlib or image data rejected
inline constexpr ResultCode RESULT_NOT_SUPPORTED = 0x40010000;
inline constexpr ResultCode RESULT_BAD_BITMAP = 0x40010002;
