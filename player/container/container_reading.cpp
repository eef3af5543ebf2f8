/*
 * Reads integers, names and packed blocks one after another from an open file. The reads share the
 * handle's position, so the order of calls has to follow the layout of the file, and a failed read
 * can leave the position inside a field. Functions that return a heap block clear their outputs
 * first and set them only on success, which leaves the caller nothing to free after an error.
 */
#include "player/container/container_reading.h"

#include "engine/foundation/memory.h"
#include "engine/foundation/zlib_transfer.h"

std::uint64_t ContainerFile::Position() const {
  // Widened to 64 bits so that callers can add a chunk size to the position without wrapping
  // around.
  const std::uint32_t position = GetFilePosition(handle);
  return position == FILE_POSITION_ERROR ? FILE_POSITION_ERROR : position;
}

std::uint64_t ContainerFile::Left() const {
  const std::uint64_t position = Position();
  // A position at or past the end gives 0; the unsigned subtraction would otherwise wrap to a huge
  // count.
  return position == FILE_POSITION_ERROR || position >= length ? 0 : length - position;
}

ResultCode ContainerFile::Seek(std::uint64_t position) const {
  // Seeking exactly to the end is allowed, which lets a walk step over a last chunk. The second
  // test keeps the cast to 32 bits from losing bits or producing the error value.
  if (position > length || position >= FILE_POSITION_ERROR) return RESULT_END_OF_DATA;
  return SeekFileFromStart(handle, static_cast<std::uint32_t>(position)) == FILE_POSITION_ERROR ? RESULT_READ_ERROR
                                                                                                 : RESULT_OK;
}

ResultCode ContainerFile::Read(void* buffer, std::uint32_t n) const { return ReadFileBlock(handle, buffer, n); }

// Puts the value together from single bytes, low byte first, whatever the byte order of the
// machine: 34 12 gives 0x1234. On failure *value is left unchanged.
ResultCode ContainerFile::ReadU16(std::uint16_t* value) const {
  std::uint8_t bytes[2];
  const ResultCode result = Read(bytes, sizeof bytes);
  if (result != RESULT_OK) return result;
  *value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return RESULT_OK;
}

// The bytes are widened before shifting, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
ResultCode ContainerFile::ReadU32(std::uint32_t* value) const {
  std::uint8_t bytes[4];
  const ResultCode result = Read(bytes, sizeof bytes);
  if (result != RESULT_OK) return result;
  *value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return RESULT_OK;
}

// Takes 8 bytes from the file. When a later field fails, the earlier ones have already been
// stored.
ResultCode ContainerFile::ReadChunkHeader(std::uint16_t* id, std::uint16_t* flags, std::uint32_t* size) const {
  ResultCode result = ReadU16(id);
  if (result == RESULT_OK) result = ReadU16(flags);
  if (result == RESULT_OK) result = ReadU32(size);
  return result;
}

ResultCode OpenContainerFile(const char* path, ContainerFile* file) {
  file->handle = path != nullptr ? OpenFileHandle(path, FILE_OPEN_READ) : win::INVALID_HANDLE_VALUE;
  if (!file->IsOpen()) return RESULT_OPEN_FAILED;
  const std::uint32_t length = GetFileLength(file->handle);
  if (length == FILE_POSITION_ERROR) {
    CloseContainerFile(file);
    return RESULT_READ_ERROR;
  }
  file->length = length;
  return RESULT_OK;
}

void CloseContainerFile(ContainerFile* file) {
  CloseFileHandle(file->handle);
  file->handle = win::INVALID_HANDLE_VALUE;
  file->length = 0;
}

ResultCode ReadContainerName(const ContainerFile& file, char** text) {
  *text = nullptr;
  std::uint16_t length = 0;
  ResultCode result = file.ReadU16(&length);
  if (result != RESULT_OK) return result;
  if (length > CONTAINER_MAX_NAME) return RESULT_DATA_ERROR;
  if (length > file.Left()) return RESULT_END_OF_DATA;
  char* block = nullptr;
  if (!AllocZeroedMemory(static_cast<std::size_t>(length) + 1, &block)) return RESULT_NO_MEMORY;
  // An empty name succeeds with an allocated empty string, so null stays the mark of failure.
  result = length > 0 ? file.Read(block, length) : RESULT_OK;
  if (result != RESULT_OK) {
    FreeMemory(&block);
    return result;
  }
  *text = block;
  return RESULT_OK;
}

// For 10 stored bytes the limit is 10 * 1032 + 64 = 10384 bytes of output. With stored 0 the data
// is plain and must itself fit into the bytes left.
bool PackedSizeAllowed(std::uint64_t length, std::uint64_t stored, std::uint64_t bytesLeft) {
  if (length > CONTAINER_MAX_BLOCK) return false;
  if (stored == 0) return length <= bytesLeft;
  return stored <= bytesLeft && length <= stored * CONTAINER_MAX_INFLATE_RATIO + 64;
}

ResultCode ReadStoredBytes(const ContainerFile& file, void* block, std::uint32_t capacity, std::uint32_t length,
                           std::uint32_t stored) {
  if (stored == 0) return length > 0 ? file.Read(block, length) : RESULT_OK;
  return InflateFileToMemory(block, capacity, file.handle, stored);
}

ResultCode ReadPackedBlock(const ContainerFile& file, char** block, std::uint32_t* length) {
  *block = nullptr;
  *length = 0;
  std::uint32_t size = 0;
  std::uint32_t stored = 0;
  ResultCode result = file.ReadU32(&size);
  if (result == RESULT_OK) result = file.ReadU32(&stored);
  if (result != RESULT_OK) return result;
  // The error code depends on the kind of data: plain blocks report the end of the data, even when
  // the length is over CONTAINER_MAX_BLOCK, and compressed ones report a data error.
  if (!PackedSizeAllowed(size, stored, file.Left())) return stored == 0 ? RESULT_END_OF_DATA : RESULT_DATA_ERROR;
  char* data = nullptr;
  if (!AllocZeroedMemory(static_cast<std::size_t>(size) + 1, &data)) return RESULT_NO_MEMORY;
  // The capacity passed is size and not size + 1, which keeps the extra zero byte out of reach as
  // the terminator.
  result = ReadStoredBytes(file, data, size, size, stored);
  if (result != RESULT_OK) {
    FreeMemory(&data);
    return result;
  }
  *block = data;
  *length = size;
  return RESULT_OK;
}
