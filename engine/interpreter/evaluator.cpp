// The expression evaluator: an operator-precedence loop over the value stack and the parallel
// operator stack, straight from the token stream. The precedence of an operator is its token
// number; an operator is pushed only when it binds tighter than the one below it, so operators
// of one level group from the left. Nothing short-circuits.
#include <new>

#include "engine/interpreter/execution_state.h"
#include "engine/foundation/memory.h"
#include "engine/interpreter/interpreter.h"

void CInterpretor::GrowValueStack(std::int32_t needed) {
  std::int32_t capacity = ((needed + 1) / 100) * 100 + 100;
  if (capacity <= m_stackCapacity) return;
  if (!ReallocMemory(sizeof(CValue*) * static_cast<std::size_t>(capacity), &m_valueStack) ||
      !ReallocMemory(sizeof(std::int32_t) * static_cast<std::size_t>(capacity), &m_operatorStack)) {
    RaiseError(ScriptError::NO_MEMORY);
  }
  for (std::int32_t i = m_stackCapacity; i < capacity; ++i) {
    m_valueStack[i] = new (std::nothrow) CValue(Services());
    if (m_valueStack[i] == nullptr) {
      m_stackCapacity = i;
      RaiseError(ScriptError::NO_MEMORY);
    }
    m_operatorStack[i] = 0;
  }
  m_stackCapacity = capacity;
}

namespace {

inline bool BothIntegers(const CValue* left, const CValue* right) {
  return left->GetKind() == ValueKind::Integer && right->GetKind() == ValueKind::Integer;
}

inline std::int32_t WrappedSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t WrappedDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline std::int32_t WrappedProduct(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

namespace {

// Two integers (and "=" of a number to a number variable) are worked out in place, exactly as
// the value operations would: answers false, having changed nothing, for everything else, which
// goes to the operator's handler. Nothing here can fail.
inline bool ApplyNumberOperator(std::uint32_t token, CValue** cells, std::int32_t top) {
  CValue* left = cells[top];
  CValue* right = cells[top + 1];
  switch (token) {
    case kTokAssign:
      if (left->GetKind() <= ValueKind::Real && right->GetKind() <= ValueKind::Real && left->GetLink() != nullptr) {
        CopyValue(static_cast<CValue*>(left->GetLink()), *right);
        // The value of the assignment is the right operand's cell.
        cells[top] = right;
        cells[top + 1] = left;
        return true;
      }
      return false;
    case kTokPlus:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(WrappedSum(left->GetInt(), right->GetInt()));
      return true;
    case kTokMinus:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(WrappedDifference(left->GetInt(), right->GetInt()));
      return true;
    case kTokMultiply:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(WrappedProduct(left->GetInt(), right->GetInt()));
      return true;
    case kTokLess:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() < right->GetInt() ? 1 : 0);
      return true;
    case kTokGreater:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() > right->GetInt() ? 1 : 0);
      return true;
    case kTokLessEqual:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() <= right->GetInt() ? 1 : 0);
      return true;
    case kTokGreaterEqual:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() >= right->GetInt() ? 1 : 0);
      return true;
    case kTokEqual:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() == right->GetInt() ? 1 : 0);
      return true;
    case kTokNotEqual:
      if (!BothIntegers(left, right)) return false;
      left->SetInt(left->GetInt() != right->GetInt() ? 1 : 0);
      return true;
    case kTokIncrement:
    case kTokDecrement: {
      // x++ on an integer variable (inside an expression); the left cell keeps the old value.
      if (top == 0 || left->GetKind() != ValueKind::Integer || left->GetLink() == nullptr) return false;
      auto* variable = static_cast<CValue*>(left->GetLink());
      if (variable->GetKind() != ValueKind::Integer) return false;
      variable->SetInt(token == kTokIncrement ? WrappedSum(variable->GetInt(), 1) : WrappedDifference(variable->GetInt(), 1));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

CValue* CInterpretor::Evaluate() {
  // The loop keeps the stack top, the read cursor and the stacks in locals. It publishes them
  // before every handler call and reads them back afterwards: a handler may move the cursor,
  // exchange cells or grow the stacks, and leaves the stack top as it found it. What the loop
  // does itself cannot fail.
  const std::int32_t base = m_stackTop;
  std::int32_t top = base;
  std::uint8_t* cursor = m_readCursor;
  CValue** cells = m_valueStack;
  std::int32_t* operators = m_operatorStack;
  std::int32_t capacity = m_stackCapacity;
  operators[base] = 0;
  for (;;) {
    if (top + 1 >= capacity) {
      m_readCursor = cursor;
      GrowValueStack(top + 1);
      cells = m_valueStack;
      operators = m_operatorStack;
      capacity = m_stackCapacity;
    }
    ++top;
    // The commonest operands, a name that holds a number and an integer literal, are read here.
    switch (token_record::Token(cursor)) {
      case kTokName: {
        MemberVariable* variable = FindNameVariable(cursor);
        std::uint8_t* next = token_record::Next(cursor);
        std::uint16_t after = token_record::Token(next);
        if (variable != nullptr && variable->value.GetKind() <= ValueKind::Real && after != kTokMemberCall &&
            after != kTokMember) {
          CValue* cell = cells[top];
          CopyValue(cell, variable->value);
          cell->SetLink(&variable->value);
          cursor = next;
          break;
        }
        m_stackTop = top;
        ReadFoundVariable(cursor, variable);
        cursor = m_readCursor;
        cells = m_valueStack;
        operators = m_operatorStack;
        capacity = m_stackCapacity;
        break;
      }
      case kTokInteger: {
        CValue* cell = cells[top];
        cell->SetInt(token_record::Operand(cursor, 0));
        cell->SetLink(nullptr);
        cursor = token_record::Next(cursor);
        break;
      }
      case kTokNameCall:
        m_stackTop = top;
        m_readCursor = cursor;
        EvalCall();
        cursor = m_readCursor;
        cells = m_valueStack;
        operators = m_operatorStack;
        capacity = m_stackCapacity;
        break;
      default:
        m_stackTop = top;
        m_readCursor = cursor;
        kOperandHandlers[TokenAt(cursor)](*this);
        cursor = m_readCursor;
        cells = m_valueStack;
        operators = m_operatorStack;
        capacity = m_stackCapacity;
        break;
    }
    for (;;) {
      std::uint32_t token = token_record::Token(cursor);
      if (token - kTokAssign <= static_cast<std::uint32_t>(kTokShiftRight - kTokAssign)) {
        if (token > static_cast<std::uint32_t>(operators[top - 1])) {
          operators[top] = static_cast<std::int32_t>(token);
          cursor = token_record::Next(cursor);
          break;  // the next operand
        }
      } else if (top - 1 == base) {
        m_stackTop = base;
        m_readCursor = cursor;
        return cells[base + 1];
      }
      --top;
      std::uint32_t pending = static_cast<std::uint32_t>(operators[top]);
      if (ApplyNumberOperator(pending, cells, top)) continue;
      m_stackTop = top;
      m_readCursor = cursor;
      kStatementHandlers[pending](*this);
      cursor = m_readCursor;
      cells = m_valueStack;
      operators = m_operatorStack;
      capacity = m_stackCapacity;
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
    if (object == nullptr) RaiseError(ScriptError::NULL_OBJECT);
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
    default:
      RaiseNotANumber(cell->GetKind());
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
