// Control-flow statements and the block stack. Every jump moves the read cursor to the code
// start plus an offset taken from a record or a block record.
#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"

namespace {

// The record after the one at an offset.
inline std::uint8_t* After(std::uint8_t* code, std::int32_t offset) { return token_record::Next(code + offset); }

}  // namespace

// The block record at the current depth (null past the stack's end), read inline: every "}" of
// a loop asks for it.
inline const BlockRecord* CInterpretor::CurrentBlock() const {
  if (static_cast<std::uint32_t>(m_blockDepth) >= m_blockStack.GetSize()) return nullptr;
  return static_cast<const BlockRecord*>(m_blockStack.GetData()[m_blockDepth]);
}

void CInterpretor::PushBlock(const BlockRecord* block) {
  ++m_blockDepth;
  // The stack keeps the size of its deepest use, so it seldom has to grow.
  if (static_cast<std::uint32_t>(m_blockDepth) < m_blockStack.GetSize()) {
    m_blockStack.GetData()[m_blockDepth] = const_cast<BlockRecord*>(block);
    return;
  }
  if (!m_blockStack.SetAtGrow(m_blockDepth, const_cast<BlockRecord*>(block))) {
    --m_blockDepth;
    RaiseError(ScriptError::NO_MEMORY);
  }
}

void CInterpretor::PopBlock() {
  if (m_blockDepth <= 0) return;
  m_currentLocals->DropBlockVariables(m_blockDepth);
  if (static_cast<std::uint32_t>(m_blockDepth) < m_blockStack.GetSize()) m_blockStack.GetData()[m_blockDepth] = nullptr;
  --m_blockDepth;
}

void CInterpretor::ExecFor() {
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  if (block == nullptr) RaiseError(ScriptError::SYNTAX);
  StepRecord();
  Evaluate();  // the initial expression; an empty one gives the absent value
  PushBlock(block);
  if (block->firstExtra != 0) {
    m_readCursor = m_code + block->firstExtra;
    if (EvaluateCondition() == 0) {
      m_readCursor = After(m_code, block->closeOffset);
      PopBlock();
      return;
    }
  }
  m_readCursor = After(m_code, block->openOffset);
}

void CInterpretor::ExecWhile() {
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  if (block == nullptr) RaiseError(ScriptError::SYNTAX);
  StepRecord();
  if (EvaluateCondition() != 0) {
    PushBlock(block);
    m_readCursor = After(m_code, block->openOffset);
  } else {
    m_readCursor = After(m_code, block->closeOffset);
  }
}

void CInterpretor::ExecBlockEnd() {
  if (m_blockDepth <= 0) RaiseError(ScriptError::BLOCK_END_WITHOUT_BLOCK);
  const auto* block = CurrentBlock();
  if (block == nullptr) RaiseError(ScriptError::BAD_BLOCK_KIND);
  switch (block->kind) {
    case kBlockFor: {
      // A loop with a usable plan runs from it, or its step and condition do.
      if (RunPlannedFor(block)) return;
      MemberVariable* counter = nullptr;
      const std::uint8_t* step = m_code + block->secondExtra;
      if (block->secondExtra != 0) {
        m_readCursor = const_cast<std::uint8_t*>(step);
        counter = EvaluateStep();
      }
      bool again = true;
      if (block->firstExtra != 0) {
        m_readCursor = m_code + block->firstExtra;
        again = EvaluateCounterCondition(step, counter) != 0;
      }
      if (again) {
        m_readCursor = After(m_code, block->openOffset);
        RunForPasses(block, counter);
      } else {
        m_readCursor = After(m_code, block->closeOffset);
        PopBlock();
      }
      return;
    }
    case kBlockWhile:
      m_readCursor = m_code + block->firstExtra;
      if (EvaluateCondition() != 0) {
        m_readCursor = After(m_code, block->openOffset);
      } else {
        m_readCursor = After(m_code, block->closeOffset);
        PopBlock();
      }
      return;
    case kBlockPlain:
    case kBlockSwitch:
      PopBlock();
      StepRecord();
      return;
    case kBlockFunction:
      m_leaveBlock = 1;
      if (m_returnCell != nullptr) m_returnCell->SetInt(0);
      return;
    default:
      RaiseError(ScriptError::BAD_BLOCK_KIND);
  }
}

