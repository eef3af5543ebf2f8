// The shapes of statement and condition that loops run most, worked out without the general
// evaluator: a comparison of two integers, a name stepped by ++ or --, and a text variable
// extended by one operand (in place, so a loop of appends is linear in the bytes appended).
// Each one first checks that the records and the values are exactly of its shape and otherwise
// leaves everything as it was for the general path, so results, errors and links are those of
// the evaluator.
#include <cstring>

#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"

namespace {

// Whether the evaluator would go on after an operand at this record: an operator, or a member
// of what the operand named.
inline bool ContinuesOperand(std::uint32_t token) {
  return token - kTokAssign <= static_cast<std::uint32_t>(kTokShiftRight - kTokAssign);
}

// Placeholders and references, which only an assignment may take.
inline bool IsInternalKind(ValueKind kind) { return kind >= ValueKind::Nothing && kind <= ValueKind::InternalInt; }

// Whether two name records name the same identifier: their identifier words (NameId) are equal.
[[gnu::always_inline]] inline bool SameNameId(const std::uint8_t* a, const std::uint8_t* b) {
  constexpr std::size_t kIdWord = 4 + 4 * 2;
  return std::memcmp(a + kIdWord, b + kIdWord, 4) == 0;
}

inline bool IsMemberToken(std::uint32_t token) { return token >= kTokMemberCall && token <= kTokMemberIndex; }

// The integer operators whose two-integer case the fold works out (a division or remainder by
// zero is left to the general path, which raises the error).
constexpr bool IsIntegerOperator(std::uint32_t token) {
  switch (token) {
    case kTokLogicalAnd:
    case kTokLogicalOr:
    case kTokGreaterEqual:
    case kTokLessEqual:
    case kTokEqual:
    case kTokLess:
    case kTokGreater:
    case kTokNotEqual:
    case kTokPlus:
    case kTokMinus:
    case kTokDivide:
    case kTokMultiply:
    case kTokBitAnd:
    case kTokBitOr:
    case kTokBitXor:
    case kTokModulo:
      return true;
    default:
      return false;
  }
}

// a comparison b for one of the six comparison tokens (anything else is "<>").
[[gnu::always_inline]] inline bool CompareIntegers(std::uint32_t comparison, std::int32_t a, std::int32_t b) {
  switch (comparison) {
    case kTokGreaterEqual: return a >= b;
    case kTokLessEqual: return a <= b;
    case kTokEqual: return a == b;
    case kTokLess: return a < b;
    case kTokGreater: return a > b;
    default: return a != b;
  }
}

// left op right on two integers as the value operators work it out; false for a zero divisor.
inline bool ApplyIntegerOperator(std::uint32_t token, std::int32_t& left, std::int32_t right) {
  auto a = static_cast<std::uint32_t>(left);
  auto b = static_cast<std::uint32_t>(right);
  switch (token) {
    case kTokLogicalAnd: left = left != 0 && right != 0; return true;
    case kTokLogicalOr: left = left != 0 || right != 0; return true;
    case kTokGreaterEqual: left = left >= right; return true;
    case kTokLessEqual: left = left <= right; return true;
    case kTokEqual: left = left == right; return true;
    case kTokLess: left = left < right; return true;
    case kTokGreater: left = left > right; return true;
    case kTokNotEqual: left = left != right; return true;
    case kTokPlus: left = static_cast<std::int32_t>(a + b); return true;
    case kTokMinus: left = static_cast<std::int32_t>(a - b); return true;
    case kTokMultiply: left = static_cast<std::int32_t>(a * b); return true;
    case kTokDivide:
      if (right == 0) return false;
      left = right == -1 ? static_cast<std::int32_t>(0u - a) : left / right;
      return true;
    case kTokModulo:
      if (right == 0) return false;
      left = right == -1 ? 0 : left % right;
      return true;
    case kTokBitAnd: left = left & right; return true;
    case kTokBitOr: left = left | right; return true;
    case kTokBitXor: left = left ^ right; return true;
    default: return false;
  }
}

constexpr std::int32_t kFoldDepth = 8;

}  // namespace

// An integer operand: a literal, a name whose variable holds an integer, or an element of a
// one-dimensional array that exists and holds an integer, its index an integer expression. The
// cursor moves past the operand.
[[gnu::always_inline]] inline bool CInterpretor::ReadIntegerOperand(const std::uint8_t*& cursor, std::int32_t* value) const {
  switch (token_record::Token(cursor)) {
    case kTokInteger:
      *value = token_record::Operand(cursor, 0);
      cursor = token_record::Next(cursor);
      return true;
    case kTokName: {
      MemberVariable* variable = FindNameVariable(cursor);
      if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
      *value = variable->value.GetInt();
      cursor = token_record::Next(cursor);
      return true;
    }
    case kTokThis:
      return ReadMemberOperand(cursor, value);
    case kTokNameIndex: {
      return ReadIntegerElement(cursor, value);
    }
    default:
      return false;
  }
}

bool CInterpretor::ReadMemberOperand(const std::uint8_t*& cursor, std::int32_t* value) const {
  // This.member, the member an integer.
  const std::uint8_t* member = token_record::Next(cursor);
  if (token_record::Token(member) != kTokMember) return false;
  MemberVariable* variable = FindMember(m_currentThis, token_record::NameId(member));
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
  *value = variable->value.GetInt();
  cursor = token_record::Next(member);
  return true;
}

bool CInterpretor::ReadIntegerElement(const std::uint8_t*& cursor, std::int32_t* value) const {
  CScriptArray* array = nullptr;
  std::int32_t index = 0;
  if (!ReadElementIndex(cursor, &array, &index)) return false;
  std::int32_t linear = 0;
  return array->FindElementIndex(&index, 1, &linear) && array->ReadIntegerAt(linear, value);
}

