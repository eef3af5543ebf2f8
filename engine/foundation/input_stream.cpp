/*
 * Builds multi-byte values, arrays and heap blocks on what a concrete stream supplies: ReadByte,
 * ReadExact and Tell. Single values are put together byte by byte and stored only when complete.
 * Arrays are read in one go through Read and, for big-endian data, swapped in place afterwards.
 * The first failing read ends the call, and bytes consumed until then are not put back.
 */
#include "engine/foundation/input_stream.h"

#include <bit>
#include <limits>

#include "engine/foundation/memory.h"

// The little-endian array readers deliver the stream's bytes as they are.
static_assert(std::endian::native == std::endian::little);

namespace {

// The byte count of n values of 'width' bytes; counts beyond 32 bits no stream can hold.
bool ArrayBytes(std::uint32_t n, std::uint32_t width, std::uint32_t* bytes) {
  const std::uint64_t total = static_cast<std::uint64_t>(n) * width;
  // The product is checked in 64 bits: 0x40000000 values of 4 bytes make 0x100000000, which would
  // wrap to 0 in 32 bits.
  if (total > std::numeric_limits<std::uint32_t>::max()) return false;
  *bytes = static_cast<std::uint32_t>(total);
  return true;
}

// 0x1234 becomes 0x123412 in the promoted type, and the cast cuts that to 0x3412.
std::uint16_t Swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

// 0x11223344 is rebuilt from 0x11, 0x2200, 0x330000 and 0x44000000 as 0x44332211.
std::uint32_t Swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

}  // namespace

ResultCode CInputStream::Read(void* buffer, std::uint32_t n, std::uint32_t* count) {
  const std::uint32_t before = Tell();
  const ResultCode result = ReadExact(buffer, n);
  // The count is how far Tell moved, so it is right for a short read only if Tell advances by
  // exactly the bytes delivered.
  if (count != nullptr) *count = Tell() - before;
  return result;
}

// Bytes 34 12 give 0x1234. If the second byte fails, the first stays consumed.
ResultCode CInputStream::ReadU16LE(std::uint16_t* value) {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  if (ResultCode result = ReadByte(&low); result != RESULT_OK) return result;
  if (ResultCode result = ReadByte(&high); result != RESULT_OK) return result;
  *value = static_cast<std::uint16_t>(low | (high << 8));
  return RESULT_OK;
}

ResultCode CInputStream::ReadU16BE(std::uint16_t* value) {
  std::uint8_t high = 0;
  std::uint8_t low = 0;
  if (ResultCode result = ReadByte(&high); result != RESULT_OK) return result;
  if (ResultCode result = ReadByte(&low); result != RESULT_OK) return result;
  *value = static_cast<std::uint16_t>(low | (high << 8));
  return RESULT_OK;
}

// Bytes 78 56 34 12 give low 0x5678 and high 0x1234, together 0x12345678.
ResultCode CInputStream::ReadU32LE(std::uint32_t* value) {
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  if (ResultCode result = ReadU16LE(&low); result != RESULT_OK) return result;
  if (ResultCode result = ReadU16LE(&high); result != RESULT_OK) return result;
  *value = low | (static_cast<std::uint32_t>(high) << 16);
  return RESULT_OK;
}

ResultCode CInputStream::ReadU32BE(std::uint32_t* value) {
  std::uint16_t high = 0;
  std::uint16_t low = 0;
  if (ResultCode result = ReadU16BE(&high); result != RESULT_OK) return result;
  if (ResultCode result = ReadU16BE(&low); result != RESULT_OK) return result;
  *value = low | (static_cast<std::uint32_t>(high) << 16);
  return RESULT_OK;
}

// The bits are taken as two's complement, so FF FF FF FF gives -1.
ResultCode CInputStream::ReadI32LE(std::int32_t* value) {
  std::uint32_t bits = 0;
  if (ResultCode result = ReadU32LE(&bits); result != RESULT_OK) return result;
  *value = static_cast<std::int32_t>(bits);
  return RESULT_OK;
}

ResultCode CInputStream::ReadI32BE(std::int32_t* value) {
  std::uint32_t bits = 0;
  if (ResultCode result = ReadU32BE(&bits); result != RESULT_OK) return result;
  *value = static_cast<std::int32_t>(bits);
  return RESULT_OK;
}

ResultCode CInputStream::ReadU16ArrayLE(std::uint16_t* values, std::uint32_t n) {
  std::uint32_t bytes = 0;
  // An impossible count is answered like a short read, before the stream is touched.
  if (!ArrayBytes(n, 2, &bytes)) return RESULT_END_OF_DATA;
  return Read(values, bytes, nullptr);
}

ResultCode CInputStream::ReadU32ArrayLE(std::uint32_t* values, std::uint32_t n) {
  std::uint32_t bytes = 0;
  if (!ArrayBytes(n, 4, &bytes)) return RESULT_END_OF_DATA;
  return Read(values, bytes, nullptr);
}

ResultCode CInputStream::ReadI32ArrayLE(std::int32_t* values, std::uint32_t n) {
  // Signed and unsigned forms of one integer type may alias, so the cast is allowed.
  return ReadU32ArrayLE(reinterpret_cast<std::uint32_t*>(values), n);
}

ResultCode CInputStream::ReadU16ArrayBE(std::uint16_t* values, std::uint32_t n) {
  std::uint32_t bytes = 0;
  if (!ArrayBytes(n, 2, &bytes)) return RESULT_END_OF_DATA;
  const ResultCode result = Read(values, bytes, nullptr);
  // After a short read the array keeps the delivered bytes in stream order, unswapped.
  if (result != RESULT_OK) return result;
  for (std::uint32_t i = 0; i < n; ++i) values[i] = Swap16(values[i]);
  return RESULT_OK;
}

ResultCode CInputStream::ReadU32ArrayBE(std::uint32_t* values, std::uint32_t n) {
  std::uint32_t bytes = 0;
  if (!ArrayBytes(n, 4, &bytes)) return RESULT_END_OF_DATA;
  const ResultCode result = Read(values, bytes, nullptr);
  if (result != RESULT_OK) return result;
  for (std::uint32_t i = 0; i < n; ++i) values[i] = Swap32(values[i]);
  return RESULT_OK;
}

ResultCode CInputStream::ReadI32ArrayBE(std::int32_t* values, std::uint32_t n) {
  return ReadU32ArrayBE(reinterpret_cast<std::uint32_t*>(values), n);
}

const void* CInputStream::Map(std::uint32_t n) {
  if (n == 0) return nullptr;
  void* block = nullptr;
  if (!AllocMemory(n, &block)) return nullptr;
  // A short read yields no partial block, though the stream may have moved on.
  if (ReadExact(block, n) != RESULT_OK) {
    FreeMemory(&block);
    return nullptr;
  }
  return block;
}

// Takes a pointer that Map returned; null is accepted too, because FreeMemory skips it.
void CInputStream::Unmap(const void* block) {
  void* slot = const_cast<void*>(block);
  FreeMemory(&slot);
}
