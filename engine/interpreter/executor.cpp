// The statement executor: the two handler tables that give every token record its meaning, and
// ExecuteBlock, which runs statements one after another and between them runs queued events,
// the housekeeping pass and the stop checks.
#include <array>
#include <new>

#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"

namespace {

using Handler = CInterpretor::Handler;
using Table = std::array<Handler, HANDLER_TABLE_SIZE>;

// A table entry: the member operation of the token, called directly.
template <void (CInterpretor::*Operation)()>
void Call(CInterpretor& interpreter) {
  (interpreter.*Operation)();
}

// The classes whose members are read as bare names, and calls of script functions: a statement and
// an operand start them alike.
constexpr void SetSingletonsAndCalls(Table& t) {
  t[kClassMath] = &Call<&CInterpretor::EvalMath>;
  t[kClassDisk] = &Call<&CInterpretor::EvalDisk>;
  t[kClassKeyboard] = &Call<&CInterpretor::EvalKeyboard>;
  t[kClassSystem] = &Call<&CInterpretor::EvalSystem>;
  t[kClassProgram] = &Call<&CInterpretor::EvalProgram>;
  t[kClassDisplay] = &Call<&CInterpretor::EvalDisplay>;
  t[kClassEditor] = &Call<&CInterpretor::EvalEditor>;
  t[kTokNameCall] = &Call<&CInterpretor::EvalCall>;
}

// Builds the table indexed by a token at the start of a statement or, for an operator, by one that
// follows an operand. The table is filled with ExecSyntaxError before the real entries go in, so a
// token without a meaning here raises an error and no slot is left null.
constexpr Table MakeStatementTable() {
  Table t{};
  for (auto& entry : t) entry = &Call<&CInterpretor::ExecSyntaxError>;
  t[kTokEnd] = &Call<&CInterpretor::ExecEnd>;
  SetSingletonsAndCalls(t);
  // The three tokens that share EvaluateStatement are told apart there by reading the token again,
  // as each has its own short way.
  t[kTokName] = &Call<&CInterpretor::EvaluateStatement>;
  t[kTokNameIndex] = &Call<&CInterpretor::EvaluateStatement>;
  t[kTokMemberCall] = &Call<&CInterpretor::ExecMisplacedMemberCall>;
  t[kTokVar] = &Call<&CInterpretor::ExecVar>;
  t[kTokFor] = &Call<&CInterpretor::ExecFor>;
  t[kTokReturn] = &Call<&CInterpretor::ExecReturn>;
  t[kTokBreak] = &Call<&CInterpretor::ExecBreak>;
  t[kTokContinue] = &Call<&CInterpretor::ExecContinue>;
  t[kTokDelete] = &Call<&CInterpretor::ExecDelete>;
  t[kTokFunction] = &Call<&CInterpretor::ExecFunction>;
  t[kTokThis] = &Call<&CInterpretor::EvaluateStatement>;
  t[kTokIf] = &Call<&CInterpretor::ExecIf>;
  t[kTokElse] = &Call<&CInterpretor::ExecElse>;
  t[kTokWhile] = &Call<&CInterpretor::ExecWhile>;
  t[kTokIn] = &Call<&CInterpretor::ExecIn>;
  t[kTokCurWindow] = &Call<&CInterpretor::EvalCurWindow>;
  t[kTokSwitch] = &Call<&CInterpretor::ExecSwitch>;
  t[kTokCase] = &Call<&CInterpretor::ExecCase>;
  t[kTokDefault] = &Call<&CInterpretor::ExecEmpty>;
  t[kTokSourceStart] = &Call<&CInterpretor::ExecSourceMarker>;
  // The end of a source ends the run exactly as the end record does: both raise END_OF_RUN.
  t[kTokSourceEnd] = &Call<&CInterpretor::ExecEnd>;
  t[kTokString] = &Call<&CInterpretor::EvalStringLiteral>;
  t[kTokOpenBrace] = &Call<&CInterpretor::ExecBlockBegin>;
  t[kTokCloseBrace] = &Call<&CInterpretor::ExecBlockEnd>;
  t[kTokSemicolon] = &Call<&CInterpretor::ExecEmpty>;
  // Operators: the evaluator applies them through this table.
  t[kTokAssign] = &Call<&CInterpretor::EvalAssign>;
  t[kTokAddAssign] = &Call<&CInterpretor::EvalAddAssign>;
  t[kTokSubtractAssign] = &Call<&CInterpretor::EvalSubtractAssign>;
  t[kTokMultiplyAssign] = &Call<&CInterpretor::EvalMultiplyAssign>;
  t[kTokDivideAssign] = &Call<&CInterpretor::EvalDivideAssign>;
  t[kTokAndAssign] = &Call<&CInterpretor::EvalAndAssign>;
  t[kTokOrAssign] = &Call<&CInterpretor::EvalOrAssign>;
  t[kTokXorAssign] = &Call<&CInterpretor::EvalXorAssign>;
  t[kTokModuloAssign] = &Call<&CInterpretor::EvalModuloAssign>;
  t[kTokShiftLeftAssign] = &Call<&CInterpretor::EvalShiftLeftAssign>;
  t[kTokShiftRightAssign] = &Call<&CInterpretor::EvalShiftRightAssign>;
  t[kTokQuestion] = &Call<&CInterpretor::EvalConditional>;
  t[kTokLogicalAnd] = &Call<&CInterpretor::EvalLogicalAnd>;
  t[kTokLogicalOr] = &Call<&CInterpretor::EvalLogicalOr>;
  t[kTokGreaterEqual] = &Call<&CInterpretor::EvalGreaterOrEqual>;
  t[kTokLessEqual] = &Call<&CInterpretor::EvalLessOrEqual>;
  t[kTokEqual] = &Call<&CInterpretor::EvalEqual>;
  t[kTokLess] = &Call<&CInterpretor::EvalLess>;
  t[kTokGreater] = &Call<&CInterpretor::EvalGreater>;
  t[kTokNotEqual] = &Call<&CInterpretor::EvalNotEqual>;
  t[kTokNot] = &Call<&CInterpretor::EvalNotOperator>;
  t[kTokComplement] = &Call<&CInterpretor::EvalComplementOperator>;
  // In this table ++ and -- come after their operand, so they are the postfix forms; the operand
  // table gives the same tokens the prefix forms.
  t[kTokIncrement] = &Call<&CInterpretor::EvalPostIncrement>;
  t[kTokDecrement] = &Call<&CInterpretor::EvalPostDecrement>;
  t[kTokPlus] = &Call<&CInterpretor::EvalAdd>;
  // Here the minus has a left operand. In a - -b the first minus is taken from this table and the
  // second, standing where an operand is due, from the operand table as EvalNegate.
  t[kTokMinus] = &Call<&CInterpretor::EvalSubtract>;
  t[kTokDivide] = &Call<&CInterpretor::EvalDivide>;
  t[kTokMultiply] = &Call<&CInterpretor::EvalMultiply>;
  t[kTokBitAnd] = &Call<&CInterpretor::EvalBitAnd>;
  t[kTokBitOr] = &Call<&CInterpretor::EvalBitOr>;
  t[kTokBitXor] = &Call<&CInterpretor::EvalBitXor>;
  t[kTokModulo] = &Call<&CInterpretor::EvalModulo>;
  t[kTokShiftLeft] = &Call<&CInterpretor::EvalShiftLeft>;
  t[kTokShiftRight] = &Call<&CInterpretor::EvalShiftRight>;
  return t;
}

// Builds the table for a token standing where an operand is due. It is filled with the syntax
// error first, as the statement table is, and the order of the later writes matters because they
// may overlap.
constexpr Table MakeOperandTable() {
  Table t{};
  for (auto& entry : t) entry = &Call<&CInterpretor::ExecSyntaxError>;
  // Class ids serve directly as table indexes, starting at 1. The statement table has no such
  // loop, so a class without an entry of its own there is a syntax error at the start of a
  // statement.
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) t[id] = &Call<&CInterpretor::CallStaticMember>;
  // This must follow the loop: a class id within its range would otherwise lose its own handler to
  // CallStaticMember.
  SetSingletonsAndCalls(t);
  t[kTokName] = &Call<&CInterpretor::EvalVariable>;
  t[kTokNameIndex] = &Call<&CInterpretor::EvalArrayElement>;
  t[kTokVar] = &Call<&CInterpretor::ExecVar>;
  t[kTokNew] = &Call<&CInterpretor::EvalNew>;
  t[kTokThis] = &Call<&CInterpretor::EvalThis>;
  t[kTokCurWindow] = &Call<&CInterpretor::EvalCurWindow>;
  t[kTokInteger] = &Call<&CInterpretor::EvalIntegerLiteral>;
  t[kTokHexInteger] = &Call<&CInterpretor::EvalIntegerLiteral>;
  t[89] = &Call<&CInterpretor::EvalIntegerLiteral>;
  t[kTokString] = &Call<&CInterpretor::EvalStringLiteral>;
  t[kTokReal] = &Call<&CInterpretor::EvalFloatLiteral>;
  t[92] = &Call<&CInterpretor::EvalFalse>;
  t[kTokFalse] = &Call<&CInterpretor::EvalFalse>;
  t[kTokOff] = &Call<&CInterpretor::EvalFalse>;
  t[kTokTrue] = &Call<&CInterpretor::EvalTrue>;
  t[kTokOn] = &Call<&CInterpretor::EvalTrue>;
  t[97] = &Call<&CInterpretor::EvalEmptyValue>;
  t[kTokOpenParen] = &Call<&CInterpretor::EvalParenthesis>;
  // A closing parenthesis, a comma or a semicolon where an operand is due means the operand is
  // absent, which gets a handler of its own instead of the syntax error.
  t[kTokCloseParen] = &Call<&CInterpretor::EvalNothing>;
  t[kTokComma] = &Call<&CInterpretor::EvalNothing>;
  t[kTokSemicolon] = &Call<&CInterpretor::EvalNothing>;
  t[kTokNot] = &Call<&CInterpretor::EvalNot>;
  t[kTokComplement] = &Call<&CInterpretor::EvalComplement>;
  t[kTokIncrement] = &Call<&CInterpretor::EvalPrefixIncrement>;
  t[kTokDecrement] = &Call<&CInterpretor::EvalPrefixDecrement>;
  t[kTokPlus] = &Call<&CInterpretor::EvalUnaryPlus>;
  t[kTokMinus] = &Call<&CInterpretor::EvalNegate>;
  return t;
}

