// The scalar types, records, codes and constants of the movie library, with their documented
// widths and values: times, rates, four-character codes, rectangles, FSSpec file records and the
// result codes that scripts can read back through GetMoviesError.
#pragma once

#include <cstdint>

namespace qt {

using OSErr = std::int16_t;
using OSType = std::uint32_t;
using Fixed = std::int32_t;  // 16.16
using TimeValue = std::int32_t;
using TimeValue64 = std::int64_t;
using TimeScale = std::int32_t;
using Boolean = std::uint8_t;
using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using Str255 = unsigned char[256];  // length byte, then up to 255 bytes
using ConstStr255Param = const unsigned char*;

constexpr OSType FourCharCode(char a, char b, char c, char d) {
  return (static_cast<OSType>(static_cast<std::uint8_t>(a)) << 24) |
         (static_cast<OSType>(static_cast<std::uint8_t>(b)) << 16) |
         (static_cast<OSType>(static_cast<std::uint8_t>(c)) << 8) | static_cast<OSType>(static_cast<std::uint8_t>(d));
}

inline constexpr Fixed fixed1 = 0x00010000;

// Result codes.
inline constexpr OSErr noErr = 0;
inline constexpr OSErr fnfErr = -43;
inline constexpr OSErr ioErr = -36;
inline constexpr OSErr paramErr = -50;
inline constexpr OSErr permErr = -54;
inline constexpr OSErr memFullErr = -108;
inline constexpr OSErr userCanceledErr = -128;
inline constexpr OSErr invalidTrack = -2009;
inline constexpr OSErr invalidMovie = -2010;
inline constexpr OSErr noMovieFound = -2048;
inline constexpr OSErr featureUnsupported = -2053;
inline constexpr OSErr codecErr = -8960;
inline constexpr OSErr qtvrLibraryLoadErr = -30555;

// Media types and characteristics.
inline constexpr OSType VideoMediaType = FourCharCode('v', 'i', 'd', 'e');
inline constexpr OSType SoundMediaType = FourCharCode('s', 'o', 'u', 'n');
inline constexpr OSType VisualMediaCharacteristic = FourCharCode('e', 'y', 'e', 's');
inline constexpr OSType AudioMediaCharacteristic = FourCharCode('e', 'a', 'r', 's');
inline constexpr OSType kCharacteristicCanSendVideo = FourCharCode('v', 's', 'n', 'd');

// GetMovieIndTrackType flags.
inline constexpr long movieTrackMediaType = 1;
inline constexpr long movieTrackCharacteristic = 2;
inline constexpr long movieTrackEnabledOnly = 4;

// Movie creation and file permissions.
inline constexpr short newMovieActive = 1;
inline constexpr SInt8 fsRdPerm = 1;

struct Rect {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};

struct TimeRecord {
  TimeValue64 value;
  TimeScale scale;
  void* base;
};

// A file: on this platform the Windows path of the file, which the path map resolves when the
// file is opened. `name` is length-prefixed.
struct FSSpec {
  std::int16_t vRefNum;
  std::int32_t parID;
  Str255 name;
};

}  // namespace qt
