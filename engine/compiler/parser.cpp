// The parser: the flat stream of all sources into the executable stream. It checks the syntax,
// drops the punctuation the executor does not need, makes a block record for every block and
// patches the jump offsets, so that the executor walks the result without a tree. Records are
// copied unchanged (positions included) unless a rule below writes a new one.
#include <exception>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/script_errors.h"

using namespace token_record;

// Counts one level of parser recursion for as long as it lives.
struct ParseNesting {
  explicit ParseNesting(CClassRegistry& registry) : m_registry(registry) {
    // Thrown before the increment: a constructor that throws gets no destructor call, so the count
    // stays balanced.
    if (m_registry.m_nesting >= kMaxParseNesting) m_registry.ThrowError(ScriptError::NO_MEMORY, 0);
    ++m_registry.m_nesting;
  }
  ~ParseNesting() { --m_registry.m_nesting; }
  ParseNesting(const ParseNesting&) = delete;
  ParseNesting& operator=(const ParseNesting&) = delete;
  CClassRegistry& m_registry;
};

namespace {

// Works on ranges of token numbers, so renumbering tokens or adding one inside a range changes
// what counts as an operator.
bool IsBinaryOperator(std::uint16_t t) {
  // "!" and "~" are taken here too.
  return (t >= kTokAssign && t <= kTokShiftRightAssign) || (t >= kTokLogicalAnd && t <= kTokComplement) ||
         (t >= kTokPlus && t <= kTokShiftRight);
}

}  // namespace

// Builds code and blocks apart from the current ones and swaps them in only after the end token is
// reached. A syntax error therefore drops the work of this parse but leaves the earlier code,
// block table and pool in place.
int CClassRegistry::Parse() {
  m_phase = kPhaseParsing;
  // The tokenizer's output becomes the input; a new output buffer starts.
  m_flatStream = m_bufferStart;
  m_flatCapacity = m_bufferCapacity;
  // Cleared before FreeOutput, because m_flatStream now owns this buffer.
  m_bufferStart = nullptr;
  FreeOutput();
  m_readCursor = m_flatStream;
  m_parseBlocks.FreeItems();
  m_nesting = 0;
  // CurrentToken reads straight through the cursor, so a null stream has to be refused before the
  // loop.
  if (m_flatStream == nullptr) {
    SetLastError(CIError(ScriptError::OPERATION_FAILED, 0, nullptr, 0, 0));
    return 0;
  }
  try {
    while (CurrentToken() != kTokEnd) ParseStatement();
    // The loop stops at the end token without copying it, so the executable stream gets one of its
    // own.
    EmitPlain(kTokEnd);
    FreeCode();
    m_code = m_bufferStart;
    m_codeCapacity = m_bufferCapacity;
    // Taken while the output buffer is still attached, before its pointer is cleared and
    // FreeOutput runs.
    m_codeLength = GetOutputOffset();
    m_bufferStart = nullptr;
    FreeOutput();
    FreeFlatStream();
    m_blockTable.MoveFrom(m_parseBlocks);
    // The cursor still pointed into the flat stream that has just been freed.
    m_readCursor = m_code;
    return 1;
  } catch (const CIError& error) {
    SetLastError(error);
    FreeOutput();
    FreeFlatStream();
    m_parseBlocks.FreeItems();
    return 0;
  } catch (const std::exception&) {
    // An exception other than a CIError also discards the code, the pool and the block table, so
    // no earlier program survives it.
    FreeOutput();
    FreeFlatStream();
    FreeCode();
    FreePool();
    m_parseBlocks.FreeItems();
    m_blockTable.FreeItems();
    SetLastError(CIError(ScriptError::OPERATION_FAILED, 0, nullptr, 0, 0));
    return 0;
  }
}

// Helpers --------------------------------------------------------------------------------------

std::int32_t CClassRegistry::CopyCurrent() {
  // Callers keep this offset and not a pointer, since the output buffer can move when it grows;
  // PatchOperand turns the offset back into an address at the time of writing.
  std::int32_t offset = CopyRecord(m_readCursor);
  StepRecord();
  return offset;
}

void CClassRegistry::Expect(std::uint16_t token, std::int32_t code) {
  if (CurrentToken() != token) ThrowError(code, 0);
}

