// The records, codes and message numbers of the video interfaces (AVI streams and installable
// decompressors), with their Windows layouts and documented values.
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"
#include "platform/base/gdi_types.h"
#include "platform/base/win_types.h"

namespace win {

using FOURCC = DWORD;
// Packs the first character into the lowest byte, so the code reads in order in a little-endian
// file: 'v', 'i', 'd', 'c' gives 0x63646976. The casts to BYTE keep a character above 0x7F from
// spreading its sign over the higher bytes.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
         (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}

inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  // dwRate divided by dwScale is the number of frames per second: 30000 over 1001 is about 29.97.
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
// 52 bytes up to dwSampleSize, 16 for the rectangle, 8 for the two counts and 64 for the name.
static_assert(sizeof(AVISTREAMINFOA) == 140);

using AVIHRESULT = std::int32_t;
inline constexpr AVIHRESULT AVIERR_OK = 0;
// The high bit makes the result negative as a signed value, as failed results are: code 101
// becomes 0x80044065.
constexpr AVIHRESULT MakeAviError(int code) { return static_cast<AVIHRESULT>(0x80044000u + static_cast<unsigned>(code)); }
inline constexpr AVIHRESULT AVIERR_UNSUPPORTED = MakeAviError(101);
inline constexpr AVIHRESULT AVIERR_BADFORMAT = MakeAviError(102);
inline constexpr AVIHRESULT AVIERR_MEMORY = MakeAviError(103);
inline constexpr AVIHRESULT AVIERR_BADPARAM = MakeAviError(106);
inline constexpr AVIHRESULT AVIERR_FILEREAD = MakeAviError(109);
inline constexpr AVIHRESULT AVIERR_FILEOPEN = MakeAviError(111);
inline constexpr AVIHRESULT AVIERR_NODATA = MakeAviError(115);
inline constexpr AVIHRESULT AVIERR_BUFFERTOOSMALL = MakeAviError(116);

inline constexpr UINT OF_READ = 0;

// Installable decompressors.
struct HIC__;
using HIC = HIC__*;

inline constexpr WORD ICMODE_DECOMPRESS = 2;

inline constexpr UINT ICM_USER = 0x4000;
inline constexpr UINT ICM_DECOMPRESS_GET_FORMAT = ICM_USER + 10;
inline constexpr UINT ICM_DECOMPRESS_QUERY = ICM_USER + 11;
inline constexpr UINT ICM_DECOMPRESS_BEGIN = ICM_USER + 12;
inline constexpr UINT ICM_DECOMPRESS = ICM_USER + 13;
inline constexpr UINT ICM_DECOMPRESS_END = ICM_USER + 14;
inline constexpr UINT ICM_DECOMPRESS_GET_PALETTE = ICM_USER + 30;

// Failures are negative. ICDecompress returns them as DWORD, so ICERR_ERROR arrives there as
// 0xFFFFFF9C and has to be compared after the same cast.
inline constexpr LRESULT ICERR_OK = 0;
inline constexpr LRESULT ICERR_UNSUPPORTED = -1;
inline constexpr LRESULT ICERR_BADFORMAT = -2;
inline constexpr LRESULT ICERR_MEMORY = -3;
inline constexpr LRESULT ICERR_INTERNAL = -4;
inline constexpr LRESULT ICERR_BADFLAGS = -5;
inline constexpr LRESULT ICERR_BADPARAM = -6;
inline constexpr LRESULT ICERR_BADSIZE = -7;
inline constexpr LRESULT ICERR_BADHANDLE = -8;
inline constexpr LRESULT ICERR_ERROR = -100;

}  // namespace win
