/*
 * Manages the buffers of a compilation and writes token records into the output. The emit methods
 * make room, write a header and any operands at m_writePos, advance it and store the record's
 * start in m_lastRecord. That start is an offset, so it stays valid when GrowCode moves the
 * buffer, and AppendPosition uses it to extend the newest record. FreeAll combines the separate
 * free methods and drops the remaining pointers, while MoveFrom hands code, sources and pool to
 * another object.
 */
#include "engine/compiler/token_infos.h"

#include <cstring>

#include "engine/foundation/script_errors.h"
#include "engine/foundation/memory.h"
#include "engine/compiler/limits.h"

using namespace token_record;

CTokenInfos::CTokenInfos() = default;

CTokenInfos::~CTokenInfos() { FreeAll(); }

// The pool is created on first use and then kept. A result of 0 means it could not be created.
int CTokenInfos::EnsurePool() {
  if (m_pool == nullptr) m_pool = CIdentifierPool::Create();
  return m_pool != nullptr ? 1 : 0;
}

void CTokenInfos::FreeOutput() {
  FreeMemory(&m_bufferStart);
  m_writePos = nullptr;
  m_bufferEnd = nullptr;
  m_bufferCapacity = 0;
  m_lastRecord = -1;
}

void CTokenInfos::FreeFlatStream() {
  // The read cursor may point into this stream or into the code, so it is dropped only when it
  // lies inside the block being freed. The end is exclusive: with a capacity of 100, offset 99 is
  // inside and 100 is not.
  if (m_readCursor != nullptr && m_flatStream != nullptr && m_readCursor >= m_flatStream &&
      m_readCursor < m_flatStream + m_flatCapacity) {
    m_readCursor = nullptr;
  }
  FreeMemory(&m_flatStream);
  m_flatCapacity = 0;
}

void CTokenInfos::FreeCode() {
  if (m_readCursor != nullptr && m_code != nullptr && m_readCursor >= m_code && m_readCursor < m_code + m_codeCapacity) {
    m_readCursor = nullptr;
  }
  FreeMemory(&m_code);
  m_codeCapacity = 0;
  m_codeLength = 0;
}

void CTokenInfos::FreePool() {
  CIdentifierPool::Delete(m_pool);
  m_pool = nullptr;
}

void CTokenInfos::FreeAll() {
  FreeOutput();
  FreeFlatStream();
  FreeCode();
  FreePool();
  m_blockTable.FreeItems();
  m_lastError.reset();
  m_sources.reset();
  m_readCursor = nullptr;
  m_sourceText = nullptr;
  m_textCursor = nullptr;
  m_lexemeStart = nullptr;
}

void CTokenInfos::MoveFrom(CTokenInfos& other) {
  if (&other == this) return;
  FreeAll();

  // The source list moves by pointer further down, without copying its texts, so this pointer into
  // one of them stays valid.
  m_sourceText = other.m_sourceText;
  m_code = other.m_code;
  m_codeCapacity = other.m_codeCapacity;
  m_codeLength = other.m_codeLength;
  m_blockTable.MoveFrom(other.m_blockTable);
  m_lastError = std::move(other.m_lastError);
  m_phase = other.m_phase;
  m_currentSource = other.m_currentSource;
  m_sources = std::move(other.m_sources);
  m_pool = other.m_pool;
  // The read cursor goes along when it points into the code, which moves as one block.
  std::uint8_t* cursor = other.m_readCursor;
  m_readCursor = (cursor != nullptr && m_code != nullptr && cursor >= m_code && cursor < m_code + m_codeCapacity)
                     ? cursor
                     : nullptr;

  // Ownership has passed on, so these must be null before other is destroyed, or its FreeAll would
  // release the same blocks again.
  other.m_code = nullptr;
  other.m_codeCapacity = 0;
  other.m_codeLength = 0;
  other.m_pool = nullptr;
  other.m_readCursor = nullptr;
  other.m_sourceText = nullptr;
  // Half-written streams are of no use to anyone.
  other.FreeOutput();
  other.FreeFlatStream();
  other.m_textCursor = nullptr;
  other.m_lexemeStart = nullptr;
}

void CTokenInfos::SetLastError(const CIError& error) { m_lastError = std::make_unique<CIError>(error); }

// Moves the shared read cursor; a match at the current record returns without stepping. When the
// token is absent the result is the end record, so callers must check which one they got.
std::uint8_t* CTokenInfos::FindRecord(std::uint16_t token) {
  while (Token(m_readCursor) != token && Token(m_readCursor) != kTokEnd) StepRecord();
  return m_readCursor;
}

// Output writer --------------------------------------------------------------------------------