void CClassRegistry::CopyExpected(std::uint16_t token, std::int32_t code) {
  Expect(token, code);
  CopyCurrent();
}

void CClassRegistry::AppendPositionOf(const std::uint8_t* record) {
  // Has to follow the EmitRecord it belongs to directly, since the position goes at the end of the
  // output. The record passed in is one of the flat stream.
  if (HasPosition(record)) AppendPosition(Position(record));
}

void CClassRegistry::PatchOperand(std::int32_t offset, int index, std::int32_t value) {
  // As used here, operand 0 of a record holds an offset to jump to or a partner's offset, and
  // operand 1 of While and For holds the block index.
  SetOperand(GetOutputAt(offset), index, value);
}

std::int32_t CClassRegistry::NewBlock(std::int32_t kind) {
  std::int32_t index = m_parseBlocks.Add(kind);
  if (index < 0) ThrowError(ScriptError::NO_MEMORY, 0);
  return index;
}

// Statements -----------------------------------------------------------------------------------

void CClassRegistry::ParseStatement() {
  // Bodies of blocks, loops and conditions come back through here, so this is where nested
  // statements are counted against the limit.
  ParseNesting nesting(*this);
  const std::uint16_t token = CurrentToken();
  switch (token) {
    case kTokNameCall:
    case kTokName:
    case kTokNameIndex:
    case kTokThis:
    case kTokCurWindow:
    case kTokString:
      ParseExpressionStatement();
      return;
    case kTokVar:
    case kTokDelete: {
      CopyCurrent();
      std::int32_t depth = 0;
      // A comma ends the expression, so "Var a, b;" stops at the comma with the missing-semicolon
      // error.
      ParseExpression(depth, false);
      CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
      return;
    }
    case kTokReturn:
      CopyCurrent();
      if (CurrentToken() != kTokSemicolon) {
        std::int32_t depth = 0;
        ParseExpression(depth, false);
      }
      CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
      return;
    case kTokBreak:
    case kTokContinue:
    case kTokSourceStart:
    case kTokSourceEnd:
      // Keeps the ";" record behind a Break, unlike the Break that ParseSwitch handles directly in
      // its own body.
      CopyCurrent();
      CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
      return;
    case kTokSemicolon:
      Drop();  // the empty statement
      return;
    case kTokOpenBrace:
      ParseBlock();
      return;
    case kTokIf:
      ParseIf();
      return;
    case kTokWhile:
      ParseWhile();
      return;
    case kTokFor:
      ParseFor();
      return;
    case kTokSwitch:
      ParseSwitch();
      return;
    case kTokFunction:
      ParseFunction();
      return;
    default:
      // A class name starts a statement only as Class.Member.
      if (IsClassNameToken(token)) {
        std::uint16_t next = NextToken();
        if (next == kTokMemberCall || next == kTokMember) {
          ParseExpressionStatement();
          return;
        }
      }
      ThrowError(ScriptError::SYNTAX, 0);
  }
}

void CClassRegistry::ParseExpressionStatement() {
  std::int32_t depth = 0;
  ParseExpression(depth, false);
  CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
}

// Statements until "}" between a "{" record already written at openOffset and its "}".
void CClassRegistry::ParseBracedBody(std::int32_t blockIndex, std::int32_t openOffset) {
  while (CurrentToken() != kTokCloseBrace) {
    // Tested before ParseStatement, which would report the end token as a plain syntax error.
    if (CurrentToken() == kTokEnd) ThrowError(ScriptError::END_IN_BLOCK, 0);
    ParseStatement();
  }
  const std::uint8_t* close = m_readCursor;
  // The closing record can name its partner at once; the opening one was written with 0 and is
  // patched below, after which each brace holds the other's offset.
  std::int32_t closeOffset = EmitRecord(kTokCloseBrace, openOffset, blockIndex);
  AppendPositionOf(close);
  Drop();
  PatchOperand(openOffset, 0, closeOffset);
  // Looked up by index after the body is done, since nested blocks were added to the same table in
  // the meantime.
  BlockRecord* block = ParseBlockAt(blockIndex);
  block->open = openOffset;
  block->close = closeOffset;
}

void CClassRegistry::ParseBlock() {
  // The block is made before the brace is written because the brace record carries its index.
  std::int32_t index = NewBlock(kBlockPlain);
  std::int32_t openOffset = EmitRecord(kTokOpenBrace, 0, index);
  AppendPositionOf(m_readCursor);
  Drop();
  ParseBracedBody(index, openOffset);
}

