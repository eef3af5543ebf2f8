// CTokenInfos: the state of one compiled program, shared by the compiler and the executor.
//
// It holds the executable token stream with its block table, the identifier pool, the list of
// registered sources, the last error, the read cursor and, while compiling, the tokenizer's flat
// stream and the output being written. The compiler (CClassRegistry) fills it, the interpreter
// embeds one for the running program, and every script error is positioned through it
// (ThrowError). A program moves between objects with MoveFrom.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/compiler/block_table.h"
#include "engine/foundation/script_error.h"
#include "engine/compiler/identifier_pool.h"
#include "engine/compiler/source_list.h"
#include "engine/compiler/token_record.h"

// What the program state is doing; errors take their position according to it.
enum CompilePhase : std::int32_t {
  kPhaseIdle = 0,
  kPhaseReadingFile = 1,
  kPhaseTokenizing = 2,
  kPhaseParsing = 3,
  kPhaseRunning = 4,
};

// Character classes of source text.
enum CharClassId : std::int32_t {
  kCharEnd = 0,          // the byte 0
  kCharLine = 1,         // bytes below 32 except 0 and tab (CR, LF, other control bytes)
  kCharLetter = 2,       // A-Z, a-z, "_" and every byte from 0x80 up except 0xA0
  kCharDigit = 3,        // 0-9
  kCharBlank = 4,        // tab, blank and 0xA0
  kCharPunctuation = 5,  // every other byte from 32 to 127
};

class CTokenInfos {
 public:
  CTokenInfos();
  virtual ~CTokenInfos();
  CTokenInfos(const CTokenInfos&) = delete;
  CTokenInfos& operator=(const CTokenInfos&) = delete;

  // Makes the identifier pool when there is none; 1 when a pool exists afterwards, 0 when memory
  // fails.
  int EnsurePool();
  // Frees everything this object holds, then takes over other's whole program (code, block
  // table, last error, phase, current source, sources, pool), leaving other empty.
  void MoveFrom(CTokenInfos& other);

  // Sources ------------------------------------------------------------------------------------
  // Registers a source held in memory. With kSourceOwnsText the length bytes are copied into a
  // new NUL-terminated block that the program then owns; otherwise the text (NUL-terminated) is
  // kept by pointer. Answers the source index, or a negative value with the last error set.
  std::int32_t AddSourceText(const char* text, std::int32_t length, std::int32_t flags, const char* name,
                             std::int32_t extra);
  // Stores a source at the first free index (or at the end), copying the name. Answers the
  // index, or -1 with the last error set (15) and nothing stored.
  std::int32_t AddSource(const char* text, std::int32_t flags, const char* name, std::int32_t extra);
  // Reads a whole file as an owned source without a name. 1, or 0 with the last error set
  // (17 when the file cannot be opened, 15 when its text cannot be held).
  int AddSourceFile(const char* path);

  std::int32_t GetSourceCount() const { return m_sources ? m_sources->GetCount() : 0; }
  const char* GetSourceText(std::int32_t index) const { return m_sources ? m_sources->GetText(index) : nullptr; }
  const char* GetSourceName(std::int32_t index) const { return m_sources ? m_sources->GetName(index) : nullptr; }
  std::int32_t GetSourceFlags(std::int32_t index) const { return m_sources ? m_sources->GetFlags(index) : 0; }
  std::int32_t GetSourceExtra(std::int32_t index) const { return m_sources ? m_sources->GetExtra(index) : 0; }

  // The program ----------------------------------------------------------------------------------
  // The executable stream: from GetCode() to the end record 0, GetCodeLength() bytes in all.
  std::uint8_t* GetCode() const { return m_code; }
  std::int32_t GetCodeLength() const { return m_codeLength; }
  std::int32_t GetCodeCapacity() const { return m_codeCapacity; }
  const CBlockTable& GetBlockTable() const { return m_blockTable; }
  BlockRecord* GetBlock(std::int32_t index) const { return m_blockTable.GetAt(index); }
  CIdentifierPool* GetPool() const { return m_pool; }
  // The name of an identifier id; null when there is no such id.
  const char* GetIdentifierName(std::int32_t id) const { return m_pool ? m_pool->Name(id) : nullptr; }

  // The read cursor: the record being read (the parser's input while compiling, the executor's
  // current record while running).
  std::uint8_t* GetReadCursor() const { return m_readCursor; }
  void SetReadCursor(std::uint8_t* record) { m_readCursor = record; }
  // Moves the read cursor over the current record.
  void StepRecord() { m_readCursor += token_record::Length(m_readCursor); }
  // The first record at or after the read cursor with that token (the cursor is left on it).
  // The caller guarantees that one follows; the scan stops at the end record all the same.
  std::uint8_t* FindRecord(std::uint16_t token);

  std::int32_t GetPhase() const { return m_phase; }
  void SetPhase(std::int32_t phase) { m_phase = phase; }
  std::int32_t GetCurrentSource() const { return m_currentSource; }
  void SetCurrentSource(std::int32_t index) { m_currentSource = index; }
  const char* GetCurrentSourceText() const { return m_sourceText; }

