// Arbitrary bytes as script sources through the tokenizer and the parser. Every input must either
// compile into a well-formed stream or fail with a compile error; the stream's records, jump
// offsets, block records and positions are checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/ref_string_array.h"

using namespace token_record;

namespace {

// Builds the class tables on first use and shares them between inputs. The registry is never
// deleted, so its destructor does not run at exit.
CClassRegistry& Registry() {
  static CClassRegistry* registry = [] {
    auto* r = new CClassRegistry();
    CRefStringArray names;
    ListBuiltinClassNames(names);
    r->BuildTables(names);
    return r;
  }();
  return *registry;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Works in two passes: the first walks the records and collects where each starts, the second
// checks operands against that set. Jumps can point forward, so no target can be judged until the
// walk has finished.
void CheckProgram(const CTokenInfos& program) {
  const std::uint8_t* code = program.GetCode();
  const std::int32_t length = program.GetCodeLength();
  Check(code != nullptr && length >= 4 && length <= program.GetCodeCapacity());

  std::set<std::int32_t> starts;
  const std::uint8_t* r = code;
  for (;;) {
    const std::int32_t offset = static_cast<std::int32_t>(r - code);
    // The record must lie inside the stream before its position is read below.
    Check(Length(r) >= 4 && Length(r) % 4 == 0 && offset + Length(r) <= length);
    starts.insert(offset);
    if (HasPosition(r)) {
      const std::uint32_t position = Position(r);
      const char* text = program.GetSourceText(PositionSource(position));
      // An offset equal to the text's length is allowed, as it points at the terminating zero: for
      // "ab", 0 to 2 pass.
      Check(text != nullptr && static_cast<std::size_t>(PositionOffset(position)) <= std::strlen(text));
    }
    if (Token(r) == kTokEnd) break;
    r = Next(r);
  }
  // The end record takes 4 bytes and must be the last: in a stream of 20 bytes it starts at 16.
  Check(r - code + 4 == length);

  auto isStart = [&](std::int32_t offset) { return starts.count(offset) != 0; };
  // Reads at the offset without a check, so callers test isStart first and rely on && to stop
  // there.
  auto tokenAt = [&](std::int32_t offset) { return Token(code + offset); };
  const std::int32_t blocks = program.GetBlockTable().GetCount();
  for (std::int32_t offset : starts) {
    const std::uint8_t* rec = code + offset;
    switch (Token(rec)) {
      case kTokOpenBrace:
        Check(isStart(Operand(rec, 0)) && tokenAt(Operand(rec, 0)) == kTokCloseBrace);
        Check(Operand(rec, 1) >= 0 && Operand(rec, 1) < blocks);
        break;
      case kTokCloseBrace:
        Check(isStart(Operand(rec, 0)) && tokenAt(Operand(rec, 0)) == kTokOpenBrace);
        Check(Operand(rec, 1) >= 0 && Operand(rec, 1) < blocks);
        break;
      case kTokFor:
      case kTokWhile:
      case kTokIf:
      case kTokElse:
        Check(isStart(Operand(rec, 0)));
        break;
      case kTokSwitch:
      case kTokCase:
      case kTokDefault:
        // Target 0 is accepted without a lookup; any other must be the start of a case or default
        // record.
        Check(Operand(rec, 0) == 0 || (isStart(Operand(rec, 0)) && (tokenAt(Operand(rec, 0)) == kTokCase ||
                                                                    tokenAt(Operand(rec, 0)) == kTokDefault)));
        break;
      case kTokFunction:
        Check(Operand(rec, 1) >= 0 && Operand(rec, 1) < blocks);
        break;
      default:
        if (IsNameToken(Token(rec))) Check(program.GetIdentifierName(NameId(rec)) != nullptr);
        break;
    }
  }
  for (std::int32_t i = 0; i < blocks; ++i) {
    const BlockRecord* block = program.GetBlock(i);
    Check(isStart(block->open) && tokenAt(block->open) == kTokOpenBrace);
    Check(isStart(block->close) && tokenAt(block->close) == kTokCloseBrace);
    // For function blocks alone, secondExtra is taken as the offset of the function's record.
    if (block->kind == kBlockFunction) Check(isStart(block->secondExtra) && tokenAt(block->secondExtra) == kTokFunction);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the flags and the extra value; the rest is split at 0xFF bytes into
  // up to four sources.
  if (size == 0) return 0;
  // A first byte of 7 gives flags 10 and extra 3. The flags reach just the first source, while
  // extra goes to all of them.
  const std::int32_t flags = (data[0] & 1) != 0 ? 10 : 2;
  const std::int32_t extra = data[0] >> 1;
  CTokenInfos program;
  std::size_t start = 1;
  int sources = 0;
  // Running up to i == size closes the last source, which has no 0xFF after it. An input of one
  // byte thus still adds one empty source, and bytes after the fourth source are dropped.
  for (std::size_t i = 1; i <= size && sources < 4; ++i) {
    // The size test comes first because data[size] is outside the input.
    if (i == size || data[i] == 0xFF) {
      const char name[] = "Main://Scripts/Fuzz.src";
      program.AddSourceText(reinterpret_cast<const char*>(data + start), static_cast<std::int32_t>(i - start),
                            sources == 0 ? flags : 2, name, extra);
      ++sources;
      start = i + 1;
    }
  }
  if (Registry().CompileSources(program)) {
    CheckProgram(program);
  } else {
    // A failed compile must leave both a message and a code other than zero; the two calls below
    // then run the error formatting with fixed buffers.
    Check(program.GetLastError() != nullptr && program.GetErrorCode() != 0);
    char text[256];
    char title[150];
    program.GetErrorText(text, sizeof text);
    program.GetErrorTitle(title, sizeof title);
  }
  return 0;
}