void CClassRegistry::ParseLoopBody(std::int32_t blockIndex) {
  if (CurrentToken() == kTokOpenBrace) {
    Drop();
    // Written without a position even when the source has a brace, so "while (a) b;" and "while
    // (a) { b; }" open in the same way.
    std::int32_t openOffset = EmitRecord(kTokOpenBrace, 0, blockIndex);
    ParseBracedBody(blockIndex, openOffset);
    return;
  }
  // One statement, framed by braces of its own without positions.
  std::int32_t openOffset = EmitRecord(kTokOpenBrace, 0, blockIndex);
  ParseStatement();
  std::int32_t closeOffset = EmitRecord(kTokCloseBrace, openOffset, blockIndex);
  PatchOperand(openOffset, 0, closeOffset);
  BlockRecord* block = ParseBlockAt(blockIndex);
  block->open = openOffset;
  block->close = closeOffset;
}

void CClassRegistry::ParseIf() {
  std::int32_t ifOffset = CopyCurrent();
  Expect(kTokOpenParen, ScriptError::SYNTAX);
  Drop();
  // Stands for the "(" just dropped. The expression copies the matching ")" and brings this to 0,
  // so the condition is followed by a ")" record in the output.
  std::int32_t depth = 1;
  ParseExpression(depth, true);
  if (depth != 0) ThrowError(ScriptError::SYNTAX, 0);  // the ")" of the condition is missing
  ParseStatement();
  // A false condition goes to the first record behind the statement. In "if (a) x; else y;" that
  // is the Else record, whose own operand is then set to the offset behind y.
  PatchOperand(ifOffset, 0, GetOutputOffset());
  // A nested If runs this loop before it returns, so an Else belongs to the nearest If in front of
  // it.
  while (CurrentToken() == kTokElse) {
    std::int32_t elseOffset = CopyCurrent();
    ParseStatement();
    PatchOperand(elseOffset, 0, GetOutputOffset());
  }
}

void CClassRegistry::ParseWhile() {
  std::int32_t whileOffset = CopyCurrent();
  std::int32_t index = NewBlock(kBlockWhile);
  // The copied record comes from the tokenizer, which knows no block numbers, so the index is
  // filled in here.
  PatchOperand(whileOffset, 1, index);
  Expect(kTokOpenParen, ScriptError::SYNTAX);
  Drop();
  // Where the condition starts, recorded before any of it is written.
  ParseBlockAt(index)->firstExtra = GetOutputOffset();
  std::int32_t depth = 1;
  ParseExpression(depth, true);
  if (depth != 0) ThrowError(ScriptError::SYNTAX, 0);
  ParseLoopBody(index);
  // Taken after the body, so it is the offset just behind the closing brace.
  PatchOperand(whileOffset, 0, GetOutputOffset());
}

void CClassRegistry::ParseFor() {
  std::int32_t forOffset = CopyCurrent();
  std::int32_t index = NewBlock(kBlockFor);
  PatchOperand(forOffset, 1, index);
  Expect(kTokOpenParen, ScriptError::SYNTAX);
  Drop();
  // Initial expression.
  if (CurrentToken() != kTokSemicolon) {
    // The "(" of the For is not counted here, so a ")" in this part is left unread and fails the
    // semicolon check below.
    std::int32_t depth = 0;
    ParseExpression(depth, false);
  }
  CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
  // Condition.
  if (CurrentToken() == kTokSemicolon) {
    // 0 can mean "no condition" because the For record has already been written, so a real
    // condition has a larger offset.
    ParseBlockAt(index)->firstExtra = 0;
  } else {
    ParseBlockAt(index)->firstExtra = GetOutputOffset();
    std::int32_t depth = 0;
    // Lenient, so an unexpected token ends the condition and is reported as a missing semicolon
    // instead of a syntax error.
    ParseExpression(depth, true);
  }
  CopyExpected(kTokSemicolon, ScriptError::SEMICOLON_EXPECTED);
  // Step, which takes the closing ")" with it.
  if (CurrentToken() == kTokCloseParen) {
    // Again 0 means the part is absent. The ")" is dropped here, while after a real step it is
    // copied and ends the step.
    ParseBlockAt(index)->secondExtra = 0;
    Drop();
  } else {
    ParseBlockAt(index)->secondExtra = GetOutputOffset();
    std::int32_t depth = 1;
    ParseExpression(depth, false);
    if (depth != 0) ThrowError(ScriptError::SYNTAX, 0);
  }
  ParseLoopBody(index);
  PatchOperand(forOffset, 0, GetOutputOffset());
}

