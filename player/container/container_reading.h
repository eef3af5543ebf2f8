// The reading primitives of the container, its modules and its banks: little-endian integers,
// counted names and packed blocks, read through the file-handle functions. Every length read
// from the file is checked against the bytes that are left before anything is allocated, with
// 64-bit arithmetic, so that no input makes the reader allocate without bound or read past the
// end of the file.
#pragma once

#include <cstdint>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/result_code.h"

// Names of modules, banks, elements, folders and external files are at most this long.
inline constexpr std::uint32_t CONTAINER_MAX_NAME = 259;
// zlib cannot expand data by more than about 1032 to 1; a packed length beyond that for its
// stored size is refused without allocating.
inline constexpr std::uint64_t CONTAINER_MAX_INFLATE_RATIO = 1032;
// The largest block the reader allocates for one packed block or element.
inline constexpr std::uint64_t CONTAINER_MAX_BLOCK = 1u << 30;

// An open file of the container and its length.
struct ContainerFile {
  FileHandle handle = win::INVALID_HANDLE_VALUE;
  std::uint64_t length = 0;

  bool IsOpen() const { return handle != win::INVALID_HANDLE_VALUE; }
  // The position, or FILE_POSITION_ERROR.
  std::uint64_t Position() const;
  // Bytes from the position to the end of the file (0 when the position is unknown).
  std::uint64_t Left() const;
  ResultCode Seek(std::uint64_t position) const;
  ResultCode Read(void* buffer, std::uint32_t n) const;
  ResultCode ReadU16(std::uint16_t* value) const;
  ResultCode ReadU32(std::uint32_t* value) const;
  // A chunk header: u16 id, u16 flags, u32 body size.
  ResultCode ReadChunkHeader(std::uint16_t* id, std::uint16_t* flags, std::uint32_t* size) const;
};

// Opens a file for reading and measures it; RESULT_OPEN_FAILED when it cannot be opened.
ResultCode OpenContainerFile(const char* path, ContainerFile* file);
void CloseContainerFile(ContainerFile* file);

// A u16 length and that many bytes into a new zero-filled heap block (FreeMemory) of length + 1;
// names over CONTAINER_MAX_NAME bytes are refused with RESULT_DATA_ERROR. *text is null on failure.
ResultCode ReadContainerName(const ContainerFile& file, char** text);

// Whether a packed length may be allocated for data of that stored size (0: plain bytes).
bool PackedSizeAllowed(std::uint64_t length, std::uint64_t stored, std::uint64_t bytesLeft);

// Reads `stored` bytes at the position into the block: plain when stored is 0 (then `length`
// bytes), else a zlib stream that must inflate to at most `capacity` bytes.
ResultCode ReadStoredBytes(const ContainerFile& file, void* block, std::uint32_t capacity, std::uint32_t length,
                           std::uint32_t stored);

// A packed block: u32 length, u32 stored size, the data. *block is a new zero-filled heap block
// (FreeMemory) of length + 1 bytes, so that a text in it ends with a NUL.
ResultCode ReadPackedBlock(const ContainerFile& file, char** block, std::uint32_t* length);
