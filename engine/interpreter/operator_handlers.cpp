// The operator handlers: each combines the cell at the stack top (the left operand, which takes
// the result) with the cell above it (the right operand).
#include "engine/interpreter/interpreter.h"

namespace {

// The test is a range check, so it relies on the enumerators from Nothing to InternalInt staying
// contiguous. A cell in this range may link to something other than its variable: EvalAssign takes
// the link of an InternalInt cell as the array holder.
bool IsPlaceholderKind(ValueKind kind) { return kind >= ValueKind::Nothing && kind <= ValueKind::InternalInt; }

}  // namespace

// The right operand must already be in the cell above. The result replaces the left operand in
// place and the stack top does not move.
#define MARQUEE_BINARY(handler, operation)                                  \
  void CInterpretor::handler() {                                            \
    m_valueStack[m_stackTop]->operation(*m_valueStack[m_stackTop + 1]);     \
  }

MARQUEE_BINARY(EvalAdd, Add)
MARQUEE_BINARY(EvalSubtract, Subtract)
MARQUEE_BINARY(EvalDivide, Divide)
MARQUEE_BINARY(EvalMultiply, Multiply)
MARQUEE_BINARY(EvalBitAnd, BitAnd)
MARQUEE_BINARY(EvalBitOr, BitOr)
MARQUEE_BINARY(EvalBitXor, BitXor)
MARQUEE_BINARY(EvalModulo, Modulo)
MARQUEE_BINARY(EvalShiftLeft, ShiftLeft)
MARQUEE_BINARY(EvalShiftRight, ShiftRight)
MARQUEE_BINARY(EvalGreaterOrEqual, CompareGreaterEqual)
MARQUEE_BINARY(EvalLessOrEqual, CompareLessEqual)
MARQUEE_BINARY(EvalEqual, CompareEqual)
MARQUEE_BINARY(EvalLess, CompareLess)
MARQUEE_BINARY(EvalGreater, CompareGreater)
MARQUEE_BINARY(EvalNotEqual, CompareNotEqual)
MARQUEE_BINARY(EvalLogicalAnd, LogicalAnd)
MARQUEE_BINARY(EvalLogicalOr, LogicalOr)

#undef MARQUEE_BINARY

void CInterpretor::CompoundAssign(void (CValue::*operation)(CValue&)) {
  CValue* left = m_valueStack[m_stackTop];
  // The operation runs on the linked variable, not on the cell's copy. With x at 5, "x += 3" finds
  // a cell holding 5, turns x into 8, then copies 8 back as the value of the expression.
  auto* variable = static_cast<CValue*>(left->GetLink());
  // The kind is tested as well as the link, because a non-null link of a placeholder need not lead
  // to the value to change.
  if (variable == nullptr || IsPlaceholderKind(left->GetKind())) RaiseError(ScriptError::NOT_ASSIGNED);
  (variable->*operation)(*m_valueStack[m_stackTop + 1]);
  left->Assign(*variable);
}

void CInterpretor::EvalAddAssign() { CompoundAssign(&CValue::Add); }
void CInterpretor::EvalSubtractAssign() { CompoundAssign(&CValue::Subtract); }
void CInterpretor::EvalMultiplyAssign() { CompoundAssign(&CValue::Multiply); }
void CInterpretor::EvalDivideAssign() { CompoundAssign(&CValue::Divide); }
void CInterpretor::EvalAndAssign() { CompoundAssign(&CValue::BitAnd); }
void CInterpretor::EvalOrAssign() { CompoundAssign(&CValue::BitOr); }
void CInterpretor::EvalXorAssign() { CompoundAssign(&CValue::BitXor); }
void CInterpretor::EvalModuloAssign() { CompoundAssign(&CValue::Modulo); }
void CInterpretor::EvalShiftLeftAssign() { CompoundAssign(&CValue::ShiftLeft); }
void CInterpretor::EvalShiftRightAssign() { CompoundAssign(&CValue::ShiftRight); }

void CInterpretor::EvalConditional() {
  // Reached when the ":" ends the "then" value; the "else" value is the rest of the whole
  // expression. Both are always evaluated.
  StepRecord();
  // The "then" value is copied out first, as evaluating the "else" value may reuse the cell above
  // the stack top. For "0 ? 7 : 9" the copy holds 7, the condition reads 0 and the left cell ends
  // as 9.
  CValue thenValue(Services());
  thenValue.Assign(*m_valueStack[m_stackTop + 1]);
  CValue* elseValue = Evaluate();
  CValue* left = m_valueStack[m_stackTop];
  std::int32_t condition = left->GetInt();
  left->Assign(condition != 0 ? thenValue : *elseValue);
}

void CInterpretor::EvalNotOperator() { m_valueStack[m_stackTop]->LogicalNot(); }

void CInterpretor::EvalComplementOperator() { m_valueStack[m_stackTop]->BitNot(); }

// Changes only the linked variable and leaves the cell alone, so the expression keeps the old
// value: with i at 5, "i++" yields 5 and leaves i at 6.
void CInterpretor::StepIncrement(std::int32_t delta) {
  CValue* left = m_valueStack[m_stackTop];
  auto* variable = static_cast<CValue*>(left->GetLink());
  if (variable == nullptr || IsPlaceholderKind(left->GetKind())) RaiseError(ScriptError::NOT_ASSIGNED);
  switch (variable->GetKind()) {
    case ValueKind::Integer:
      // Adding as unsigned makes overflow wrap instead of being undefined: 2147483647 plus 1
      // becomes -2147483648, and a delta of -1 still takes 5 to 4.
      variable->SetInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(variable->GetInt()) +
                                                 static_cast<std::uint32_t>(delta)));
      break;
    case ValueKind::Real:
      variable->SetFloat(variable->GetFloat() + delta);
      break;
    default:
      // Strings are not converted here; each kind other than Integer and Real ends in an error
      // chosen by kind.
      RaiseNotANumber(variable->GetKind());
  }
}

void CInterpretor::EvalPostIncrement() {
  // At stack top 0 no variable is stepped here; the handler only evaluates from the read cursor
  // on.
  if (m_stackTop == 0) {
    Evaluate();
    return;
  }
  StepIncrement(1);
}

void CInterpretor::EvalPostDecrement() {
  if (m_stackTop == 0) {
    Evaluate();
    return;
  }
  StepIncrement(-1);
}