void CClassRegistry::ParseSwitch() {
  std::int32_t index = NewBlock(kBlockSwitch);
  Drop();
  // The record is written anew instead of copied, with its block index and with operand 0 left for
  // the offset of the first label.
  std::int32_t switchOffset = EmitRecord(kTokSwitch, 0, index);
  Expect(kTokOpenParen, ScriptError::SYNTAX);
  Drop();
  std::int32_t depth = 1;
  ParseExpression(depth, true);
  if (depth != 0) ThrowError(ScriptError::SYNTAX, 0);
  ParseBlockAt(index)->open = GetOutputOffset();
  Expect(kTokOpenBrace, ScriptError::SYNTAX);
  std::int32_t openOffset = CopyCurrent();

  // Labels form a chain: each label's first operand is the offset of the next one.
  std::int32_t chain = switchOffset;
  for (;;) {
    const std::uint16_t token = CurrentToken();
    if (token == kTokCloseBrace) break;
    if (token == kTokEnd) ThrowError(ScriptError::SYNTAX, 0);
    if (token == kTokCase) {
      std::int32_t caseOffset = GetOutputOffset();
      PatchOperand(chain, 0, caseOffset);
      chain = caseOffset;
      CopyCurrent();
      std::int32_t caseDepth = 0;
      ParseExpression(caseDepth, false);
      Expect(kTokColon, ScriptError::SYNTAX);
      Drop();
      // The ":" becomes a ";" record, which ends the label's expression in the output. A ":"
      // belonging to a "?" was already taken inside ParseExpression.
      EmitPlain(kTokSemicolon);
    } else if (token == kTokDefault) {
      std::int32_t defaultOffset = GetOutputOffset();
      PatchOperand(chain, 0, defaultOffset);
      chain = defaultOffset;
      CopyCurrent();
      Expect(kTokColon, ScriptError::SYNTAX);
      Drop();
      // Offset of the first record behind the Default label, so its statements can be reached
      // without following the chain.
      ParseBlockAt(index)->secondExtra = GetOutputOffset();
    } else if (token == kTokBreak) {
      CopyCurrent();
      Expect(kTokSemicolon, ScriptError::SYNTAX);
      Drop();
      const std::uint16_t next = CurrentToken();
      // A Break directly in the Switch body must be the last statement of its label. One inside a
      // nested block or If goes through ParseStatement and is free of this rule.
      if (next != kTokCase && next != kTokDefault && next != kTokCloseBrace) ThrowError(ScriptError::SYNTAX, 0);
    } else {
      ParseStatement();
    }
  }
  const std::uint8_t* close = m_readCursor;
  std::int32_t closeOffset = EmitRecord(kTokCloseBrace, openOffset, index);
  AppendPositionOf(close);
  Drop();
  PatchOperand(openOffset, 0, closeOffset);
  ParseBlockAt(index)->close = closeOffset;
}

void CClassRegistry::ParseFunction() {
  const std::uint8_t* header = m_readCursor;
  std::int32_t index = NewBlock(kBlockFunction);
  BlockRecord* block = ParseBlockAt(index);
  block->module = FunctionExtra(header);
  block->firstExtra = FunctionNameId(header);
  // The offset of the Function record itself, so it must be read before EmitRecord. The name id
  // and the extra value move from the header into the block, and the new record carries only the
  // block index.
  block->secondExtra = GetOutputOffset();
  EmitRecord(kTokFunction, 0, index);
  AppendPositionOf(header);
  Drop();
  // The parentheses are optional: a name followed directly by "{" is accepted too.
  if (CurrentToken() == kTokOpenParen) ParseParameterList();
  Expect(kTokOpenBrace, ScriptError::FUNCTION_WITHOUT_BRACE);
  Drop();
  std::int32_t openOffset = EmitRecord(kTokOpenBrace, 0, index);
  ParseBracedBody(index, openOffset);
}

