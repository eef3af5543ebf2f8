// Helpers for the compiler tests: a registry that shows its output buffer, a printer for token
// records, and one-call tokenize and compile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compiler/class_registry.h"

// A registry whose tokenizer output can be read back.
class TestRegistry : public CClassRegistry {
 public:
  TestRegistry();  // every built-in class enabled
  explicit TestRegistry(const std::vector<std::string>& classNames);
  const std::uint8_t* Output() const { return m_bufferStart; }
  std::int32_t OutputLength() const { return m_bufferStart != nullptr ? GetOutputOffset() : 0; }
};

// Prints the records of length bytes of a stream, separated by blanks:
//   plain "130"; one operand "87:3"; two operands "79:128,0"; real "91:2.5"; string "90:[abc]";
//   name "63:i"; function header "75:f/extra"; with positions "@offset" (or "@source:offset").
std::string DumpRecords(const std::uint8_t* stream, std::int32_t length, const CIdentifierPool* pool,
                        bool withPositions = false);

// Tokenizes text as source 0 with the flags and extra value; answers the dump of the flat stream
// or "error <code> <line>:<column>".
std::string TokenizeDump(const std::string& text, bool withPositions = false, std::int32_t flags = 2,
                         std::int32_t extra = 0);

// The outcome of compiling sources into a fresh program.
struct CompileOutcome {
  bool ok = false;
  std::int32_t code = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::string sourceName;
  std::string dump;  // the executable stream without its end record, when ok
};

struct TestSource {
  std::string text;
  std::string name = "Test";
  std::int32_t flags = 2;
  std::int32_t extra = 0;
};

CompileOutcome CompileAll(const std::vector<TestSource>& sources, bool withPositions = false);
CompileOutcome Compile(const std::string& text, bool withPositions = false);
// Compiles into program (which must have its sources registered already).
bool CompileInto(CTokenInfos& program);