  // Errors ---------------------------------------------------------------------------------------
  // Throws a CIError with the source name, column and line of the place the current phase is at
  // (the tokenizer's cursor, the last positioned record up to the read cursor). Never returns.
  [[noreturn]] void ThrowError(std::int32_t code, std::int32_t argument);
  // Throws 6 when the expected token is ";", else 16.
  [[noreturn]] void RaiseExpected(std::uint16_t token);
  // Line and column (both from 0) of a byte offset in the current source text.
  void OffsetToLineColumn(std::int32_t* column, std::int32_t* line, std::int32_t offset) const;

  // The message of the last error with its line ("Error #16 at line 3."); without a last error
  // the message of code 0. Answers the length of the text.
  int GetErrorText(char* buffer, int size) const;
  // The caption of the error box, made from the last error's source name ("Main - Game").
  void GetErrorTitle(char* buffer, int size) const;
  // The code of the last error, 0 when there is none.
  std::int32_t GetErrorCode() const { return m_lastError ? m_lastError->Code() : 0; }
  const CIError* GetLastError() const { return m_lastError.get(); }
  void SetLastError(const CIError& error);
  void ClearLastError() { m_lastError.reset(); }

  // Character class of a source byte.
  static std::int32_t CharClass(unsigned char c);

 protected:
  // Output writer ---------------------------------------------------------------------------------
  // Enlarges the output buffer by 4096 bytes (the first call allocates 4096). Throws CIError 15
  // without position when memory fails.
  void GrowCode();
  void EnsureFree(std::int32_t bytes) {
    while (m_bufferEnd - m_writePos < bytes) GrowCode();
  }
  std::int32_t GetOutputOffset() const { return static_cast<std::int32_t>(m_writePos - m_bufferStart); }
  std::uint8_t* GetOutputAt(std::int32_t offset) const { return m_bufferStart + offset; }

  // Writers: each appends one record at the write position and answers its offset.
  std::int32_t EmitPlain(std::uint16_t token);
  std::int32_t EmitOneOperand(std::uint16_t token, std::int32_t operand);
  std::int32_t EmitRecord(std::uint16_t token, std::int32_t first, std::int32_t second);
  std::int32_t EmitReal(double value);
  std::int32_t EmitString(const char* text, std::int32_t length);
  // Name records intern the name of length bytes (CIError 15 with position when the pool cannot
  // take it).
  std::int32_t EmitNameRecord(std::uint16_t token, std::int32_t first, std::int32_t second, const char* name,
                              std::int32_t length);
  std::int32_t EmitFunctionRecord(std::uint16_t token, std::int32_t first, std::int32_t second, std::int32_t extra,
                                  const char* name, std::int32_t length);
  // The id of a name; CIError 15 (at the current token) when the pool cannot take it.
  std::int32_t InternOrThrow(const char* name, std::int32_t length);
  // Copies a whole record (position included) unchanged.
  std::int32_t CopyRecord(const std::uint8_t* record);
  // Appends a position to the record just written: flag bit 0 set, length + 4.
  void AppendPosition(std::uint32_t position);

  // Freeing; every one may be called again on what it already freed.
  void FreeOutput();
  void FreeFlatStream();
  void FreeCode();
  void FreePool();
  // Everything the object holds.
  void FreeAll();

  // Tokenizer input -------------------------------------------------------------------------------
  // Skips blanks, notes the lexeme start, copies a run of the class of its first byte (at most
  // size - 1 bytes; a run that starts with a letter goes on through letters and digits) and
  // answers that class.
  std::int32_t ReadLexeme(char* buffer, std::int32_t size);
  // Skips blanks and compares the next run (as many bytes as text has) with text ignoring case;
  // when equal, moves the cursor past it and answers 1, else 0 with the cursor unchanged.
  int MatchText(const char* text);
  // Position of the lexeme start in the current source.
  std::uint32_t LexemePosition() const;

  // Fields, in the order of the program state.
  const char* m_sourceText = nullptr;  // current source text (not owned)
  std::uint8_t* m_code = nullptr;      // executable stream (owned)
  std::int32_t m_codeCapacity = 0;
  std::int32_t m_codeLength = 0;
  CBlockTable m_blockTable;
  std::unique_ptr<CIError> m_lastError;
  std::uint8_t* m_readCursor = nullptr;
  CIdentifierPool* m_pool = nullptr;
  std::uint8_t* m_flatStream = nullptr;  // tokenizer output, owned while parsing
  std::int32_t m_flatCapacity = 0;
  std::int32_t m_phase = kPhaseIdle;
  // Output writer: the flat stream while tokenizing, the executable stream while parsing.
  std::uint8_t* m_writePos = nullptr;
  std::uint8_t* m_bufferStart = nullptr;
  std::uint8_t* m_bufferEnd = nullptr;
  std::int32_t m_bufferCapacity = 0;
  std::int32_t m_lastRecord = -1;  // offset of the record AppendPosition extends
  // Tokenizer state.
  const char* m_textCursor = nullptr;
  const char* m_lexemeStart = nullptr;
  std::int32_t m_lexemeLength = 0;  // bytes of the last lexeme read
  std::int32_t m_sourceFlags = 0;
  std::int32_t m_currentSource = 0;
  std::unique_ptr<CSourceList> m_sources;  // made by the first registration
};
