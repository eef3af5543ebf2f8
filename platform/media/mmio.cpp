/*
 * Reads RIFF files through the platform's file handles. mmioOpenA allocates the MmioFile that
 * mmioClose frees, and the calls between share its file position. mmioDescend walks chunk headers
 * from that position; descending into a form and then passing its MMCKINFO as parent keeps the
 * next search inside the form.
 */
#include "platform/media/mmio.h"

#include "platform/base/kernel_object.h"
#include "platform/system/file_api.h"

namespace win {

struct MmioFile {
  HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

// A short read counts as failure, so a header cut off by the end of the file is not used.
bool ReadExact(HMMIO m, void* buffer, DWORD n) {
  DWORD got = 0;
  return ReadFile(m->file, buffer, n, &got, nullptr) && got == n;
}

DWORD Little32(const BYTE* p) { return p[0] | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24); }

}  // namespace

HMMIO mmioOpenA(const char* file_name, void* info, DWORD flags) {
  if (file_name == nullptr || info != nullptr || flags != MMIO_READ) return nullptr;
  HANDLE file = CreateFile(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto* m = new MmioFile;
  m->file = file;
  return m;
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
  if (file == nullptr || origin < 0 || origin > 2) return -1;
  const DWORD moved = SetFilePointer(file->file, offset, nullptr, static_cast<DWORD>(origin));
  return moved == 0xFFFFFFFFu ? -1 : static_cast<LONG>(moved);
}

LONG mmioRead(HMMIO file, char* buffer, LONG count) {
  if (file == nullptr || count < 0) return -1;
  DWORD got = 0;
  if (!ReadFile(file->file, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
  return static_cast<LONG>(got);
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
  if (file == nullptr || chunk == nullptr) return MMIOERR_INVALIDFILE;
  const LONG start = mmioSeek(file, 0, 1);
  if (start < 0) return MMIOERR_CANNOTSEEK;
  std::uint64_t end = 0xFFFFFFFFu;
  // dwDataOffset is the offset after the 8-byte header, and a form's size counts its type, so this
  // is the end of the form.
  if (parent != nullptr) end = std::uint64_t{parent->dwDataOffset} + parent->cksize;
  std::uint64_t at = static_cast<std::uint64_t>(start);
  const FOURCC riff = mmioFOURCC('R', 'I', 'F', 'F');
  for (;;) {
    if (at + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    if (mmioSeek(file, static_cast<LONG>(at), 0) < 0) return MMIOERR_CANNOTSEEK;
    BYTE header[12];
    if (!ReadExact(file, header, 8)) return MMIOERR_CHUNKNOTFOUND;
    const FOURCC id = Little32(header);
    const DWORD size = Little32(header + 4);
    DWORD type = 0;
    const bool form = id == riff || id == mmioFOURCC('L', 'I', 'S', 'T');
    if (form) {
      if (!ReadExact(file, header + 8, 4)) return MMIOERR_CHUNKNOTFOUND;
      type = Little32(header + 8);
    }
    // MMIO_FINDRIFF wins if both flags are set; with neither, the first chunk is taken. chunk is
    // input here and is overwritten only on a match.
    const bool found = (flags & MMIO_FINDRIFF) != 0   ? id == riff && type == chunk->fccType
                       : (flags & MMIO_FINDCHUNK) != 0 ? id == chunk->ckid
                                                      : true;
    if (found) {
      chunk->ckid = id;
      chunk->cksize = size;
      chunk->fccType = type;
      chunk->dwDataOffset = static_cast<DWORD>(at + 8);
      chunk->dwFlags = 0;
      return 0;
    }
    // From 12, a chunk of size 5 leads to 12 + 8 + 5 + 1 = 26, with the pad byte counted.
    at += 8 + std::uint64_t{size} + (size & 1);
  }
}

MMRESULT mmioClose(HMMIO file, UINT) {
  if (file == nullptr) return MMIOERR_INVALIDFILE;
  CloseHandle(file->file);
  delete file;
  return 0;
}

}  // namespace win