void CClassRegistry::ParseParameterList() {
  if (NextToken() == kTokCloseParen) {  // "()" is dropped whole
    Drop();
    Drop();
    return;
  }
  CopyCurrent();
  for (std::int32_t count = 0;; ++count) {
    // Tested before parsing, so 15 parameters pass and the 16th raises the error.
    if (count == kMaxArguments) ThrowError(ScriptError::TOO_MANY_ARGUMENTS, 0);
    std::int32_t depth = 1;
    // Parameters go through the full expression parser, so one may carry an assignment such as "a
    // = 1".
    ParseExpression(depth, false);
    if (depth == 0) return;  // the ")" came with the last parameter
    CopyExpected(kTokComma, ScriptError::SYNTAX);
  }
}

// Expressions ----------------------------------------------------------------------------------

void CClassRegistry::ParseExpression(std::int32_t& depth, bool lenient) {
  // Copies operands and operators in source order, without regard to precedence. On entry depth is
  // the number of open "(" this expression may close; a caller that passed 1 reads 0 afterwards as
  // "the closing parenthesis was consumed". With lenient set, a token that fits nowhere ends the
  // expression; otherwise it is a syntax error.
  ParseNesting nesting(*this);
  ParseOperand(false, lenient);
  for (;;) {
    const std::uint16_t token = CurrentToken();
    switch (token) {
      case kTokComma:
      case kTokSemicolon:
      case kTokColon:
      case kTokCloseBracket:
      case kTokEnd:
        return;
      case kTokCloseParen:
        // A ")" that closes nothing ends the expression and is left for the statement to reject.
        if (depth <= 0) return;
        CopyCurrent();
        if (--depth > 0) continue;
        // A member of a parenthesised result or of a call's result.
        if (CurrentToken() == kTokMemberCall || CurrentToken() == kTokMember) {
          ParseOperand(false, lenient);
          continue;
        }
        return;
      case kTokQuestion:
        CopyCurrent();
        // The middle part is a whole expression that stops at ":". The last part is read as one
        // operand and the loop carries on, so "a ? b : c + d" takes "+ d" here.
        ParseExpression(depth, lenient);
        CopyExpected(kTokColon, ScriptError::SYNTAX);
        ParseOperand(false, lenient);
        continue;
      case kTokIncrement:
      case kTokDecrement:
        CopyCurrent();
        continue;
      default:
        if (IsBinaryOperator(token)) {
          CopyCurrent();
          // Whatever follows an operator is read as an operand, which is how "a * -b" gets its
          // sign accepted.
          ParseOperand(false, lenient);
          continue;
        }
        if (lenient) return;
        ThrowError(ScriptError::SYNTAX, 0);
    }
  }
}