void CInterpretor::ExecBlockBegin() {
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  if (block == nullptr) RaiseError(ScriptError::SYNTAX);
  PushBlock(block);
  StepRecord();
}

void CInterpretor::ExecElse() {
  // The If branch ran: the whole chain of Else parts is passed over.
  do {
    m_readCursor = m_code + token_record::Operand(m_readCursor, 0);
  } while (token_record::Token(m_readCursor) == kTokElse);
}

void CInterpretor::ExecSwitch() {
  std::int32_t label = token_record::Operand(m_readCursor, 0);
  const BlockRecord* block = GetBlock(token_record::Operand(m_readCursor, 1));
  if (block == nullptr) RaiseError(ScriptError::SYNTAX);
  PushBlock(block);
  StepRecord();
  CValue selector(Services());
  selector.Assign(*EvaluateAndSkip());
  // Case expressions are evaluated one at a time, in label order, until one matches.
  while (label != 0) {
    m_readCursor = m_code + label;
    std::uint8_t* labelRecord = m_readCursor;
    if (token_record::Token(labelRecord) == kTokCase) {
      StepRecord();
      if (Evaluate()->Equals(selector)) {
        StepRecord();  // the ";" after the expression
        return;
      }
    }
    label = token_record::Operand(labelRecord, 0);
  }
  if (block->secondExtra != 0) {
    m_readCursor = m_code + block->secondExtra;
  } else {
    m_readCursor = After(m_code, block->closeOffset);
    PopBlock();
  }
}

void CInterpretor::ExecCase() {
  // A label reached by falling through: its expression is passed over.
  for (;;) {
    std::uint16_t token = token_record::Token(m_readCursor);
    if (token == kTokEnd) RaiseError(ScriptError::END_WHILE_SKIPPING);
    StepRecord();
    if (token == kTokSemicolon) return;
  }
}

void CInterpretor::ExecBreak() {
  while (m_blockDepth > 0) {
    const auto* block = CurrentBlock();
    if (block == nullptr) break;
    if (block->kind == kBlockFor || block->kind == kBlockWhile || block->kind == kBlockSwitch) {
      m_readCursor = After(m_code, block->closeOffset);
      PopBlock();
      return;
    }
    if (block->kind != kBlockPlain) break;
    PopBlock();
  }
  RaiseError(ScriptError::BREAK_OUTSIDE);
}

void CInterpretor::ExecContinue() {
  while (m_blockDepth > 0) {
    const auto* block = CurrentBlock();
    if (block == nullptr) break;
    if (block->kind == kBlockFor || block->kind == kBlockWhile) {
      m_readCursor = m_code + block->closeOffset;  // the "}" runs the step and the condition next
      return;
    }
    if (block->kind != kBlockPlain) break;
    PopBlock();
  }
  RaiseError(ScriptError::CONTINUE_OUTSIDE);
}

void CInterpretor::ExecReturnGeneral() {
  if (m_blockDepth <= 0) RaiseError(ScriptError::RETURN_OUTSIDE);
  StepRecord();
  m_leaveBlock = 1;
  if (m_returnCell == nullptr) return;
  std::uint8_t* first = m_readCursor;
  std::uint16_t token = token_record::Token(first);
  if (token == kTokSemicolon) {
    m_returnCell->SetInt(0);
    return;
  }
  if (token == kTokName) {
    // A name alone that holds an integer, the commonest end of a recursion.
    std::uint8_t* next = token_record::Next(first);
    if (token_record::Token(next) == kTokSemicolon) {
      MemberVariable* variable = FindNameVariable(first);
      if (variable != nullptr && variable->value.GetKind() == ValueKind::Integer &&
          m_returnCell->TakeOverInt(variable->value.GetInt())) {
        m_readCursor = next;
        return;
      }
    }
  }
  if (token == kTokNameCall || !TakeOverFolded(m_returnCell)) {
    // The evaluation's cell is dead once read: the return cell takes its value over.
    CValue* value = Evaluate();
    ValueKind kind = value->GetKind();
    if (kind >= ValueKind::Nothing && kind <= ValueKind::InternalInt) RaiseError(ScriptError::NOT_ASSIGNED);
    m_returnCell->TakeOver(*value);
  }
}
