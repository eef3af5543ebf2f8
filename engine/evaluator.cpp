// The expression evaluator: an operator-precedence loop over the value stack and the parallel
// operator stack, straight from the token stream. The precedence of an operator is its token
// number; an operator is pushed only when it binds tighter than the one below it, so operators
// of one level group from the left. Nothing short-circuits.
#include <new>

#include "engine/execution_state.h"
#include "engine/foundation/memory.h"
#include "engine/interpreter.h"

void CInterpretor::GrowValueStack(std::int32_t needed) {
  std::int32_t capacity = ((needed + 1) / 100) * 100 + 100;
  if (capacity <= m_stackCapacity) return;
  if (!ReallocMemory(sizeof(CValue*) * static_cast<std::size_t>(capacity), &m_valueStack) ||
      !ReallocMemory(sizeof(std::int32_t) * static_cast<std::size_t>(capacity), &m_operatorStack)) {
    RaiseError(ExecError::NO_MEMORY);
  }
  for (std::int32_t i = m_stackCapacity; i < capacity; ++i) {
    m_valueStack[i] = new (std::nothrow) CValue(Services());
    if (m_valueStack[i] == nullptr) {
      m_stackCapacity = i;
      RaiseError(ExecError::NO_MEMORY);
    }
    m_operatorStack[i] = 0;
  }
  m_stackCapacity = capacity;
}

CValue* CInterpretor::Evaluate() {
  // Handlers leave the stack top as they found it, so the loop keeps it in a local and only
  // publishes it before each call.
  const std::int32_t base = m_stackTop;
  std::int32_t top = base;
  std::int32_t* operators = m_operatorStack;
  operators[base] = 0;
  for (;;) {
    if (top + 1 >= m_stackCapacity) {
      GrowValueStack(top + 1);
      operators = m_operatorStack;
    }
    m_stackTop = ++top;
    kOperandHandlers[TokenAt(m_readCursor)](*this);
    operators = m_operatorStack;
    for (;;) {
      std::uint32_t token = token_record::Token(m_readCursor);
      if (token - kTokAssign <= static_cast<std::uint32_t>(kTokShiftRight - kTokAssign)) {
        if (token > static_cast<std::uint32_t>(operators[top - 1])) {
          operators[top] = static_cast<std::int32_t>(token);
          StepRecord();
          break;  // the next operand
        }
      } else if (top - 1 == base) {
        m_stackTop = base;
        return m_valueStack[base + 1];
      }
      m_stackTop = --top;
      kStatementHandlers[operators[top]](*this);
      operators = m_operatorStack;
    }
  }
}

CValue* CInterpretor::EvaluateAndSkip() {
  CValue* result = Evaluate();
  StepRecord();
  return result;
}

void CInterpretor::EvalIntegerLiteral() {
  CValue* cell = ResultCell();
  cell->SetInt(token_record::Operand(m_readCursor, 0));
  cell->SetLink(nullptr);
  StepRecord();
}

void CInterpretor::EvalFloatLiteral() {
  CValue* cell = ResultCell();
  cell->SetFloat(token_record::RealValue(m_readCursor));
  cell->SetLink(nullptr);
  StepRecord();
}

void CInterpretor::EvalFalse() {
  CValue* cell = ResultCell();
  cell->SetInt(0);
  cell->SetLink(nullptr);
  StepRecord();
}

void CInterpretor::EvalTrue() {
  CValue* cell = ResultCell();
  cell->SetInt(1);
  cell->SetLink(nullptr);
  StepRecord();
}

void CInterpretor::EvalNothing() {
  // No operand here (an empty argument, an empty expression): the absent value, and the record
  // stays for the caller.
  CValue* cell = ResultCell();
  cell->SetDefault();
  cell->SetLink(nullptr);
}

void CInterpretor::EvalEmptyValue() {
  CValue* cell = ResultCell();
  cell->SetDefault();
  cell->SetLink(nullptr);
  StepRecord();
}

void CInterpretor::EvalStringLiteral() {
  const char* text = token_record::StringText(m_readCursor);
  StepRecord();
  if (token_record::Token(m_readCursor) == kTokMemberCall) {
    CallStringMember(text, true);
    return;
  }
  CValue* cell = ResultCell();
  cell->SetString(text);
  cell->SetLink(nullptr);
}

void CInterpretor::EvalParenthesis() {
  StepRecord();
  CValue* inner = Evaluate();
  StepRecord();  // the ")"
  // The result and the operand cell change places (no copy).
  std::int32_t innerIndex = m_stackTop + 1;
  CValue* cell = m_valueStack[m_stackTop];
  m_valueStack[m_stackTop] = inner;
  m_valueStack[innerIndex] = cell;
  std::uint16_t next = token_record::Token(m_readCursor);
  if ((next == kTokMemberCall || next == kTokMember) && inner->GetKind() == ValueKind::Object) {
    CIBaseClassImpl* object = inner->GetObject();
    if (object == nullptr) RaiseError(ExecError::NULL_OBJECT);
    if (object->GetClassId() != kClassInterpretor)
      CallBuiltinMember(object);
    else
      AccessObjectMember(static_cast<CIBaseObjectVar*>(object), inner);
  }
}

void CInterpretor::EvalUnaryPlus() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
}

void CInterpretor::EvalNegate() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
  CValue* cell = ResultCell();
  cell->Negate();
  cell->SetLink(nullptr);
}

void CInterpretor::EvalNot() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
  CValue* cell = ResultCell();
  switch (cell->GetKind()) {
    case ValueKind::Integer:
      cell->SetInt(cell->GetInt() == 0 ? 1 : 0);
      break;
    case ValueKind::Real:
      cell->SetInt(cell->GetFloat() == 0.0 ? 1 : 0);
      break;
    case ValueKind::String:
      RaiseError(ExecError::STRING_NOT_NUMBER);
    case ValueKind::Object:
    case ValueKind::Function:
      RaiseError(ExecError::NOT_NUMBER);
    case ValueKind::Array:
      RaiseError(130);
    default:
      RaiseError(ExecError::NEEDS_ASSIGNMENT);
  }
  cell->SetLink(nullptr);
}

void CInterpretor::EvalComplement() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
  CValue* cell = ResultCell();
  cell->BitNot();
  cell->SetLink(nullptr);
}

void CInterpretor::EvalPrefixIncrement() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
  StepIncrement(1);
  auto* variable = static_cast<CValue*>(ResultCell()->GetLink());
  ResultCell()->Assign(*variable);
}

void CInterpretor::EvalPrefixDecrement() {
  StepRecord();
  kOperandHandlers[TokenAt(m_readCursor)](*this);
  StepIncrement(-1);
  auto* variable = static_cast<CValue*>(ResultCell()->GetLink());
  ResultCell()->Assign(*variable);
}
