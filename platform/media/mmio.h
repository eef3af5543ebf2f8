// The multimedia file functions, as far as reading a RIFF file goes: open for reading, find a RIFF
// form of a given type, seek, read and close, over the platform's files.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace win {

struct MmioFile;
using HMMIO = MmioFile*;
using FOURCC = DWORD;
using MMRESULT = UINT;

inline constexpr DWORD MMIO_READ = 0x0;
inline constexpr UINT MMIO_FINDCHUNK = 0x10;
inline constexpr UINT MMIO_FINDRIFF = 0x20;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 266;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
inline constexpr MMRESULT MMIOERR_INVALIDFILE = 272;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<BYTE>(a) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
};


// info must be null; only MMIO_READ is served. Null when the file cannot be opened.
HMMIO mmioOpenA(const char* file_name, void* info, DWORD flags);
// From the current position (or inside parent), the next chunk; with MMIO_FINDRIFF the next "RIFF"
// chunk whose form type is chunk->fccType, with MMIO_FINDCHUNK the next chunk of id chunk->ckid.
// The position is left at the chunk's data (after the form type of a RIFF chunk).
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// The count read (0 at the end), or -1 on an error.
LONG mmioRead(HMMIO file, char* buffer, LONG count);
MMRESULT mmioClose(HMMIO file, UINT flags);

}  // namespace win