// Both tables are worked out at compile time, so they are complete before any static initialiser
// runs.
constexpr Table kStatementTable = MakeStatementTable();
constexpr Table kOperandTable = MakeOperandTable();

}  // namespace

// The pointers carry no length: an index must stay below HANDLER_TABLE_SIZE.
const CInterpretor::Handler* const kStatementHandlers = kStatementTable.data();
const CInterpretor::Handler* const kOperandHandlers = kOperandTable.data();

const CInterpretor::Handler* CInterpretor::StatementTable() { return kStatementTable.data(); }
const CInterpretor::Handler* CInterpretor::OperandTable() { return kOperandTable.data(); }

void CInterpretor::ExecuteBlock(const std::uint8_t* first, CValue* returnCell) { RunBlock(first, returnCell); }

void CInterpretor::ExecEnd() { RaiseError(ScriptError::END_OF_RUN); }

void CInterpretor::ExecEmpty() { StepRecord(); }

void CInterpretor::ExecSourceMarker() {
  // The operand has to be read before StepRecord moves the cursor off the marker.
  m_currentModule = token_record::Operand(m_readCursor, 0);
  StepRecord();
}

void CInterpretor::ExecFunction() {
  // A definition met in the flow of statements is skipped whole.
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  // RaiseError must not return here, since the next line reads the block.
  if (block == nullptr) RaiseError(ScriptError::SYNTAX);
  // closeOffset counts from m_code. Going one record past it keeps the closing brace of the
  // skipped body from being run as the end of a block.
  m_readCursor = token_record::Next(m_code + block->closeOffset);
}