void CTokenInfos::GrowCode() {
  // The used size is taken before reallocating, because m_writePos still points into the old block
  // afterwards. With 40 bytes used, writing resumes at the new start plus 40.
  std::int32_t used = m_bufferStart != nullptr ? GetOutputOffset() : 0;
  std::int32_t capacity = m_bufferCapacity + kCodeGrowStep;
  if (capacity <= m_bufferCapacity || !ReallocMemory(static_cast<std::size_t>(capacity), &m_bufferStart)) {
    throw CIError(ScriptError::NO_MEMORY, 0, nullptr, -1, -1);
  }
  m_bufferCapacity = capacity;
  m_writePos = m_bufferStart + used;
  m_bufferEnd = m_bufferStart + capacity;
}

std::int32_t CTokenInfos::EmitPlain(std::uint16_t token) {
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, token, kPlainSize, 0);
  m_writePos += kPlainSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::EmitOneOperand(std::uint16_t token, std::int32_t operand) {
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, token, kOneOperandSize, 0);
  WriteU32(m_writePos + 4, static_cast<std::uint32_t>(operand));
  m_writePos += kOneOperandSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::EmitRecord(std::uint16_t token, std::int32_t first, std::int32_t second) {
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, token, kTwoOperandSize, 0);
  WriteU32(m_writePos + 4, static_cast<std::uint32_t>(first));
  WriteU32(m_writePos + 8, static_cast<std::uint32_t>(second));
  m_writePos += kTwoOperandSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::EmitReal(double value) {
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, kTokReal, kRealSize, 0);
  WriteReal(m_writePos + 4, value);
  m_writePos += kRealSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::EmitString(const char* text, std::int32_t length) {
  std::int32_t size = StringRecordSize(length);
  EnsureFree(kCopyReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, kTokString, size, 0);
  // Clearing everything after the header first makes the bytes left over behind the text zero
  // instead of stale buffer contents.
  std::memset(m_writePos + 4, 0, static_cast<std::size_t>(size - 4));
  std::memcpy(m_writePos + 4, text, static_cast<std::size_t>(length));
  m_writePos += size;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::InternOrThrow(const char* name, std::int32_t length) {
  // A missing pool counts as a failed intern. ThrowError always throws, so callers receive only
  // ids of 0 or more.
  std::int32_t id = m_pool != nullptr ? m_pool->Intern(name, length) : -1;
  if (id < 0) {
    // The error names the token whose name did not fit.
    if (m_phase == kPhaseTokenizing && m_lexemeStart != nullptr) m_textCursor = m_lexemeStart;
    ThrowError(ScriptError::NO_MEMORY, 0);
  }
  return id;
}

std::int32_t CTokenInfos::EmitNameRecord(std::uint16_t token, std::int32_t first, std::int32_t second,
                                         const char* name, std::int32_t length) {
  // Interning comes before any byte is written, so a failure here leaves no partial record in the
  // output.
  std::int32_t id = InternOrThrow(name, length);
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, token, kNameSize, 0);
  WriteU32(m_writePos + 4, static_cast<std::uint32_t>(first));
  WriteU32(m_writePos + 8, static_cast<std::uint32_t>(second));
  WriteU32(m_writePos + 12, static_cast<std::uint32_t>(id));
  m_writePos += kNameSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::EmitFunctionRecord(std::uint16_t token, std::int32_t first, std::int32_t second,
                                             std::int32_t extra, const char* name, std::int32_t length) {
  std::int32_t id = InternOrThrow(name, length);
  EnsureFree(kWriterReserve);
  std::int32_t offset = GetOutputOffset();
  WriteHeader(m_writePos, token, kFunctionHeaderSize, 0);
  WriteU32(m_writePos + 4, static_cast<std::uint32_t>(first));
  WriteU32(m_writePos + 8, static_cast<std::uint32_t>(second));
  WriteU32(m_writePos + 12, static_cast<std::uint32_t>(extra));
  WriteU32(m_writePos + 16, static_cast<std::uint32_t>(id));
  m_writePos += kFunctionHeaderSize;
  m_lastRecord = offset;
  return offset;
}

std::int32_t CTokenInfos::CopyRecord(const std::uint8_t* record) {
  EnsureFree(kCopyReserve);
  std::int32_t offset = GetOutputOffset();
  std::memcpy(m_writePos, record, Length(record));
  // The length includes a position added by AppendPosition, so that is copied along with the
  // record.
  m_writePos += Length(record);
  m_lastRecord = offset;
  return offset;
}

// Must follow directly after the emit, while m_writePos is still the end of the last record. It
// makes no room itself and relies on the reserve taken by that emit. The record's length byte
// grows by kPositionSize, so the position becomes part of the record.
void CTokenInfos::AppendPosition(std::uint32_t position) {
  std::uint8_t* record = m_bufferStart + m_lastRecord;
  WriteU32(m_writePos, position);
  record[2] = static_cast<std::uint8_t>(record[2] + kPositionSize);
  record[3] = static_cast<std::uint8_t>(record[3] | kFlagPosition);
  m_writePos += kPositionSize;
}
