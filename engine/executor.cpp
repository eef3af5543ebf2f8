// The statement executor: the two handler tables that give every token record its meaning, and
// ExecuteBlock, which runs statements one after another and between them runs queued events,
// the housekeeping pass and the stop checks.
#include <array>

#include "engine/execution_state.h"
#include "engine/interpreter.h"
#include "engine/services/interpreter_thread_record.h"

namespace {

using Handler = CInterpretor::Handler;
using Table = std::array<Handler, HANDLER_TABLE_SIZE>;

// Handlers for a token that starts a statement, together with the operators, which the evaluator
// looks up by token. A token can mean different things in the two tables: kTokMinus is
// EvalSubtract here, between two operands, but EvalNegate in the operand table, in front of one.
constexpr Table MakeStatementTable() {
  Table t{};
  // Filling every slot first leaves no null member pointer, so ExecuteBlock can call through the
  // table without a check; a token with no entry below raises a syntax error.
  for (auto& entry : t) entry = &CInterpretor::ExecSyntaxError;
  t[kTokEnd] = &CInterpretor::ExecEnd;
  t[kClassMath] = &CInterpretor::EvalMath;
  t[kClassDisk] = &CInterpretor::EvalDisk;
  t[kClassKeyboard] = &CInterpretor::EvalKeyboard;
  t[kClassSystem] = &CInterpretor::EvalSystem;
  t[kClassProgram] = &CInterpretor::EvalProgram;
  t[kClassDisplay] = &CInterpretor::EvalDisplay;
  t[kClassEditor] = &CInterpretor::EvalEditor;
  t[kTokNameCall] = &CInterpretor::EvalCall;
  // A statement that starts with a name, an indexed name or kTokThis goes through the full
  // evaluator; the operand table sends the same tokens to handlers for the single value.
  t[kTokName] = &CInterpretor::EvaluateStatement;
  t[kTokNameIndex] = &CInterpretor::EvaluateStatement;
  t[kTokMemberCall] = &CInterpretor::ExecMisplacedMemberCall;
  t[kTokVar] = &CInterpretor::ExecVar;
  t[kTokFor] = &CInterpretor::ExecFor;
  t[kTokReturn] = &CInterpretor::ExecReturn;
  t[kTokBreak] = &CInterpretor::ExecBreak;
  t[kTokContinue] = &CInterpretor::ExecContinue;
  t[kTokDelete] = &CInterpretor::ExecDelete;
  t[kTokFunction] = &CInterpretor::ExecFunction;
  t[kTokThis] = &CInterpretor::EvaluateStatement;
  t[kTokIf] = &CInterpretor::ExecIf;
  t[kTokElse] = &CInterpretor::ExecElse;
  t[kTokWhile] = &CInterpretor::ExecWhile;
  t[kTokIn] = &CInterpretor::ExecIn;
  t[kTokCurWindow] = &CInterpretor::EvalCurWindow;
  t[kTokSwitch] = &CInterpretor::ExecSwitch;
  t[kTokCase] = &CInterpretor::ExecCase;
  // Reaching this label in the flow of statements does nothing but step over it, so execution runs
  // on into the statements behind it.
  t[kTokDefault] = &CInterpretor::ExecEmpty;
  t[kTokSourceStart] = &CInterpretor::ExecSourceMarker;
  t[kTokSourceEnd] = &CInterpretor::ExecEnd;
  t[kTokString] = &CInterpretor::EvalStringLiteral;
  t[kTokOpenBrace] = &CInterpretor::ExecBlockBegin;
  t[kTokCloseBrace] = &CInterpretor::ExecBlockEnd;
  t[kTokSemicolon] = &CInterpretor::ExecEmpty;
  // Operators: the evaluator applies them through this table.
  t[kTokAssign] = &CInterpretor::EvalAssign;
  t[kTokAddAssign] = &CInterpretor::EvalAddAssign;
  t[kTokSubtractAssign] = &CInterpretor::EvalSubtractAssign;
  t[kTokMultiplyAssign] = &CInterpretor::EvalMultiplyAssign;
  t[kTokDivideAssign] = &CInterpretor::EvalDivideAssign;
  t[kTokAndAssign] = &CInterpretor::EvalAndAssign;
  t[kTokOrAssign] = &CInterpretor::EvalOrAssign;
  t[kTokXorAssign] = &CInterpretor::EvalXorAssign;
  t[kTokModuloAssign] = &CInterpretor::EvalModuloAssign;
  t[kTokShiftLeftAssign] = &CInterpretor::EvalShiftLeftAssign;
  t[kTokShiftRightAssign] = &CInterpretor::EvalShiftRightAssign;
  t[kTokQuestion] = &CInterpretor::EvalConditional;
  t[kTokLogicalAnd] = &CInterpretor::EvalLogicalAnd;
  t[kTokLogicalOr] = &CInterpretor::EvalLogicalOr;
  t[kTokGreaterEqual] = &CInterpretor::EvalGreaterOrEqual;
  t[kTokLessEqual] = &CInterpretor::EvalLessOrEqual;
  t[kTokEqual] = &CInterpretor::EvalEqual;
  t[kTokLess] = &CInterpretor::EvalLess;
  t[kTokGreater] = &CInterpretor::EvalGreater;
  t[kTokNotEqual] = &CInterpretor::EvalNotEqual;
  t[kTokNot] = &CInterpretor::EvalNotOperator;
  t[kTokComplement] = &CInterpretor::EvalComplementOperator;
  // The postfix forms, found after an operand; the prefix forms of the same two tokens are in the
  // operand table.
  t[kTokIncrement] = &CInterpretor::EvalPostIncrement;
  t[kTokDecrement] = &CInterpretor::EvalPostDecrement;
  t[kTokPlus] = &CInterpretor::EvalAdd;
  t[kTokMinus] = &CInterpretor::EvalSubtract;
  t[kTokDivide] = &CInterpretor::EvalDivide;
  t[kTokMultiply] = &CInterpretor::EvalMultiply;
  t[kTokBitAnd] = &CInterpretor::EvalBitAnd;
  t[kTokBitOr] = &CInterpretor::EvalBitOr;
  t[kTokBitXor] = &CInterpretor::EvalBitXor;
  t[kTokModulo] = &CInterpretor::EvalModulo;
  t[kTokShiftLeft] = &CInterpretor::EvalShiftLeft;
  t[kTokShiftRight] = &CInterpretor::EvalShiftRight;
  return t;
}

// Handlers for a token found where a value is expected. Statement keywords such as kTokIf or
// kTokReturn have no entry, so inside an expression they raise a syntax error.
constexpr Table MakeOperandTable() {
  Table t{};
  for (auto& entry : t) entry = &CInterpretor::ExecSyntaxError;
  // This general entry has to come before the classes named below: their own handlers replace it,
  // and in the other order the loop would overwrite those whose ids lie in its range.
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) t[id] = &CInterpretor::CallStaticMember;
  t[kClassMath] = &CInterpretor::EvalMath;
  t[kClassDisk] = &CInterpretor::EvalDisk;
  t[kClassKeyboard] = &CInterpretor::EvalKeyboard;
  t[kClassSystem] = &CInterpretor::EvalSystem;
  t[kClassProgram] = &CInterpretor::EvalProgram;
  t[kClassDisplay] = &CInterpretor::EvalDisplay;
  t[kClassEditor] = &CInterpretor::EvalEditor;
  t[kTokNameCall] = &CInterpretor::EvalCall;
  t[kTokName] = &CInterpretor::EvalVariable;
  t[kTokNameIndex] = &CInterpretor::EvalArrayElement;
  t[kTokVar] = &CInterpretor::ExecVar;
  t[kTokNew] = &CInterpretor::EvalNew;
  t[kTokThis] = &CInterpretor::EvalThis;
  t[kTokCurWindow] = &CInterpretor::EvalCurWindow;
  t[kTokInteger] = &CInterpretor::EvalIntegerLiteral;
  t[kTokHexInteger] = &CInterpretor::EvalIntegerLiteral;
  t[89] = &CInterpretor::EvalIntegerLiteral;
  t[kTokString] = &CInterpretor::EvalStringLiteral;
  t[kTokReal] = &CInterpretor::EvalFloatLiteral;
  t[92] = &CInterpretor::EvalFalse;
  t[kTokFalse] = &CInterpretor::EvalFalse;
  t[kTokOff] = &CInterpretor::EvalFalse;
  t[kTokTrue] = &CInterpretor::EvalTrue;
  t[kTokOn] = &CInterpretor::EvalTrue;
  t[97] = &CInterpretor::EvalEmptyValue;
  t[kTokOpenParen] = &CInterpretor::EvalParenthesis;
  // A closing or separating token in the place of a value goes to EvalNothing instead of the
  // syntax error.
  t[kTokCloseParen] = &CInterpretor::EvalNothing;
  t[kTokComma] = &CInterpretor::EvalNothing;
  t[kTokSemicolon] = &CInterpretor::EvalNothing;
  t[kTokNot] = &CInterpretor::EvalNot;
  t[kTokComplement] = &CInterpretor::EvalComplement;
  t[kTokIncrement] = &CInterpretor::EvalPrefixIncrement;
  t[kTokDecrement] = &CInterpretor::EvalPrefixDecrement;
  t[kTokPlus] = &CInterpretor::EvalUnaryPlus;
  t[kTokMinus] = &CInterpretor::EvalNegate;
  return t;
}