void CInterpretor::ExecSyntaxError() { RaiseError(ScriptError::SYNTAX); }

// A member call that starts a statement has no object in front of it, hence NOT_ASSIGNED and not
// SYNTAX.
void CInterpretor::ExecMisplacedMemberCall() { RaiseError(ScriptError::NOT_ASSIGNED); }

void CInterpretor::ExecIn() { StepRecord(); }

// Tries the short ways that fit the first token, then the general evaluator. A short way that
// returns false leaves the cursor on the statement, so the next one and Evaluate start from the
// same record.
void CInterpretor::EvaluateStatement() {
  std::uint16_t token = token_record::Token(m_readCursor);
  if (token == kTokName) {
    // With an integer in i, i = i + 1; ends here. With a text in s, s = s + "x"; is refused
    // because s holds no number, and goes on to the append below.
    if (TryIntegerAssignment()) return;
    // A method call (name.member(...)) is no append.
    if (token_record::Token(token_record::Next(m_readCursor)) == kTokMemberCall) {
      if (TryMethodStatement()) return;
    } else if (TryAppendStatement()) {
      return;
    }
  }
  if (token == kTokNameIndex && TryElementAssignment()) return;
  if (token == kTokThis && TryMemberAssignment()) return;
  Evaluate();
}

namespace {

// The records an argument of a plain method statement may hold.
bool IsPlainArgumentToken(std::uint32_t token) {
  // Brackets, parentheses and calls are left out on purpose: the caller takes the first ")" it
  // meets as the end of the argument list, which holds only while nothing nested can occur.
  switch (token) {
    case kTokInteger:
    case kTokHexInteger:
    case kTokReal:
    case kTokString:
    case kTokName:
    case kTokComma:
    case kTokPlus:
    case kTokMinus:
    case kTokMultiply:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Runs name.member(arguments); without Evaluate. The shape of the records is read once and kept in
// a plan, while the variable's value is checked on every run because it can change between runs.
// Each refusal comes before the stack or the cursor is touched.
bool CInterpretor::TryMethodStatement() {
  std::uint8_t* record = m_readCursor;
  // The slot comes from the record's address in words of four bytes, and the mask needs a power of
  // two as the count. With 64 slots, for example, addresses 0x1000 and 0x1100 would both give slot
  // 0; the later statement then simply replaces the plan of the earlier one.
  MethodStatementPlan& plan =
      m_methodStatementPlans[(reinterpret_cast<std::uintptr_t>(record) >> 2) & (METHOD_STATEMENT_PLAN_COUNT - 1)];
  // The address alone is no sufficient key: a plan read under another m_foldProgram is read again.
  if (plan.start != record || plan.program != m_foldProgram) {
    // The argument list holds no parenthesis of its own, so its first ")" closes it; the
    // statement must end there, so that the evaluator would stop right after the call.
    plan.start = record;
    plan.program = m_foldProgram;
    plan.plain = false;
    // Skips the name and the member call to reach the first argument. For obj.f(a + 1); the scan
    // passes a, + and 1, then finds ")" and ";", so the plan is plain. In obj.f(g(1)); it stops at
    // the call of g, and obj.f(1) + 2; fails on the record after ")".
    const std::uint8_t* cursor = token_record::Next(token_record::Next(record));
    while (IsPlainArgumentToken(token_record::Token(cursor))) cursor = token_record::Next(cursor);
    plan.plain = token_record::Token(cursor) == kTokCloseParen &&
                 token_record::Token(token_record::Next(cursor)) == kTokSemicolon;
  }
  // A refusal is remembered too, so a statement of another shape is not scanned again while its
  // plan stays in the slot.
  if (!plan.plain) return false;
  const std::int32_t base = m_stackTop;
  // The call needs the cell at base + 1. With a capacity of 100, a base of 98 still fits and 99
  // goes the general way.
  if (base + 1 >= m_stackCapacity) return false;
  MemberVariable* variable = FindNameVariable(record);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Object) return false;
  CIBaseClassImpl* object = variable->value.GetObject();
  // The class id must be checked before the static_cast below, which verifies nothing itself.
  if (object == nullptr || object->GetClassId() != kClassInterpretor) return false;
  // As Evaluate reads a name that holds a script object followed by a member call.
  m_operatorStack[base] = 0;
  // The call works one cell above the caller's, with operator 0, meaning none pending, stored
  // beneath it.
  m_stackTop = base + 1;
  m_readCursor = token_record::Next(record);
  AccessObjectMember(static_cast<CIBaseObjectVar*>(object), &variable->value);
  // Lowering the top again drops the call's result, which a statement does not use.
  m_stackTop = base;
  return true;
}
