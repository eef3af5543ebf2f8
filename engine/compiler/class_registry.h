// CClassRegistry: the script compiler. It is a CTokenInfos (the program being compiled) with the
// keyword table and one member lookup table per enabled built-in class. CompileSources tokenizes
// every source of a program into one flat stream and parses that into the executable stream with
// its block table.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/ref_string_array.h"
#include "engine/compiler/limits.h"
#include "engine/compiler/member_lookup_table.h"
#include "engine/compiler/token_infos.h"
#include "engine/compiler/word_index.h"

class CClassRegistry : public CTokenInfos {
 public:
  explicit CClassRegistry(std::int32_t flag = 0);
  ~CClassRegistry() override;

  // Makes the keyword table and the lookup tables of the classes whose names occur in the list
  // (byte-exact). A class that is not enabled is unknown to the tokenizer. Answers 1, or 0 when
  // memory runs out.
  int BuildTables(const CRefStringArray& classNames);

  // Compiles every source registered in target. 1 with the executable stream and block table in
  // target, 0 with target's last error set; target keeps its sources and pool either way.
  int CompileSources(CTokenInfos& target);

  // Tokenizes one source text onto the flat stream (the current source index must be set).
  // 1, or 0 with the last error set.
  int Tokenize(const char* text, std::int32_t flags, std::int32_t extra);
  // Parses the flat stream into the executable stream. 1, or 0 with the last error set.
  int Parse();

  std::int32_t GetClassCount() const { return m_classCount; }
  // The flag the registry was made with (kept for the interpreter; the compiler reads none).
  std::int32_t GetFlag() const { return m_flag; }
  // Tables of class id 0 (keywords) to 60; null for a class that is not enabled.
  const MemberLookupTable* GetLookupTable(std::int32_t classId) const;
  const MemberRecord* GetMemberTable(std::int32_t classId) const;
  const char* GetClassName(std::int32_t classId) const;

 private:
  void FreeTables();

  // Tokenizer rules.
  void TokenizeWord(std::int32_t extra);
  void TokenizeNumber();
  void TokenizePunctuation();
  void TokenizeString();
  void TokenizeDotMember();
  // Token of a name record by what follows the name: with "[", with "(", or bare.
  std::uint16_t NameTokenByBracket(std::uint16_t withIndex, std::uint16_t withCall, std::uint16_t bare);
  [[noreturn]] void TokenizerError(std::int32_t code, const char* at);

  // Parser levels.
  void ParseStatement();
  void ParseExpression(std::int32_t& depth, bool lenient);
  void ParseOperand(bool newTarget, bool lenient);
  void ParseArgumentList();
  void ParseIndexList();
  void ParseMemberChain();
  void ParseExpressionStatement();
  void ParseBlock();
  void ParseLoopBody(std::int32_t blockIndex);
  void ParseBracedBody(std::int32_t blockIndex, std::int32_t openOffset);
  void ParseIf();
  void ParseWhile();
  void ParseFor();
  void ParseSwitch();
  void ParseFunction();
  void ParseParameterList();

  std::uint16_t CurrentToken() const { return token_record::Token(m_readCursor); }
  std::uint16_t NextToken() const { return token_record::Token(token_record::Next(m_readCursor)); }
  std::int32_t CopyCurrent();
  void Drop() { StepRecord(); }
  void Expect(std::uint16_t token, std::int32_t code);
  void CopyExpected(std::uint16_t token, std::int32_t code);
  void AppendPositionOf(const std::uint8_t* record);
  void PatchOperand(std::int32_t offset, int index, std::int32_t value);
  std::int32_t NewBlock(std::int32_t kind);
  BlockRecord* ParseBlockAt(std::int32_t index) const { return m_parseBlocks.GetAt(index); }

  std::int32_t m_flag;
  std::int32_t m_classCount = 0;
  char m_lexeme[kLexemeBufferSize] = {};
  std::unique_ptr<MemberLookupTable> m_lookupTables[kClassTableCount];
  const MemberRecord* m_memberTables[kClassTableCount] = {};
  const char* m_classNames[kClassTableCount] = {};
  // The keyword spellings and the bare member names of implicit objects, for the tokenizer.
  CWordIndex m_words;
  // Blocks of the program being parsed; they replace the block table when the parse succeeds.
  CBlockTable m_parseBlocks;
  std::int32_t m_nesting = 0;  // statement and expression nesting of the parser
  friend struct ParseNesting;
};

// Empties names and appends the names of the 60 built-in classes in class-id order.
void ListBuiltinClassNames(CRefStringArray& names);