void CClassRegistry::ParseOperand(bool newTarget, bool lenient) {
  std::uint16_t token = CurrentToken();
  if (token == kTokComma) return;  // an empty argument: nothing is written
  if (token == kTokIncrement || token == kTokDecrement) {
    CopyCurrent();  // taken as a complete operand of its own
    return;
  }
  if (token == kTokNot || token == kTokComplement || token == kTokPlus || token == kTokMinus) {
    // One prefix is taken; a second one, as in "!!a", falls through to the syntax error at the
    // end.
    CopyCurrent();
    token = CurrentToken();
  }

  switch (token) {
    case kTokInteger:
    case kTokHexInteger:
    case kTokReal:
    case kTokTrue:
    case kTokFalse:
    case kTokOn:
    case kTokOff:
    case kTokSourceStart:
    case kTokSourceEnd:
      CopyCurrent();
      return;
    case kTokString:
      CopyCurrent();
      if (CurrentToken() == kTokMemberCall) {
        CopyCurrent();
        ParseArgumentList();
      } else if (CurrentToken() == kTokMember) {
        ThrowError(ScriptError::SYNTAX, 0);  // a String member without "()" would be dropped unseen
      }
      return;
    case kTokNameCall:
    case kTokMemberCall:
      CopyCurrent();
      // The name token already includes its "(", so the argument list starts at the next record. A
      // member behind the call's ")" is picked up in ParseExpression, not here.
      ParseArgumentList();
      return;
    case kTokName:
    case kTokMember:
    case kTokThis:
      CopyCurrent();
      ParseMemberChain();
      return;
    case kTokNameIndex:
    case kTokMemberIndex:
      CopyCurrent();
      ParseIndexList();
      ParseMemberChain();
      return;
    case kTokCurWindow:
      CopyCurrent();
      // Takes at most one member and does not enter ParseMemberChain, so a further ".x" is left
      // for the caller.
      if (CurrentToken() == kTokMemberCall) {
        CopyCurrent();
        ParseArgumentList();
      } else if (CurrentToken() == kTokMember) {
        CopyCurrent();
      }
      return;
    case kTokNew: {
      CopyCurrent();
      const std::uint16_t target = CurrentToken();
      // Checked here so that a wrong target gives the error for New and not the general syntax
      // error.
      if (!IsClassNameToken(target) && target != kTokNameCall) ThrowError(ScriptError::BAD_NEW, 0);
      ParseOperand(true, lenient);
      return;
    }
    case kTokOpenParen: {
      CopyCurrent();
      // A count of its own keeps the inner expression from closing the caller's parentheses: in
      // "(a + b) * c" it returns behind the ")" and the caller's loop goes on with "*".
      std::int32_t depth = 1;
      ParseExpression(depth, lenient);
      if (depth != 0) ThrowError(ScriptError::SYNTAX, 0);
      return;
    }
    default:
      if (IsClassNameToken(token)) {
        CopyCurrent();
        if (newTarget) {
          // Behind a class name the "(" is a separate token. Dropping it puts the argument list in
          // the same state as after a name token that includes its bracket.
          Expect(kTokOpenParen, ScriptError::SYNTAX);
          Drop();
          ParseArgumentList();
          return;
        }
        if (CurrentToken() == kTokMember) {
          CopyCurrent();
          return;
        }
        if (CurrentToken() == kTokMemberCall) {
          CopyCurrent();
          ParseArgumentList();
          return;
        }
      }
      // Also reached by a class name with no member behind it, which is not a value by itself.
      ThrowError(ScriptError::SYNTAX, 0);
  }
}

// Members after a name, a member or This: a.b.c, a.b[1].c, a.b(...).
void CClassRegistry::ParseMemberChain() {
  for (;;) {
    const std::uint16_t token = CurrentToken();
    if (token == kTokMember) {
      CopyCurrent();
    } else if (token == kTokMemberIndex) {
      CopyCurrent();
      ParseIndexList();
    } else if (token == kTokMemberCall) {
      CopyCurrent();
      ParseArgumentList();
      // A call ends the chain. If its arguments were parsed by ParseExpression, that has already
      // taken a member standing behind the ")".
      return;
    } else {
      return;
    }
  }
}

// After "name[": up to 10 indices separated by ",", then "]".
void CClassRegistry::ParseIndexList() {
  for (std::int32_t count = 0;; ++count) {
    if (count == kMaxIndices) ThrowError(ScriptError::TOO_MANY_ARGUMENTS, 0);
    // With depth 0 a stray ")" is not consumed and ends in the syntax error below.
    std::int32_t depth = 0;
    ParseExpression(depth, false);
    const std::uint16_t token = CurrentToken();
    if (token == kTokComma) {
      CopyCurrent();
      continue;
    }
    if (token == kTokCloseBracket) {
      CopyCurrent();
      return;
    }
    ThrowError(ScriptError::SYNTAX, 0);
  }
}

// After "name(": arguments separated by ",", then ")". An argument may be empty and a comma may
// end the list; "()" admits no member right behind it.
void CClassRegistry::ParseArgumentList() {
  if (CurrentToken() == kTokCloseParen) {
    CopyCurrent();
    return;
  }
  for (std::int32_t count = 0;; ++count) {
    // Tested before the limit, so 15 arguments with a trailing comma still pass. At count 0 the
    // same token was already handled above.
    if (count > 0 && CurrentToken() == kTokCloseParen) {
      CopyCurrent();  // a trailing comma
      return;
    }
    if (count == kMaxArguments) ThrowError(ScriptError::TOO_MANY_ARGUMENTS, 0);
    // Each argument starts again at 1 for the call's own "(". In "f(1, 2)" the first stops at the
    // comma with 1 left, and the second copies the ")" and brings it to 0.
    std::int32_t depth = 1;
    ParseExpression(depth, false);
    if (depth == 0) return;
    CopyExpected(kTokComma, ScriptError::SYNTAX);
  }
}
