// The shapes of statement and condition that loops run most, worked out without the general
// evaluator: a comparison of two integers, a name stepped by ++ or --, and a text variable
// extended by one operand (in place, so a loop of appends is linear in the bytes appended).
// Each one first checks that the records and the values are exactly of its shape and otherwise
// leaves everything as it was for the general path, so results, errors and links are those of
// the evaluator.
#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"

namespace {

// Whether the evaluator would go on after an operand at this record: an operator, or a member
// of what the operand named.
inline bool ContinuesOperand(std::uint32_t token) {
  return token - kTokAssign <= static_cast<std::uint32_t>(kTokShiftRight - kTokAssign) || token == kTokMemberCall ||
         token == kTokMember || token == kTokMemberIndex;
}

}  // namespace

// An integer operand: a literal, or a name whose variable holds an integer.
inline bool CInterpretor::ReadIntegerOperand(const std::uint8_t* record, std::int32_t* value) const {
  switch (token_record::Token(record)) {
    case kTokInteger:
      *value = token_record::Operand(record, 0);
      return true;
    case kTokName: {
      MemberVariable* variable = FindNameVariable(record);
      if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
      *value = variable->value.GetInt();
      return true;
    }
    default:
      return false;
  }
}

bool CInterpretor::TryIntegerCondition(std::int32_t* truth) {
  const std::uint8_t* left = m_readCursor;
  if (token_record::Token(left) != kTokName) return false;
  const std::uint8_t* op = token_record::Next(left);
  const std::uint8_t* right = token_record::Next(op);
  const std::uint8_t* end = token_record::Next(right);
  if (ContinuesOperand(token_record::Token(end))) return false;
  std::uint16_t comparison = token_record::Token(op);
  if (comparison < kTokGreaterEqual || comparison > kTokNotEqual) return false;
  std::int32_t a = 0;
  std::int32_t b = 0;
  if (!ReadIntegerOperand(left, &a) || !ReadIntegerOperand(right, &b)) return false;
  switch (comparison) {
    case kTokGreaterEqual: *truth = a >= b; break;
    case kTokLessEqual: *truth = a <= b; break;
    case kTokEqual: *truth = a == b; break;
    case kTokLess: *truth = a < b; break;
    case kTokGreater: *truth = a > b; break;
    default: *truth = a != b; break;
  }
  m_readCursor = const_cast<std::uint8_t*>(end);
  return true;
}

std::int32_t CInterpretor::EvaluateCondition() {
  std::int32_t truth = 0;
  if (TryIntegerCondition(&truth)) return truth;
  return Evaluate()->GetInt();
}

void CInterpretor::EvaluateStep() {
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
        return;
      }
    }
  }
  Evaluate();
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
