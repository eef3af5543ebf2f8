/*
 * Turns script text into short strings and plain values that the compiler tests can compare. One
 * path stops after the tokenizer and prints the registry's own output buffer; the other registers
 * sources in a program, compiles them and prints the program's code. Both end in the same record
 * printer, which needs the identifier pool that belongs to the stream to show names instead of
 * ids. A new registry is made for each run, so no tokenizer state passes from one to the next.
 */
#include "engine/tests/compiler_test_support.h"

#include <cstdio>

#include "engine/foundation/ref_string_array.h"

using namespace token_record;

TestRegistry::TestRegistry() {
  CRefStringArray names;
  ListBuiltinClassNames(names);
  BuildTables(names);
}

TestRegistry::TestRegistry(const std::vector<std::string>& classNames) {
  CRefStringArray names;
  for (const std::string& name : classNames) {
    std::int32_t count = names.GetCount();
    names.SetSize(count + 1);
    names[count] = name.c_str();
  }
  BuildTables(names);
}

namespace {

std::string NameOf(const CIdentifierPool* pool, std::int32_t id) {
  // Without a pool, or for an id it does not know, the id is printed as "#65536", since a
  // std::string must not be built from null.
  const char* name = pool != nullptr ? pool->Name(id) : nullptr;
  return name != nullptr ? name : "#" + std::to_string(id);
}

}  // namespace

std::string DumpRecords(const std::uint8_t* stream, std::int32_t length, const CIdentifierPool* pool,
                        bool withPositions) {
  std::string out;
  if (stream == nullptr) return out;
  const std::uint8_t* end = stream + length;
  // A record of length 0 also ends the walk, as stepping by it would never move on.
  for (const std::uint8_t* r = stream; r < end && Length(r) != 0; r = Next(r)) {
    const std::uint16_t token = Token(r);
    // Taking off the position lets the size tests below work alike for records with and without
    // one.
    const std::int32_t payload = Length(r) - (HasPosition(r) ? kPositionSize : 0);
    std::string item = std::to_string(token);
    // Tokens are tested before sizes, so a name or real with the payload size of an operand record
    // is not printed as plain operands.
    if (IsNameToken(token)) {
      item += ":" + NameOf(pool, NameId(r));
    } else if (token == kTokFunction && payload == kFunctionHeaderSize) {
      item += ":" + NameOf(pool, FunctionNameId(r)) + "/" + std::to_string(FunctionExtra(r));
    } else if (token == kTokString) {
      item += ":[" + std::string(StringText(r)) + "]";
    } else if (token == kTokReal) {
      char text[64];
      std::snprintf(text, sizeof text, "%.15g", RealValue(r));
      item += ":" + std::string(text);
    } else if (payload == kOneOperandSize) {
      item += ":" + std::to_string(Operand(r, 0));
    } else if (payload == kTwoOperandSize) {
      item += ":" + std::to_string(Operand(r, 0)) + "," + std::to_string(Operand(r, 1));
    }
    if (withPositions && HasPosition(r)) {
      std::uint32_t position = Position(r);
      item += "@";
      // Source 0 is left out: offset 4 prints as "@4", in source 2 as "@2:4".
      if (PositionSource(position) != 0) item += std::to_string(PositionSource(position)) + ":";
      item += std::to_string(PositionOffset(position));
    }
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

std::string TokenizeDump(const std::string& text, bool withPositions, std::int32_t flags, std::int32_t extra) {
  TestRegistry registry;
  // Tokenize is called directly here, so the pool and the current source are set up by hand first.
  registry.EnsurePool();
  registry.AddSourceText(text.data(), static_cast<std::int32_t>(text.size()), 2, "Test", extra);
  registry.SetCurrentSource(0);
  if (!registry.Tokenize(registry.GetSourceText(0), flags, extra)) {
    const CIError* error = registry.GetLastError();
    return "error " + std::to_string(error->Code()) + " " + std::to_string(error->Line()) + ":" +
           std::to_string(error->Column());
  }
  return DumpRecords(registry.Output(), registry.OutputLength(), registry.GetPool(), withPositions);
}

bool CompileInto(CTokenInfos& program) {
  TestRegistry registry;
  return registry.CompileSources(program) != 0;
}

CompileOutcome CompileAll(const std::vector<TestSource>& sources, bool withPositions) {
  CTokenInfos program;
  for (const TestSource& source : sources) {
    program.AddSourceText(source.text.data(), static_cast<std::int32_t>(source.text.size()), source.flags,
                          source.name.c_str(), source.extra);
  }
  CompileOutcome outcome;
  outcome.ok = CompileInto(program);
  if (outcome.ok) {
    // The end record is one plain record, so cutting kPlainSize bytes drops just that.
    outcome.dump = DumpRecords(program.GetCode(), program.GetCodeLength() - kPlainSize, program.GetPool(),
                               withPositions);
  } else if (const CIError* error = program.GetLastError()) {
    outcome.code = error->Code();
    outcome.line = error->Line();
    outcome.column = error->Column();
    outcome.sourceName = error->GetSourceName();
  }
  return outcome;
}

CompileOutcome Compile(const std::string& text, bool withPositions) {
  return CompileAll({TestSource{text}}, withPositions);
}