// Both tables are computed at compile time, so they are ready before any static initialiser runs
// and are never written afterwards.
constexpr Table kStatementTable = MakeStatementTable();
constexpr Table kOperandTable = MakeOperandTable();

}  // namespace

const CInterpretor::Handler* CInterpretor::StatementTable() { return kStatementTable.data(); }
const CInterpretor::Handler* CInterpretor::OperandTable() { return kOperandTable.data(); }

// Runs statements from first on. The only normal return is through m_leaveBlock; every other end,
// including a stop request, goes through RaiseError.
void CInterpretor::ExecuteBlock(const std::uint8_t* first, CValue* returnCell) {
  // The previous leave flag and return cell come back however the block ends, so calls nest.
  BlockRunScope scope(*this, returnCell);
  const std::int32_t level = m_executeDepth;
  // Handlers read their record through this member and move it on, which is how the loop reaches
  // the next statement.
  m_readCursor = const_cast<std::uint8_t*>(first);
  const Handler* statements = kStatementTable.data();
  std::atomic<std::int32_t>* stopRequest = m_threadRecord != nullptr ? &m_threadRecord->stopRequest : nullptr;
  // The stop code is tested at the bottom, so one statement runs even when it is already
  // non-negative on entry.
  do {
    // Steps over one semicolon that the previous statement left under the cursor. A second one in
    // a row is dispatched to ExecEmpty and counts as a statement of its own.
    if (token_record::Token(m_readCursor) == kTokSemicolon) StepRecord();
    (this->*statements[TokenAt(m_readCursor)])();
    // Texts converted for this statement go now, also while events are disabled; blocks of an
    // outer statement (one that is waiting in a call) stay.
    if (m_statementBlockCount != 0) FreeStatementBlocksFrom(level);
    // Tested before the events and the stop checks, so nothing runs between the statement that
    // leaves the block and the caller.
    if (m_leaveBlock) return;
    // At most one event runs after each statement, and none while a handler is active, so this
    // loop does not start one handler inside another.
    if (m_oldestEvent != 0 && m_eventsEnabled && m_handlerNesting == 0) RunPendingEvent();
    // The countdown rests at -1. From 2 it goes 1, 0, -1, and the pass is due after the third
    // statement; while events are disabled it stays due and runs after the first statement that
    // finds them enabled.
    if (m_housekeepingCountdown >= 0) --m_housekeepingCountdown;
    if (m_housekeepingCountdown < 0 && m_eventsEnabled) HousekeepingPass();
    // Relaxed order is enough because only the flag itself is read here, not other data published
    // with it. A request ends the run with stop code 0.
    if (stopRequest != nullptr && stopRequest->load(std::memory_order_relaxed) != 0) {
      m_stopCode = 0;
      break;
    }
  } while (m_stopCode < 0);
  // Reached only with a stop code of 0 or more, since a negative one keeps the loop going.
  RaiseError(m_stopCode);
}

void CInterpretor::ExecEnd() { RaiseError(ExecError::END_OF_RUN); }

void CInterpretor::ExecEmpty() { StepRecord(); }

// The module number must be read before StepRecord, which moves the cursor off the marker.
void CInterpretor::ExecSourceMarker() {
  m_currentModule = token_record::Operand(m_readCursor, 0);
  StepRecord();
}

// Operand 1 selects the block record of the body. With close at 120, execution goes on at the
// record after the one at m_code + 120.
void CInterpretor::ExecFunction() {
  // A definition met in the flow of statements is skipped whole.
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  // RaiseError must not come back here, because block is dereferenced next.
  if (block == nullptr) RaiseError(ExecError::SYNTAX);
  m_readCursor = token_record::Next(m_code + block->close);
}

void CInterpretor::ExecSyntaxError() { RaiseError(ExecError::SYNTAX); }

void CInterpretor::ExecMisplacedMemberCall() { RaiseError(ExecError::NEEDS_ASSIGNMENT); }

void CInterpretor::ExecIn() { StepRecord(); }

void CInterpretor::EvaluateStatement() { Evaluate(); }