// FoldIntegers, with a literal or a name alone (an index, an element's new value) read at once.
inline bool CInterpretor::FoldOperand(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const {
  std::uint32_t first = token_record::Token(cursor);
  if (first == kTokInteger || first == kTokName) {
    std::uint32_t token = token_record::Token(token_record::Next(cursor));
    if (!ContinuesOperand(token) && !IsMemberToken(token)) {
      if (!ReadIntegerOperand(cursor, value)) return false;
      *end = cursor;
      return true;
    }
  }
  return FoldIntegers(cursor, value, end);
}

bool CInterpretor::TakeOverFolded(CValue* cell) {
  // Calls, texts and the rest are left to the evaluator at once.
  std::uint32_t first = token_record::Token(m_readCursor);
  if (first != kTokInteger && first != kTokName && first != kTokNameIndex && first != kTokThis) return false;
  std::int32_t value = 0;
  const std::uint8_t* end = nullptr;
  if (!FoldOperand(m_readCursor, &value, &end) || !cell->TakeOverInt(value)) return false;
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

namespace {

// The record after a call's argument list of names, integer literals, commas and + - * alone
// (the first ")" closes it then), or null for a list of any other shape.
const std::uint8_t* SimpleArgumentsEnd(const std::uint8_t* call) {
  const std::uint8_t* cursor = token_record::Next(call);
  for (std::int32_t i = 0; i < 16; ++i) {
    switch (token_record::Token(cursor)) {
      case kTokCloseParen:
        return token_record::Next(cursor);
      case kTokName:
      case kTokInteger:
      case kTokComma:
      case kTokPlus:
      case kTokMinus:
      case kTokMultiply:
        cursor = token_record::Next(cursor);
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void CInterpretor::ReadCallPairPlan(const std::uint8_t* first, CallPairPlan& plan) const {
  plan.start = first;
  plan.program = m_foldProgram;
  plan.second = nullptr;
  const std::uint8_t* op = SimpleArgumentsEnd(first);
  if (op == nullptr) return;
  std::uint16_t token = token_record::Token(op);
  if (token != kTokPlus && token != kTokMinus) return;
  const std::uint8_t* second = token_record::Next(op);
  if (token_record::Token(second) != kTokNameCall) return;
  const std::uint8_t* end = SimpleArgumentsEnd(second);
  if (end == nullptr || token_record::Token(end) != kTokSemicolon) return;
  plan.second = second;
  plan.op = token;
}

void CInterpretor::ReadReturnCallPair(const std::uint8_t* first, CallPairPlan& plan) {
  // Off the way of the Return, which then finds the plan.
  ReadCallPairPlan(first, plan);
  ReturnCallPair();
}

void CInterpretor::ReturnCallPair() {
  // Return call + call; (or -), the calls made in the cells and the order Evaluate gives them,
  // the two integer results summed as the operator would and anything else left to its handler.
  // Another shape, or a value stack without room for both calls, goes the general way.
  std::uint8_t* first = token_record::Next(m_readCursor);
  CallPairPlan& plan = m_callPairPlans[(reinterpret_cast<std::uintptr_t>(first) >> 2) & (CALL_PAIR_PLAN_COUNT - 1)];
  if (plan.start != first || plan.program != m_foldProgram) return ReadReturnCallPair(first, plan);
  if (plan.second == nullptr) return ExecReturnGeneral();
  return ReturnPlannedPair();
}

void CInterpretor::ReturnPlannedPair() {
  // The cursor on a Return of a pair of calls of the planned shape. Each call's cell is the
  // one above the last, as Evaluate takes them.
  std::uint8_t* first = token_record::Next(m_readCursor);
  std::int32_t top = m_stackTop;
  if (top + 2 >= m_stackCapacity) return ExecReturnGeneral();
  m_leaveBlock = 1;
  m_readCursor = first;
  m_operatorStack[top] = 0;
  m_stackTop = ++top;
  EvalCall();
  // The operator waits where Evaluate keeps it (the second call's evaluations stay above it).
  m_operatorStack[top] = token_record::Token(m_readCursor);
  StepRecord();
  m_stackTop = ++top;
  EvalCall();
  m_stackTop = --top;
  const auto op = static_cast<std::uint32_t>(m_operatorStack[top]);
  CValue* left = m_valueStack[top];
  CValue* right = m_valueStack[top + 1];
  if (left->GetKind() == ValueKind::Integer && right->GetKind() == ValueKind::Integer) {
    auto a = static_cast<std::uint32_t>(left->GetInt());
    auto b = static_cast<std::uint32_t>(right->GetInt());
    m_stackTop = top - 1;
    const auto value = static_cast<std::int32_t>(op == kTokPlus ? a + b : a - b);
    if (m_returnCell->TakeOverInt(value)) return;
    left->SetInt(value);
  } else {
    kStatementHandlers[op](*this);
    left = m_valueStack[top];
    m_stackTop = top - 1;
    if (IsInternalKind(left->GetKind())) RaiseError(ScriptError::NOT_ASSIGNED);
  }
  // The evaluation's cell is dead once read: the return cell takes its value over.
  m_returnCell->TakeOver(*left);
}

bool CInterpretor::ReadElementIndex(const std::uint8_t*& cursor, CScriptArray** array, std::int32_t* index) const {
  // name [ integer expression ] on a variable that holds a one-dimensional array; the cursor
  // moves past the "]".
  MemberVariable* variable = FindNameVariable(cursor);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Array) return false;
  CScriptArray* found = variable->value.GetArray();
  if (found == nullptr || found->GetDimensionCount() != 1) return false;
  const std::uint8_t* end = nullptr;
  if (!FoldOperand(token_record::Next(cursor), index, &end) || token_record::Token(end) != kTokCloseBracket ||
      *index < 0)
    return false;
  cursor = token_record::Next(end);
  *array = found;
  return true;
}

void CInterpretor::ReadFoldPlan(const std::uint8_t* cursor, FoldPlan& plan) const {
  // The precedence loop of FoldRecords over the records alone: each operand and each operator
  // applied becomes a step, in the order the loop meets them. Anything else than an integer
  // literal or a name as an operand, or more steps than the plan holds, leaves the plan without
  // an end.
  plan.start = cursor;
  plan.program = m_foldProgram;
  plan.end = nullptr;
  plan.count = 0;
  std::uint32_t operators[kFoldDepth];
  std::int32_t top = 0;
  operators[0] = 0;
  auto add = [&plan](std::uint32_t token, std::int32_t literal, const std::uint8_t* name,
                     const std::uint8_t* index = nullptr) {
    if (plan.count >= FOLD_STEP_COUNT) return false;
    FoldOperation operation = FoldOperation::Other;
    switch (token) {
      case kTokInteger: operation = FoldOperation::Literal; break;
      case kTokName: operation = FoldOperation::Name; break;
      case kTokNameIndex: operation = FoldOperation::Element; break;
      case kTokThis: operation = FoldOperation::Member; break;
      case kTokPlus: operation = FoldOperation::Plus; break;
      case kTokMinus: operation = FoldOperation::Minus; break;
      case kTokMultiply: operation = FoldOperation::Multiply; break;
      case kTokLess: operation = FoldOperation::Less; break;
      case kTokGreater: operation = FoldOperation::Greater; break;
      case kTokModulo: operation = FoldOperation::Modulo; break;
      case kTokDivide: operation = FoldOperation::Divide; break;
      default: break;
    }
    plan.steps[plan.count++] = FoldStep{operation, token, literal, name, index};
    return true;
  };
  for (;;) {
    std::uint32_t operand = token_record::Token(cursor);
    if (operand == kTokInteger) {
      if (!add(kTokInteger, token_record::Operand(cursor, 0), nullptr)) return;
    } else if (operand == kTokName) {
      if (!add(kTokName, 0, cursor)) return;
    } else if (operand == kTokNameIndex) {
      // name [ literal or name ]
      const std::uint8_t* index = token_record::Next(cursor);
      std::uint32_t kind = token_record::Token(index);
      const std::uint8_t* close = token_record::Next(index);
      if (token_record::Token(close) != kTokCloseBracket) return;
      if (kind == kTokInteger) {
        if (!add(kTokNameIndex, token_record::Operand(index, 0), cursor)) return;
      } else if (kind == kTokName) {
        if (!add(kTokNameIndex, 0, cursor, index)) return;
      } else {
        return;
      }
      cursor = close;
    } else if (operand == kTokThis) {
      // This.member
      const std::uint8_t* member = token_record::Next(cursor);
      if (token_record::Token(member) != kTokMember || !add(kTokThis, 0, member)) return;
      cursor = member;
    } else {
      return;
    }
    cursor = token_record::Next(cursor);
    for (;;) {
      std::uint32_t token = token_record::Token(cursor);
      if (ContinuesOperand(token)) {
        if (!IsIntegerOperator(token)) return;
        if (token > operators[top]) {
          if (top + 1 >= kFoldDepth) return;
          operators[++top] = token;
          cursor = token_record::Next(cursor);
          break;
        }
      } else if (IsMemberToken(token)) {
        return;
      } else if (top == 0) {
        plan.end = cursor;
        return;
      }
      if (!add(operators[top], 0, nullptr)) return;
      --top;
    }
  }
}

// The value of an operand step, as ReadIntegerOperand reads it from its records.
[[gnu::always_inline]] inline bool CInterpretor::ReadFoldOperand(const FoldStep& step, std::int32_t* value) const {
  switch (step.operation) {
    case FoldOperation::Literal:
      *value = step.literal;
      return true;
    case FoldOperation::Name: {
      MemberVariable* variable = FindNameVariable(step.name);
      if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
      *value = variable->value.GetInt();
      return true;
    }
    case FoldOperation::Element: {
      // As ReadIntegerElement reads it: a one-dimensional array, an index of at least 0, an
      // element that exists and holds an integer.
      MemberVariable* variable = FindNameVariable(step.name);
      if (variable == nullptr || variable->value.GetKind() != ValueKind::Array) return false;
      CScriptArray* array = variable->value.GetArray();
      if (array == nullptr || array->GetDimensionCount() != 1) return false;
      std::int32_t index = step.literal;
      if (step.index != nullptr) {
        MemberVariable* indexVariable = FindNameVariable(step.index);
        if (indexVariable == nullptr || indexVariable->value.GetKind() != ValueKind::Integer) return false;
        index = indexVariable->value.GetInt();
      }
      std::int32_t linear = 0;
      return index >= 0 && array->FindElementIndex(&index, 1, &linear) && array->ReadIntegerAt(linear, value);
    }
    case FoldOperation::Member: {
      MemberVariable* variable = FindMember(m_currentThis, token_record::NameId(step.name));
      if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
      *value = variable->value.GetInt();
      return true;
    }
    default:
      return false;
  }
}

// left op right for an operator step.
[[gnu::always_inline]] inline bool CInterpretor::ApplyFoldOperator(const FoldStep& step, std::int32_t& left,
                                                                    std::int32_t right) {
  auto a = static_cast<std::uint32_t>(left);
  auto b = static_cast<std::uint32_t>(right);
  switch (step.operation) {
    case FoldOperation::Plus: left = static_cast<std::int32_t>(a + b); return true;
    case FoldOperation::Minus: left = static_cast<std::int32_t>(a - b); return true;
    case FoldOperation::Multiply: left = static_cast<std::int32_t>(a * b); return true;
    case FoldOperation::Less: left = left < right; return true;
    case FoldOperation::Greater: left = left > right; return true;
    case FoldOperation::Modulo:
      if (right == 0) return false;
      left = right == -1 ? 0 : left % right;
      return true;
    case FoldOperation::Divide:
      if (right == 0) return false;
      left = right == -1 ? static_cast<std::int32_t>(0u - a) : left / right;
      return true;
    default: return ApplyIntegerOperator(step.token, left, right);
  }
}

bool CInterpretor::FoldIntegers(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const {
  FoldPlan& plan = m_foldPlans[(reinterpret_cast<std::uintptr_t>(cursor) >> 2) & (FOLD_PLAN_COUNT - 1)];
  if (plan.start != cursor || plan.program != m_foldProgram) ReadFoldPlan(cursor, plan);
  if (plan.end == nullptr) return FoldRecords(cursor, value, end);
  // The same reads and operations as the records give, without reading the records again.
  const FoldStep* steps = plan.steps;
  if (plan.count == 3) {
    // operand operator operand, the commonest
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (!ReadFoldOperand(steps[0], &left) || !ReadFoldOperand(steps[1], &right) ||
        !ApplyFoldOperator(steps[2], left, right))
      return false;
    *value = left;
    *end = plan.end;
    return true;
  }
  if (plan.count == 5) {
    // Three operands: (a op b) op c, or a op (b op c) when the second binds tighter.
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    if (!ReadFoldOperand(steps[0], &a) || !ReadFoldOperand(steps[1], &b)) return false;
    if (steps[2].operation > FoldOperation::Member) {
      if (!ApplyFoldOperator(steps[2], a, b) || !ReadFoldOperand(steps[3], &c) || !ApplyFoldOperator(steps[4], a, c))
        return false;
    } else {
      if (!ReadFoldOperand(steps[2], &c) || !ApplyFoldOperator(steps[3], b, c) || !ApplyFoldOperator(steps[4], a, b))
        return false;
    }
    *value = a;
    *end = plan.end;
    return true;
  }
  std::int32_t values[FOLD_STEP_COUNT];
  std::int32_t top = -1;
  for (std::int32_t i = 0; i < plan.count; ++i) {
    const FoldStep& step = steps[i];
    if (step.operation <= FoldOperation::Member) {
      if (!ReadFoldOperand(step, &values[++top])) return false;
    } else {
      if (!ApplyFoldOperator(step, values[top - 1], values[top])) return false;
      --top;
    }
  }
  *value = values[0];
  *end = plan.end;
  return true;
}

bool CInterpretor::FoldRecords(const std::uint8_t* cursor, std::int32_t* value, const std::uint8_t** end) const {
  // The evaluator's precedence loop over integers: operand k in values[k], the operator before
  // it in operators[k]; an operator is pushed only when it binds tighter than the one below.
  std::int32_t values[kFoldDepth];
  std::uint32_t operators[kFoldDepth];
  std::int32_t top = 0;
  operators[0] = 0;
  for (;;) {
    if (!ReadIntegerOperand(cursor, &values[top])) return false;
    for (;;) {
      std::uint32_t token = token_record::Token(cursor);
      if (ContinuesOperand(token)) {
        if (!IsIntegerOperator(token)) return false;
        if (token > operators[top]) {
          if (top + 1 >= kFoldDepth) return false;
          operators[++top] = token;
          cursor = token_record::Next(cursor);
          break;  // the next operand
        }
      } else if (IsMemberToken(token)) {
        return false;
      } else if (top == 0) {
        *value = values[0];
        *end = cursor;
        return true;
      }
      if (!ApplyIntegerOperator(operators[top], values[top - 1], values[top])) return false;
      --top;
    }
  }
}

bool CInterpretor::TryIntegerAssignment() {
  // name = integer expression; into a variable that holds a number (a statement: its value is
  // dropped).
  std::uint8_t* target = m_readCursor;
  const std::uint8_t* op = token_record::Next(target);
  if (token_record::Token(op) != kTokAssign) return false;
  MemberVariable* variable = FindNameVariable(target);
  if (variable == nullptr || variable->value.GetKind() > ValueKind::Real) return false;
  std::int32_t value = 0;
  const std::uint8_t* end = nullptr;
  if (!FoldIntegers(token_record::Next(op), &value, &end)) return false;
  variable->value.SetInt(value);
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

bool CInterpretor::TryMemberAssignment() {
  // This.member = integer expression; into a member that holds a number (a statement: its
  // value is dropped).
  const std::uint8_t* member = token_record::Next(m_readCursor);
  if (token_record::Token(member) != kTokMember) return false;
  const std::uint8_t* op = token_record::Next(member);
  if (token_record::Token(op) != kTokAssign) return false;
  MemberVariable* variable = FindMember(m_currentThis, token_record::NameId(member));
  if (variable == nullptr || variable->value.GetKind() > ValueKind::Real) return false;
  std::int32_t value = 0;
  const std::uint8_t* end = nullptr;
  if (!FoldIntegers(token_record::Next(op), &value, &end)) return false;
  variable->value.SetInt(value);
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

[[gnu::always_inline]] inline bool CInterpretor::TryIntegerCondition(std::int32_t* truth) {
  // name comparison operand, closed by what ends the condition. The shape is checked on the
  // records first; the name is then read straight from its variable and a literal on the right
  // from its record, the other operands as ReadIntegerOperand reads them.
  const std::uint8_t* left = m_readCursor;
  if (token_record::Token(left) != kTokName) return false;
  const std::uint8_t* op = token_record::Next(left);
  std::uint16_t comparison = token_record::Token(op);
  if (comparison < kTokGreaterEqual || comparison > kTokNotEqual) return false;
  const std::uint8_t* right = token_record::Next(op);
  const std::uint8_t* end = token_record::Next(right);
  std::uint32_t after = token_record::Token(end);
  if (ContinuesOperand(after) || IsMemberToken(after)) return false;
  MemberVariable* variable = FindNameVariable(left);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
  std::int32_t a = variable->value.GetInt();
  std::int32_t b = 0;
  std::uint32_t operand = token_record::Token(right);
  if (operand == kTokInteger) {
    b = token_record::Operand(right, 0);
  } else if (operand == kTokNameIndex || !ReadIntegerOperand(right, &b)) {
    return false;
  }
  *truth = CompareIntegers(comparison, a, b);
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

std::int32_t CInterpretor::EvaluateCondition() {
  std::int32_t truth = 0;
  if (TryIntegerCondition(&truth)) return truth;
  return Evaluate()->GetInt();
}

void CInterpretor::ExecIfGeneral(bool comparison) {
  std::int32_t after = token_record::Operand(m_readCursor, 0);
  StepRecord();
  std::int32_t truth = 0;
  if (!comparison || !TryIntegerCondition(&truth)) truth = Evaluate()->GetInt();
  StepRecord();  // the ")"
  if (truth != 0) return;
  m_readCursor = m_code + after;
  if (token_record::Token(m_readCursor) == kTokElse) StepRecord();
}

MemberVariable* CInterpretor::EvaluateStep() {
  // name ++ or name -- closed by ")": the variable changes by one when it holds an integer.
  std::uint8_t* record = m_readCursor;
  if (token_record::Token(record) == kTokName) {
    std::uint8_t* op = token_record::Next(record);
    std::uint16_t token = token_record::Token(op);
    std::uint8_t* end = token_record::Next(op);
    if ((token == kTokIncrement || token == kTokDecrement) && token_record::Token(end) == kTokCloseParen) {
      MemberVariable* variable = FindNameVariable(record);
      if (variable != nullptr && variable->value.GetKind() == ValueKind::Integer) {
        auto old = static_cast<std::uint32_t>(variable->value.GetInt());
        variable->value.SetInt(static_cast<std::int32_t>(token == kTokIncrement ? old + 1u : old - 1u));
        m_readCursor = end;
        return variable;
      }
    }
  }
  Evaluate();
  return nullptr;
}

std::int32_t CInterpretor::EvaluateCounterCondition(const std::uint8_t* stepRecord, MemberVariable* counter) {
  // name comparison operand, the name the one just stepped: the same name in the same
  // activation finds the same variable (the record the last Var marked is searched otherwise,
  // so neither may be it). Anything else is TryIntegerCondition's or the evaluator's.
  const std::uint8_t* left = m_readCursor;
  if (counter == nullptr || token_record::Token(left) != kTokName ||
      token_record::NameId(left) != token_record::NameId(stepRecord) || left == m_varMarker ||
      stepRecord == m_varMarker)
    return EvaluateCondition();
  const std::uint8_t* op = token_record::Next(left);
  const std::uint8_t* right = token_record::Next(op);
  const std::uint8_t* end = token_record::Next(right);
  std::uint16_t comparison = token_record::Token(op);
  if (ContinuesOperand(token_record::Token(end)) || IsMemberToken(token_record::Token(end)) ||
      comparison < kTokGreaterEqual || comparison > kTokNotEqual || token_record::Token(right) == kTokNameIndex)
    return EvaluateCondition();
  std::int32_t b = 0;
  const std::uint8_t* operand = right;
  if (!ReadIntegerOperand(operand, &b) || counter->value.GetKind() != ValueKind::Integer) return EvaluateCondition();
  std::int32_t a = counter->value.GetInt();
  m_readCursor = const_cast<std::uint8_t*>(end);
  return CompareIntegers(comparison, a, b);
}

bool CInterpretor::TryElementAssignment() {
  // name [ integer expression ] = integer expression;  on a one-dimensional array. The array
  // grows (or fails) only once both sides are known to be of this shape, with the cursor where
  // the general path has it then.
  const std::uint8_t* cursor = m_readCursor;
  CScriptArray* array = nullptr;
  std::int32_t index = 0;
  if (!ReadElementIndex(cursor, &array, &index) || token_record::Token(cursor) != kTokAssign) return false;
  std::int32_t value = 0;
  const std::uint8_t* end = nullptr;
  if (!FoldOperand(token_record::Next(cursor), &value, &end)) return false;
  std::uint8_t* statement = m_readCursor;
  m_readCursor = const_cast<std::uint8_t*>(cursor);
  std::int32_t linear = array->ElementIndex(&index, 1);
  if (!array->StoreIntegerAt(linear, value)) {
    // An element that holds an object or an array is left to the general path (the array did
    // not change: the element was there), which keeps the array's counts of them.
    m_readCursor = statement;
    return false;
  }
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

bool CInterpretor::TryAppendStatement() {
  // name = name + operand;   or   name += operand;   with a text in the variable.
  std::uint8_t* target = m_readCursor;
  std::uint8_t* op = token_record::Next(target);
  std::uint8_t* operand;
  switch (token_record::Token(op)) {
    case kTokAssign: {
      std::uint8_t* again = token_record::Next(op);
      if (token_record::Token(again) != kTokName || token_record::NameId(again) != token_record::NameId(target))
        return false;
      std::uint8_t* plus = token_record::Next(again);
      if (token_record::Token(plus) != kTokPlus) return false;
      operand = token_record::Next(plus);
      break;
    }
    case kTokAddAssign:
      operand = token_record::Next(op);
      break;
    default:
      return false;
  }
  std::uint8_t* end = token_record::Next(operand);
  if (token_record::Token(end) != kTokSemicolon) return false;
  MemberVariable* variable = FindNameVariable(target);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::String) return false;
  CValue& text = variable->value;
  switch (token_record::Token(operand)) {
    case kTokString:
      m_appendCell.SetString(token_record::StringText(operand), true);
      text.Add(m_appendCell);
      m_appendCell.SetInt(0);
      break;
    case kTokInteger:
      m_appendCell.SetInt(token_record::Operand(operand, 0));
      text.Add(m_appendCell);
      m_appendCell.SetInt(0);
      break;
    case kTokName: {
      MemberVariable* source = FindNameVariable(operand);
      if (source == nullptr) return false;
      ValueKind kind = source->value.GetKind();
      if (kind == ValueKind::String) {
        // The text itself, even when it is the variable's own: the append copies from it first.
        text.Add(source->value);
      } else if (kind == ValueKind::Integer || kind == ValueKind::Real) {
        CopyValue(&m_appendCell, source->value);
        text.Add(m_appendCell);
        m_appendCell.SetInt(0);
      } else {
        return false;
      }
      break;
    }
    default:
      return false;
  }
  m_readCursor = end;
  return true;
}

[[gnu::always_inline]] inline bool CInterpretor::PassStatement() {
  // The executor's checks after a statement when they find nothing to do: no statement blocks
  // to free, no block to leave, no event waiting, no housekeeping pass due, no stop. The
  // countdown moves as the executor moves it; otherwise nothing has changed and the executor
  // makes the checks itself.
  if ((m_leaveBlock | m_statementBlockCount | m_oldestEvent) != 0 || m_housekeepingCountdown <= 0 || m_stopCode >= 0)
    return false;
  if (m_stopRequest->load(std::memory_order_relaxed) != 0) return false;
  --m_housekeepingCountdown;
  return true;
}

// If and Return are here rather than with the other control flow so that their commonest
// shapes are worked out inline: a condition that compares a name holding an integer with an
// integer literal or another such name, a Return of such a name. Their short ways change
// nothing until they know they are on them and call nothing but each other, so that they need
// no saved registers; everything else starts over on the general way.
void CInterpretor::ReadIfPlan(const std::uint8_t* record, IfPlan& plan) const {
  plan = IfPlan{};
  plan.start = record;
  plan.program = m_foldProgram;
  plan.passed = m_code + token_record::Operand(record, 0);
  if (token_record::Token(plan.passed) == kTokElse) plan.passed = token_record::Next(plan.passed);
  if (token_record::Token(plan.passed) == kTokReturn) {
    plan.passedReturn = IfReturn::Other;
    const std::uint8_t* first = token_record::Next(plan.passed);
    if (token_record::Token(first) == kTokNameCall) {
      CallPairPlan pair;
      ReadCallPairPlan(first, pair);
      if (pair.second != nullptr) plan.passedReturn = IfReturn::CallPair;
    }
  }
  const std::uint8_t* left = token_record::Next(record);
  if (token_record::Token(left) != kTokName) return;
  const std::uint8_t* op = token_record::Next(left);
  const std::uint32_t comparison = token_record::Token(op);
  if (comparison < kTokGreaterEqual || comparison > kTokNotEqual) return;
  const std::uint8_t* right = token_record::Next(op);
  const std::uint8_t* close = token_record::Next(right);
  if (ContinuesOperand(token_record::Token(close)) || IsMemberToken(token_record::Token(close))) return;
  if (token_record::Token(right) == kTokInteger) {
    plan.literal = token_record::Operand(right, 0);
  } else if (token_record::Token(right) == kTokName) {
    plan.right = right;
  } else {
    return;
  }
  plan.left = left;
  plan.truth = static_cast<std::uint8_t>(CompareIntegers(comparison, 0, 1) | CompareIntegers(comparison, 0, 0) << 1 |
                                         CompareIntegers(comparison, 1, 0) << 2);
  plan.taken = token_record::Next(close);
  if (token_record::Token(plan.taken) != kTokReturn) return;
  plan.takenReturn = IfReturn::Other;
  const std::uint8_t* value = token_record::Next(plan.taken);
  const std::uint8_t* end = token_record::Next(value);
  if (token_record::Token(end) != kTokSemicolon) return;
  if (token_record::Token(value) == kTokInteger) {
    plan.takenReturn = IfReturn::Literal;
    plan.returned = token_record::Operand(value, 0);
  } else if (token_record::Token(value) == kTokName && SameNameId(value, left)) {
    plan.takenReturn = IfReturn::Compared;
  }
}

void CInterpretor::ReadIfPlanAndRun(const std::uint8_t* record, IfPlan& plan) {
  // Off the way of the If, which then finds the plan.
  ReadIfPlan(record, plan);
  ExecIf();
}

void CInterpretor::ExecIf() {
  const std::uint8_t* record = m_readCursor;
  // A condition that does not start with a name compared goes to the evaluator at once.
  const std::uint8_t* first = token_record::Next(record);
  if (token_record::Token(first) != kTokName ||
      token_record::Token(token_record::Next(first)) - kTokGreaterEqual > kTokNotEqual - kTokGreaterEqual)
    return ExecIfGeneral(false);
  static_assert(sizeof(IfPlan) == 64);
  IfPlan& plan = m_ifPlans[(reinterpret_cast<std::uintptr_t>(record) >> 2) & (IF_PLAN_COUNT - 1)];
  if (plan.start != record || plan.program != m_foldProgram) [[unlikely]]
    return ReadIfPlanAndRun(record, plan);
  if (plan.left == nullptr) return ExecIfGeneral(true);
  MemberVariable* variable = KnownNameVariable(plan.left);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return ExecIfGeneral(true);
  const std::int32_t a = variable->value.GetInt();
  std::int32_t b = plan.literal;
  if (plan.right != nullptr) {
    MemberVariable* bound = KnownNameVariable(plan.right);
    if (bound == nullptr || bound->value.GetKind() != ValueKind::Integer) return ExecIfGeneral(true);
    b = bound->value.GetInt();
  }
  const std::uint32_t order = static_cast<std::uint32_t>(a >= b) + static_cast<std::uint32_t>(a > b);
  if (((plan.truth >> order) & 1) == 0) {
    m_readCursor = const_cast<std::uint8_t*>(plan.passed);
    // A Return next runs at once when the executor would only go straight on to it.
    if (plan.passedReturn == IfReturn::None || !PassStatement()) return;
    if (plan.passedReturn == IfReturn::CallPair && m_blockDepth > 0 && m_returnCell != nullptr)
      return ReturnPlannedPair();
    return ExecReturn();
  }
  m_readCursor = const_cast<std::uint8_t*>(plan.taken);
  if (plan.takenReturn == IfReturn::None) return;
  // Return of a literal or of the name just compared, the commonest end of a recursion's
  // test: the same name finds the same variable (the record the last Var marked is searched
  // otherwise, so neither may be it) while nothing runs between the two.
  const std::uint8_t* value = token_record::Next(plan.taken);
  if (plan.takenReturn != IfReturn::Other && m_blockDepth > 0 && m_returnCell != nullptr &&
      (plan.takenReturn == IfReturn::Literal || (plan.left != m_varMarker && value != m_varMarker))) {
    if (!PassStatement()) return;
    if (!m_returnCell->TakeOverInt(plan.takenReturn == IfReturn::Literal ? plan.returned : a)) {
      // The general Return releases what the cell holds; the checks are the executor's again.
      ++m_housekeepingCountdown;
      return;
    }
    m_leaveBlock = 1;
    m_readCursor = const_cast<std::uint8_t*>(token_record::Next(value));  // the ";"
    return;
  }
  if (PassStatement()) return ExecReturn();
}

void CInterpretor::ExecReturn() {
  const std::uint8_t* record = m_readCursor;
  const std::uint8_t* first = token_record::Next(record);
  const std::uint8_t* end = token_record::Next(first);
  if (m_blockDepth <= 0 || m_returnCell == nullptr) return ExecReturnGeneral();
  if (token_record::Token(first) == kTokNameCall) return ReturnCallPair();
  if (token_record::Token(first) != kTokName || token_record::Token(end) != kTokSemicolon) return ExecReturnGeneral();
  // A name alone that holds an integer.
  MemberVariable* variable = KnownNameVariable(first);
  if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer ||
      !m_returnCell->TakeOverInt(variable->value.GetInt()))
    return ExecReturnGeneral();
  m_leaveBlock = 1;
  m_readCursor = const_cast<std::uint8_t*>(end);
}

bool CInterpretor::TryLoopStatement() {
  switch (token_record::Token(m_readCursor)) {
    case kTokName: return TryIntegerAssignment();
    case kTokNameIndex: return TryElementAssignment();
    case kTokThis: return TryMemberAssignment();
    default: return false;
  }
}

void CInterpretor::RunForPasses(const BlockRecord* block, MemberVariable* counter) {
  // Entered by the "}" of a For that goes round again, the cursor on the body's first record.
  // The statements run as the executor would run them, one after another, each followed by the
  // executor's checks; at every return the cursor is where the executor goes on and the checks
  // of the statement just run are still to be made.
  LoopPlan& plan = LoopPlanOf(block);
  if (plan.block != block || plan.program != m_foldProgram) {
    // A loop met for the first time: whether its records are of the planned shape is read once.
    plan.block = block;
    plan.program = m_foldProgram;
    plan.epoch = t_nameLayoutEpoch;
    plan.context = m_nameContext;
    plan.marker = m_varMarker;
    LoopPlanRead read = ReadLoopPlan(block, plan);
    plan.shape = read == LoopPlanRead::OtherShape ? 2 : 1;
    plan.state = read == LoopPlanRead::Usable ? 1 : 2;
    // Another body: its step and condition may still be of the planned shape (RunForHead).
    if (plan.shape == 2) plan.state = ReadForHead(block, plan) == LoopPlanRead::Usable ? 1 : 2;
  } else if (plan.shape == 2) {
    return;
  } else if (plan.epoch != t_nameLayoutEpoch || plan.context != m_nameContext || plan.marker != m_varMarker) {
    // Its variables are found again when it comes round with the same keys.
    plan.epoch = t_nameLayoutEpoch;
    plan.context = m_nameContext;
    plan.marker = m_varMarker;
    plan.state = 0;
  } else if (plan.state == 0) {
    plan.state = ReadLoopPlan(block, plan) == LoopPlanRead::Usable ? 1 : 2;
  }
  if (plan.shape == 2) return;
  const std::uint8_t* close = m_code + block->closeOffset;
  const std::uint8_t* step = m_code + block->secondExtra;
  for (;;) {
    std::uint32_t first = token_record::Token(m_readCursor);
    if (first != kTokName && first != kTokNameIndex && first != kTokThis) return;
    if (!PassStatement()) return;  // after the "}"
    for (;;) {
      if (token_record::Token(m_readCursor) == kTokSemicolon) StepRecord();
      if (m_readCursor == close) break;
      if (!TryLoopStatement()) {
        // The checks of the statement before are the executor's again.
        ++m_housekeepingCountdown;
        return;
      }
      if (!PassStatement()) return;
    }
    // The "}" itself, as ExecBlockEnd runs it.
    m_readCursor = const_cast<std::uint8_t*>(close);
    if (plan.state == 1 && RunPlan(plan)) return;
    if (block->secondExtra != 0) {
      m_readCursor = const_cast<std::uint8_t*>(step);
      counter = EvaluateStep();
    }
    if (block->firstExtra != 0) {
      m_readCursor = m_code + block->firstExtra;
      if (EvaluateCounterCondition(step, counter) == 0) {
        m_readCursor = token_record::Next(m_code + block->closeOffset);
        PopBlock();
        return;
      }
    }
    m_readCursor = token_record::Next(m_code + block->openOffset);
  }
}

MemberVariable* CInterpretor::ResolvePlanName(const std::uint8_t* record, bool& resolved) const {
  MemberVariable* variable = record == m_varMarker ? nullptr : FindNameVariable(record);
  if (variable == nullptr) resolved = false;
  return variable;
}

CInterpretor::LoopPlanRead CInterpretor::ReadForHead(const BlockRecord* block, LoopPlan& plan) const {
  // The step and the condition of a plan, read as ReadLoopPlan reads the body.
  constexpr LoopPlanRead other = LoopPlanRead::OtherShape;
  bool resolved = true;
  auto resolve = [this, &resolved](const std::uint8_t* record) { return ResolvePlanName(record, resolved); };
  // The step: name ++ or name -- and ")".
  if (block->secondExtra == 0 || block->firstExtra == 0) return other;
  const std::uint8_t* step = m_code + block->secondExtra;
  const std::uint8_t* op = token_record::Next(step);
  if (token_record::Token(step) != kTokName || token_record::Token(token_record::Next(op)) != kTokCloseParen)
    return other;
  if (token_record::Token(op) == kTokIncrement) {
    plan.delta = 1;
  } else if (token_record::Token(op) == kTokDecrement) {
    plan.delta = -1;
  } else {
    return other;
  }
  plan.counter = resolve(step);
  // The condition: name comparison (literal or name), nothing more.
  const std::uint8_t* left = m_code + block->firstExtra;
  const std::uint8_t* comparison = token_record::Next(left);
  const std::uint8_t* right = token_record::Next(comparison);
  const std::uint8_t* after = token_record::Next(right);
  plan.comparison = token_record::Token(comparison);
  if (token_record::Token(left) != kTokName || plan.comparison < kTokGreaterEqual || plan.comparison > kTokNotEqual ||
      ContinuesOperand(token_record::Token(after)) || IsMemberToken(token_record::Token(after)))
    return other;
  plan.left = resolve(left);
  plan.bound = nullptr;
  if (token_record::Token(right) == kTokInteger) {
    plan.boundLiteral = token_record::Operand(right, 0);
  } else if (token_record::Token(right) == kTokName) {
    plan.bound = resolve(right);
  } else {
    return other;
  }
  plan.body = token_record::Next(m_code + block->openOffset);
  plan.exit = token_record::Next(m_code + block->closeOffset);
  return resolved ? LoopPlanRead::Usable : LoopPlanRead::Unresolved;
}

CInterpretor::LoopPlanRead CInterpretor::ReadLoopPlan(const BlockRecord* block, LoopPlan& plan) const {
  // The shape comes from the records alone; the variables are found as the names find them now
  // (a name without a variable, or the one that the last Var marked, leaves the plan unresolved).
  constexpr LoopPlanRead other = LoopPlanRead::OtherShape;
  bool resolved = true;
  auto resolve = [this, &resolved](const std::uint8_t* record) { return ResolvePlanName(record, resolved); };
  const LoopPlanRead head = ReadForHead(block, plan);
  if (head == other) return other;
  if (head == LoopPlanRead::Unresolved) resolved = false;
  // The body: name = expression;  or  name [ literal or name ] = expression;
  const std::uint8_t* close = m_code + block->closeOffset;
  const std::uint8_t* cursor = token_record::Next(m_code + block->openOffset);
  plan.statementCount = 0;
  for (;;) {
    // The executor passes over one ";" before a statement; another is an empty statement.
    if (token_record::Token(cursor) == kTokSemicolon) cursor = token_record::Next(cursor);
    if (cursor == close) break;
    if (plan.statementCount == LOOP_STATEMENT_COUNT) return other;
    LoopStatement& statement = plan.statements[plan.statementCount];
    statement.start = cursor;
    statement.index = nullptr;
    statement.literal = 0;
    const std::uint8_t* assign = nullptr;
    if (token_record::Token(cursor) == kTokName) {
      statement.element = false;
      assign = token_record::Next(cursor);
    } else if (token_record::Token(cursor) == kTokNameIndex) {
      statement.element = true;
      const std::uint8_t* index = token_record::Next(cursor);
      const std::uint8_t* bracket = token_record::Next(index);
      if (token_record::Token(bracket) != kTokCloseBracket) return other;
      if (token_record::Token(index) == kTokInteger) {
        statement.literal = token_record::Operand(index, 0);
      } else if (token_record::Token(index) == kTokName) {
        statement.index = resolve(index);
      } else {
        return other;
      }
      statement.afterIndex = token_record::Next(bracket);
      assign = statement.afterIndex;
    } else {
      return other;
    }
    if (token_record::Token(assign) != kTokAssign) return other;
    statement.target = resolve(cursor);
    FoldPlan expression;
    ReadFoldPlan(token_record::Next(assign), expression);
    if (expression.end == nullptr || token_record::Token(expression.end) != kTokSemicolon) return other;
    statement.end = expression.end;
    statement.count = expression.count;
    for (std::int32_t i = 0; i < expression.count; ++i) {
      LoopOperand& operand = statement.operands[i];
      operand.step = expression.steps[i];
      operand.variable = nullptr;
      operand.index = nullptr;
      switch (operand.step.operation) {
        case FoldOperation::Name:
          operand.variable = resolve(operand.step.name);
          break;
        case FoldOperation::Element:
          operand.variable = resolve(operand.step.name);
          if (operand.step.index != nullptr) operand.index = resolve(operand.step.index);
          break;
        case FoldOperation::Member:
          operand.variable = FindMember(m_currentThis, token_record::NameId(operand.step.name));
          if (operand.variable == nullptr) resolved = false;
          break;
        default:
          break;
      }
    }
    cursor = expression.end;
    ++plan.statementCount;
  }
  if (plan.statementCount == 0) return other;
  return resolved ? LoopPlanRead::Usable : LoopPlanRead::Unresolved;
}

// The value of an operand, as ReadFoldOperand reads it, from the variables found ahead.
[[gnu::always_inline]] inline bool CInterpretor::ReadLoopOperand(const LoopOperand& operand, std::int32_t* value) const {
  switch (operand.step.operation) {
    case FoldOperation::Literal:
      *value = operand.step.literal;
      return true;
    case FoldOperation::Name:
    case FoldOperation::Member:
      if (operand.variable->value.GetKind() != ValueKind::Integer) return false;
      *value = operand.variable->value.GetInt();
      return true;
    case FoldOperation::Element: {
      if (operand.variable->value.GetKind() != ValueKind::Array) return false;
      CScriptArray* array = operand.variable->value.GetArray();
      if (array == nullptr || array->GetDimensionCount() != 1) return false;
      std::int32_t index = operand.step.literal;
      if (operand.index != nullptr) {
        if (operand.index->value.GetKind() != ValueKind::Integer) return false;
        index = operand.index->value.GetInt();
      }
      std::int32_t linear = 0;
      return index >= 0 && array->FindElementIndex(&index, 1, &linear) && array->ReadIntegerAt(linear, value);
    }
    default:
      return false;
  }
}

bool CInterpretor::FoldLoopOperands(const LoopStatement& statement, std::int32_t* value) const {
  // FoldIntegers over the plan's operands.
  const LoopOperand* operands = statement.operands;
  if (statement.count == 1) return ReadLoopOperand(operands[0], value);
  if (statement.count == 3) {
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (!ReadLoopOperand(operands[0], &left) || !ReadLoopOperand(operands[1], &right) ||
        !ApplyFoldOperator(operands[2].step, left, right))
      return false;
    *value = left;
    return true;
  }
  if (statement.count == 5) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    if (!ReadLoopOperand(operands[0], &a) || !ReadLoopOperand(operands[1], &b)) return false;
    if (operands[2].step.operation > FoldOperation::Member) {
      if (!ApplyFoldOperator(operands[2].step, a, b) || !ReadLoopOperand(operands[3], &c) ||
          !ApplyFoldOperator(operands[4].step, a, c))
        return false;
    } else {
      if (!ReadLoopOperand(operands[2], &c) || !ApplyFoldOperator(operands[3].step, b, c) ||
          !ApplyFoldOperator(operands[4].step, a, b))
        return false;
    }
    *value = a;
    return true;
  }
  std::int32_t values[FOLD_STEP_COUNT];
  std::int32_t top = -1;
  for (std::int32_t i = 0; i < statement.count; ++i) {
    const LoopOperand& operand = operands[i];
    if (operand.step.operation <= FoldOperation::Member) {
      if (!ReadLoopOperand(operand, &values[++top])) return false;
    } else {
      if (!ApplyFoldOperator(operand.step, values[top - 1], values[top])) return false;
      --top;
    }
  }
  *value = values[0];
  return true;
}

[[gnu::always_inline]] inline bool CInterpretor::RunLoopStatement(const LoopStatement& statement) {
  // TryIntegerAssignment or TryElementAssignment from the variables found ahead: false, with
  // nothing changed and the cursor on the statement, when the values are not of their shape.
  std::int32_t value = 0;
  if (!statement.element) {
    if (statement.target->value.GetKind() > ValueKind::Real || !FoldLoopOperands(statement, &value)) return false;
    statement.target->value.SetInt(value);
    return true;
  }
  if (statement.target->value.GetKind() != ValueKind::Array) return false;
  CScriptArray* array = statement.target->value.GetArray();
  if (array == nullptr || array->GetDimensionCount() != 1) return false;
  std::int32_t index = statement.literal;
  if (statement.index != nullptr) {
    if (statement.index->value.GetKind() != ValueKind::Integer) return false;
    index = statement.index->value.GetInt();
  }
  if (index < 0 || !FoldLoopOperands(statement, &value)) return false;
  // The array grows (or fails) with the cursor where the general path has it then.
  m_readCursor = const_cast<std::uint8_t*>(statement.afterIndex);
  std::int32_t linear = array->ElementIndex(&index, 1);
  if (!array->StoreIntegerAt(linear, value)) {
    // Elements that hold objects or arrays are counted by the array: the general path stores.
    m_readCursor = const_cast<std::uint8_t*>(statement.start);
    return false;
  }
  return true;
}

bool CInterpretor::RunPlannedFor(const BlockRecord* block) {
  LoopPlan& plan = LoopPlanOf(block);
  if (plan.block != block) return false;
  if (plan.shape == 1) return plan.state == 1 && RunPlan(plan);
  return plan.shape == 2 && plan.program == m_foldProgram && RunForHead(plan);
}

bool CInterpretor::RunForHead(LoopPlan& plan) {
  // The "}" of a For whose body is of another shape, its step and condition of the planned one:
  // the step and the condition from the variables found ahead, the cursor left where
  // ExecBlockEnd leaves it. False, with nothing changed, when the keys of the plan do not hold,
  // its variables were not all found or do not hold integers.
  if (plan.epoch != t_nameLayoutEpoch || plan.context != m_nameContext || plan.marker != m_varMarker ||
      plan.state == 0) [[unlikely]] {
    KeepForHead(plan);
    return false;
  }
  MemberVariable* counter = plan.counter;
  if (plan.state != 1 || counter->value.GetKind() != ValueKind::Integer ||
      plan.left->value.GetKind() != ValueKind::Integer ||
      (plan.bound != nullptr && plan.bound->value.GetKind() != ValueKind::Integer))
    return false;
  counter->value.SetInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(counter->value.GetInt()) +
                                                  static_cast<std::uint32_t>(plan.delta)));
  std::int32_t a = plan.left->value.GetInt();
  std::int32_t b = plan.bound != nullptr ? plan.bound->value.GetInt() : plan.boundLiteral;
  const bool again = CompareIntegers(plan.comparison, a, b);
  if (again) {
    m_readCursor = const_cast<std::uint8_t*>(plan.body);
  } else {
    m_readCursor = const_cast<std::uint8_t*>(plan.exit);
    PopBlock();
  }
  return true;
}

void CInterpretor::KeepForHead(LoopPlan& plan) {
  // New keys: the variables are found again when the loop comes round with the same ones.
  if (plan.epoch != t_nameLayoutEpoch || plan.context != m_nameContext || plan.marker != m_varMarker) {
    plan.epoch = t_nameLayoutEpoch;
    plan.context = m_nameContext;
    plan.marker = m_varMarker;
    plan.state = 0;
    return;
  }
  plan.state = ReadForHead(plan.block, plan) == LoopPlanRead::Usable ? 1 : 2;
}

bool CInterpretor::RunPlan(LoopPlan& plan) {
  // Entered on the "}", its checks made. The same statements, checks and returns as
  // RunForPasses makes; false, with nothing changed, when the keys of the plan do not hold or
  // its variables do not hold integers.
  if (plan.program != m_foldProgram || plan.epoch != t_nameLayoutEpoch || plan.context != m_nameContext ||
      plan.marker != m_varMarker)
    return false;
  const BlockRecord* block = plan.block;
  const std::uint8_t* body = token_record::Next(m_code + block->openOffset);
  const std::uint8_t* close = m_code + block->closeOffset;
  bool first = true;
  for (;;) {
    // The step and the condition, when the variables are still those found and hold integers;
    // otherwise ExecBlockEnd runs them.
    MemberVariable* counter = plan.counter;
    if (plan.epoch != t_nameLayoutEpoch || counter->value.GetKind() != ValueKind::Integer ||
        plan.left->value.GetKind() != ValueKind::Integer ||
        (plan.bound != nullptr && plan.bound->value.GetKind() != ValueKind::Integer)) {
      if (first) return false;
      // The checks of the last statement are the executor's again.
      m_readCursor = const_cast<std::uint8_t*>(close);
      ++m_housekeepingCountdown;
      return true;
    }
    first = false;
    counter->value.SetInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(counter->value.GetInt()) +
                                                    static_cast<std::uint32_t>(plan.delta)));
    std::int32_t a = plan.left->value.GetInt();
    std::int32_t b = plan.bound != nullptr ? plan.bound->value.GetInt() : plan.boundLiteral;
    const bool again = CompareIntegers(plan.comparison, a, b);
    if (!again) {
      m_readCursor = token_record::Next(m_code + block->closeOffset);
      PopBlock();
      return true;
    }
    m_readCursor = const_cast<std::uint8_t*>(body);
    if (!PassStatement()) return true;  // after the "}"
    for (std::int32_t i = 0; i < plan.statementCount; ++i) {
      const LoopStatement& statement = plan.statements[i];
      m_readCursor = const_cast<std::uint8_t*>(statement.start);
      if (!RunLoopStatement(statement)) {
        ++m_housekeepingCountdown;
        return true;
      }
      m_readCursor = const_cast<std::uint8_t*>(statement.end);
      if (!PassStatement()) return true;
    }
  }
}
