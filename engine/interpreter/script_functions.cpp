// Names at run time: how a name finds its variable (current locals, then This, then the
// globals), how script functions are called with their parameters bound in a fresh activation,
// how members and array elements of script objects are read and created, "=" and Var.
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"

namespace {

bool IsScriptObject(const CIBaseClassImpl* object) { return object->GetClassId() == kClassInterpretor; }

// Placeholders and references, which only an assignment may take.
bool IsInternalKind(ValueKind kind) { return kind >= ValueKind::Nothing && kind <= ValueKind::InternalInt; }

bool HasVariables(const CIBaseObjectVar* object) {
  return object->GetVarTable().GetCount() != 0 || object->GetParameterCount() != 0;
}

}  // namespace

MemberVariable* CInterpretor::LookupName(std::int32_t id) {
  if (MemberVariable* variable = FindMember(m_currentLocals, id)) return variable;
  if (m_currentThis != m_currentLocals)
    if (MemberVariable* variable = FindMember(m_currentThis, id)) return variable;
  if (m_currentLocals != this && m_currentThis != this) return FindMember(this, id);
  return nullptr;
}

inline MemberVariable* CInterpretor::LookupCallable(std::int32_t id) {
  if (MemberVariable* variable = FindMember(m_currentThis, id)) return variable;
  if (m_currentThis != this) return FindMember(this, id);
  return nullptr;
}

void CInterpretor::ContinueWithVariable(CValue* variable) {
  CValue* cell = ResultCell();
  switch (variable->GetKind()) {
    case ValueKind::Object: {
      CIBaseClassImpl* object = variable->GetObject();
      if (object == nullptr) RaiseError(ScriptError::NULL_OBJECT);
      if (IsScriptObject(object)) {
        AccessObjectMember(static_cast<CIBaseObjectVar*>(object), variable);
        return;
      }
      std::uint16_t next = token_record::Token(m_readCursor);
      if (next == kTokMemberCall || next == kTokMember) {
        CallBuiltinMember(object);
        return;
      }
      cell->Assign(*variable);
      cell->SetLink(variable);
      return;
    }
    case ValueKind::Function:
      cell->Assign(*variable);
      cell->SetLink(variable);
      return;
    case ValueKind::Integer:
    case ValueKind::Real: {
      // A number is copied with its link; a member of it is an error.
      CopyValue(cell, *variable);
      cell->SetLink(variable);
      std::uint16_t next = token_record::Token(m_readCursor);
      if (next == kTokMemberCall || next == kTokMember) RaiseError(ScriptError::NOT_STRING_OR_OBJECT);
      return;
    }
    default:
      AccessStringMember(variable);
      return;
  }
}

void CInterpretor::AccessStringMember(CValue* value) {
  CValue* cell = ResultCell();
  cell->Assign(*value);
  cell->SetLink(value);
  std::uint16_t next = token_record::Token(m_readCursor);
  if (next == kTokMemberCall || next == kTokMember) {
    if (value->GetKind() != ValueKind::String) RaiseError(ScriptError::NOT_STRING_OR_OBJECT);
    CallStringMember(value->GetStringOrEmpty(), false);
  }
}

void CInterpretor::CallStringMember(const char* text, bool borrow) {
  StringWrapperFactory factory = GetStringWrapperFactory();
  if (factory == nullptr) RaiseError(ScriptError::MEMBER_NOT_FOUND);
  CIBaseClassImpl* wrapper = factory(*this, text, borrow);
  if (wrapper == nullptr) RaiseError(ScriptError::NO_MEMORY);
  struct DestroyAtEnd {
    CIBaseClassImpl* object;
    ~DestroyAtEnd() { object->Destroy(); }
  } destroyAtEnd{wrapper};
  wrapper->Create();
  CallBuiltinMember(wrapper);
}

void CInterpretor::EvalVariable() { ReadFoundVariable(m_readCursor, FindNameVariable(m_readCursor)); }

void CInterpretor::ReadFoundVariable(std::uint8_t* record, MemberVariable* variable) {
  m_readCursor = token_record::Next(record);
  if (variable == nullptr) {
    CValue* cell = ResultCell();
    cell->SetPlaceholder(record);
    cell->SetLink(nullptr);
    return;
  }
  CValue* value = &variable->value;
  if (value->GetKind() <= ValueKind::Real) {
    // Numbers are by far the most common: copied with their link and done, unless a member
    // call follows (which a number cannot take).
    std::uint16_t next = token_record::Token(m_readCursor);
    if (next != kTokMemberCall && next != kTokMember) {
      CValue* cell = ResultCell();
      CopyValue(cell, *value);
      cell->SetLink(value);
      return;
    }
  }
  ContinueWithVariable(value);
}

std::int32_t CInterpretor::EvaluateIndices(std::int32_t* indices) {
  std::int32_t count = 0;
  for (;;) {
    if (count >= MAX_INDEX_COUNT) RaiseError(ScriptError::WRONG_INDEX_COUNT);
    indices[count++] = Evaluate()->GetInt();
    std::uint16_t token = token_record::Token(m_readCursor);
    StepRecord();
    if (token == kTokComma) continue;
    if (token == kTokCloseBracket) return count;
    RaiseError(ScriptError::SYNTAX);
  }
}

namespace {

// Moves past the index list of a name or member record with "[", nested lists included.
std::uint8_t* SkipIndexList(std::uint8_t* afterRecord) {
  std::int32_t depth = 1;
  std::uint8_t* p = afterRecord;
  for (;;) {
    std::uint16_t token = token_record::Token(p);
    if (token == kTokEnd) return p;
    p = token_record::Next(p);
    if (token == kTokNameIndex || token == kTokMemberIndex) ++depth;
    if (token == kTokCloseBracket && --depth == 0) return p;
  }
}

}  // namespace

void CInterpretor::EvalArrayElement() {
  std::uint8_t* record = m_readCursor;
  MemberVariable* variable = FindNameVariable(record);
  CValue* cell = ResultCell();
  if (variable == nullptr) {
    cell->SetElementReference(record);
    cell->SetLink(nullptr);
    m_readCursor = SkipIndexList(token_record::Next(record));
    if (token_record::Token(m_readCursor) != kTokAssign) RaiseError(ScriptError::NOT_ASSIGNED);
    return;
  }
  StepRecord();
  ContinueWithElement(&variable->value);
}

void CInterpretor::ContinueWithElement(CValue* holder) {
  std::int32_t indices[MAX_INDEX_COUNT];
  std::int32_t count = EvaluateIndices(indices);
  if (token_record::Token(m_readCursor) != kTokAssign) {
    // A read looks the element up and changes nothing: neither the holder nor the array's shape.
    // An integer whose cell ends the statement or an outer index list is read from its slot:
    // nothing can reach the element through the cell's link then.
    std::uint16_t next = token_record::Token(m_readCursor);
    CScriptArray* array = holder->GetArray();
    std::int32_t linear = 0;
    std::int32_t number = 0;
    if ((next == kTokSemicolon || next == kTokCloseBracket) && array != nullptr &&
        array->FindElementIndex(indices, count, &linear) && array->ReadIntegerAt(linear, &number)) {
      CValue* cell = ResultCell();
      cell->SetInt(number);
      cell->SetLink(nullptr);
      return;
    }
    CValue* element = holder->FindArrayElement(indices, count);
    if (element == nullptr) RaiseError(ScriptError::NOT_ASSIGNED);
    ContinueWithVariable(element);
    return;
  }
  // Only an assignment makes the holder an array and gives the array room for the element.
  if (CValue* element = holder->ArrayElement(indices, count)) {
    ContinueWithVariable(element);
    return;
  }
  CValue* cell = ResultCell();
  cell->SetInternalInt(holder->ArrayElementIndex(indices, count));
  cell->SetLink(holder);
}

void CInterpretor::EvalThis() {
  StepRecord();
  AccessObjectMember(m_currentThis, nullptr);
}

void CInterpretor::AccessObjectMember(CIBaseObjectVar* object, CValue* holder) {
  std::uint8_t* record = m_readCursor;
  CValue* cell = ResultCell();
  switch (token_record::Token(record)) {
    case kTokMemberCall: {
      MemberVariable* member = FindMember(object, token_record::NameId(record));
      if (member == nullptr || member->value.GetKind() == ValueKind::Nothing)
        RaiseError(ScriptError::FUNCTION_NOT_FOUND);
      CallWithActivation(object, member->value);
      return;
    }
    case kTokMember: {
      MemberVariable* member = FindMember(object, token_record::NameId(record));
      StepRecord();
      if (member != nullptr) {
        ContinueWithVariable(&member->value);
        return;
      }
      cell->SetMemberPlaceholder(record);
      cell->SetLink(object);
      if (token_record::Token(m_readCursor) != kTokAssign) RaiseError(ScriptError::NOT_ASSIGNED);
      return;
    }
    case kTokMemberIndex: {
      MemberVariable* member = FindMember(object, token_record::NameId(record));
      if (member == nullptr) {
        cell->SetMemberElementReference(record);
        cell->SetLink(object);
        m_readCursor = SkipIndexList(token_record::Next(record));
        if (token_record::Token(m_readCursor) != kTokAssign) RaiseError(ScriptError::NOT_ASSIGNED);
        return;
      }
      StepRecord();
      ContinueWithElement(&member->value);
      return;
    }
    default:
      cell->SetObject(object);
      cell->SetLink(holder);
      return;
  }
}

void CInterpretor::AccessBuiltinObject(CIBaseClassImpl* object, CValue* holder) {
  std::uint16_t next = token_record::Token(m_readCursor);
  if (next == kTokMemberCall || next == kTokMember || next == kTokMemberIndex) {
    CallBuiltinMember(object);
    return;
  }
  CValue* cell = ResultCell();
  cell->SetObject(object);
  cell->SetLink(holder);
}

inline std::uint8_t* CInterpretor::ArgumentListStart(std::int32_t frame) {
  std::uint8_t* cursor = token_record::Next(m_readCursor);
  if (frame >= ARGUMENT_FRAME_COUNT) {
    m_readCursor = cursor;
    RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
  }
  return cursor;
}

inline bool CInterpretor::ArgumentFollows(std::uint8_t*& cursor) {
  const std::uint16_t token = token_record::Token(cursor);
  cursor = token_record::Next(cursor);
  if (token == kTokComma) {
    if (token_record::Token(cursor) != kTokCloseParen) return true;
    cursor = token_record::Next(cursor);  // a trailing comma
    return false;
  }
  if (token == kTokCloseParen) return false;
  m_readCursor = cursor;
  RaiseError(ScriptError::SYNTAX);
}

inline void CInterpretor::ArgumentListEnd(std::uint8_t* cursor, std::int32_t frame, std::int32_t count) {
  m_readCursor = cursor;
  if (count > MAX_CALL_ARGUMENTS) RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
  m_argumentCounts[frame] = count;
  std::int32_t used = frame * ARGUMENT_FRAME_CELLS + count;
  if (used > m_highestUsedCell) m_highestUsedCell = used;
}

std::int32_t CInterpretor::EvaluateArguments(std::int32_t frame) {
  // The list is read with a local cursor; the interpreter's is set for each evaluation and where
  // an error may be raised.
  std::uint8_t* cursor = ArgumentListStart(frame);
  std::int32_t count = 0;
  if (token_record::Token(cursor) == kTokCloseParen) {
    cursor = token_record::Next(cursor);
  } else {
    FrameRaise raise(*this);
    CValue* cells = &m_argumentCells[frame * ARGUMENT_FRAME_CELLS];
    for (;;) {
      // The evaluation's cell is dead once read, so the argument takes its value over instead of
      // copying it (a number is copied; anything else exchanged, what the argument held going to
      // that cell).
      m_readCursor = cursor;
      if (count >= ARGUMENT_FRAME_CELLS || !TakeOverFolded(&cells[count])) {
        CValue* value = Evaluate();
        if (IsInternalKind(value->GetKind())) RaiseError(ScriptError::NOT_ASSIGNED);
        if (count < ARGUMENT_FRAME_CELLS) cells[count].TakeOver(*value);
      }
      cursor = m_readCursor;
      ++count;
      if (!ArgumentFollows(cursor)) break;
    }
  }
  ArgumentListEnd(cursor, frame, count);
  return count;
}

void CInterpretor::CheckNativeStack() {
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < m_nativeStackLimit)
    RaiseError(ScriptError::NO_MEMORY);
}

inline CIBaseObjectVar* CInterpretor::NewActivation() {
  if (m_spareActivationCount != 0) return m_spareActivations[--m_spareActivationCount];
  auto* activation = new CIBaseObjectVar(this, nullptr, true);
  activation->AddReference();
  activation->Construct();
  return activation;
}

inline void CInterpretor::ReleaseActivation(CIBaseObjectVar* activation, bool emptied) {
  if (m_teardown) return;
  // The parameters bound before a failed call was entered go now.
  if (!emptied && HasVariables(activation)) activation->DropAllVariables();
  if (m_spareActivationCount < SPARE_ACTIVATION_LIMIT && activation->GetReferrerCount() == 0) {
    m_spareActivations[m_spareActivationCount++] = activation;
    return;
  }
  activation->Destroy();
}

void CInterpretor::DestroySpareActivations() {
  while (m_spareActivationCount != 0) m_spareActivations[--m_spareActivationCount]->Destroy();
}


inline CInterpretor::ParameterList CInterpretor::ParameterListOf(const BlockRecord* block) const {
  std::uint8_t* cursor = token_record::Next(m_code + block->secondExtra);
  if (token_record::Token(cursor) != kTokOpenParen) return {cursor, false};
  return {token_record::Next(cursor), true};
}

void CInterpretor::ReadCallLayout(const BlockRecord* block, CallLayout& layout) {
  layout.body = token_record::Next(m_code + block->openOffset);
  layout.count = -1;
  ParameterList parameters = ParameterListOf(block);
  std::int32_t count = 0;
  if (parameters.more) {
    for (;;) {
      if (token_record::Token(parameters.cursor) != kTokName || count >= CIBaseObjectVar::PARAMETER_SLOTS) return;
      layout.ids[count++] = token_record::NameId(parameters.cursor);
      parameters.cursor = token_record::Next(parameters.cursor);
      if (token_record::Token(parameters.cursor) != kTokComma) break;
      parameters.cursor = token_record::Next(parameters.cursor);
    }
  }
  layout.count = count;
}

template <class SlotOf>
[[gnu::always_inline]] inline std::int32_t CInterpretor::BindArgumentsInto(std::int32_t frame, SlotOf slotOf) {
  std::uint8_t* cursor = ArgumentListStart(frame);
  if (token_record::Token(cursor) != kTokCloseParen) return BindArgumentsFrom(frame, cursor, 0, slotOf);
  m_readCursor = token_record::Next(cursor);
  m_argumentCounts[frame] = 0;
  return 0;
}

template <class SlotOf>
[[gnu::always_inline]] inline std::int32_t CInterpretor::BindArgumentsFrom(std::int32_t frame, std::uint8_t* cursor,
                                                                           std::int32_t count, SlotOf slotOf) {
  std::int32_t cellsUsed = 0;
  for (;;) {
    m_readCursor = cursor;
    CValue* target = slotOf(count);
    if (target == nullptr && count < ARGUMENT_FRAME_CELLS) {
      target = &m_argumentCells[frame * ARGUMENT_FRAME_CELLS + count];
      cellsUsed = count + 1;
    }
    // A simple argument only reads a variable; anything else is evaluated with the frame
    // raised, so that calls inside it take the frames above.
    if (target == nullptr || !TakeOverSimpleArgument(target)) {
      FrameRaise raise(*this);
      if (target == nullptr || !TakeOverFolded(target)) {
        CValue* value = Evaluate();
        if (IsInternalKind(value->GetKind())) RaiseError(ScriptError::NOT_ASSIGNED);
        if (target != nullptr) target->TakeOver(*value);
      }
    }
    cursor = m_readCursor;
    ++count;
    if (!ArgumentFollows(cursor)) break;
  }
  // The frame's cells that this call wrote; the collection clears them from the count on.
  if (cellsUsed != 0) {
    const std::int32_t used = frame * ARGUMENT_FRAME_CELLS + cellsUsed;
    if (used > m_highestUsedCell) m_highestUsedCell = used;
  }
  // Nothing reads a script call's cells once its parameters are bound: the next collection
  // may clear them all.
  m_readCursor = cursor;
  if (count > MAX_CALL_ARGUMENTS) RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
  m_argumentCounts[frame] = 0;
  return count;
}

namespace {

inline bool EndsArgument(std::uint32_t token) { return token == kTokComma || token == kTokCloseParen; }

}  // namespace

inline const CInterpretor::CallPlan& CInterpretor::CallPlanOf(const std::uint8_t* site, const BlockRecord* block) {
  CallPlan& plan = m_callPlans[(reinterpret_cast<std::uintptr_t>(site) >> 2) & (CALL_PLAN_COUNT - 1)];
  if (plan.site == site && plan.block == block && plan.program == m_foldProgram) [[likely]]
    return plan;
  return ReadCallPlan(site, block, plan);
}

const CInterpretor::CallPlan& CInterpretor::ReadCallPlan(const std::uint8_t* site, const BlockRecord* block,
                                                         CallPlan& plan) {
  // A site that calls another function keeps its arguments.
  if (plan.site != site || plan.program != m_foldProgram) ReadArgumentPlan(site, plan.arguments);
  ReadCallLayout(block, plan.layout);
  plan.site = site;
  plan.block = block;
  plan.program = m_foldProgram;
  plan.direct = plan.arguments.count <= plan.layout.count ? plan.arguments.count : -1;
  return plan;
}

void CInterpretor::ReadArgumentPlan(const std::uint8_t* site, ArgumentPlan& plan) {
  plan.count = -1;
  std::uint8_t* cursor = token_record::Next(const_cast<std::uint8_t*>(site));
  if (token_record::Token(cursor) == kTokCloseParen) {
    plan.end = token_record::Next(cursor);
    plan.count = 0;
    return;
  }
  for (std::int32_t n = 0; n < PLANNED_ARGUMENTS; ++n) {
    ArgumentPlan::Argument& argument = plan.arguments[n];
    argument = {nullptr, cursor, 0};
    std::uint8_t* next = token_record::Next(cursor);
    const std::uint32_t token = token_record::Token(cursor);
    const std::uint32_t after = token_record::Token(next);
    if (token == kTokInteger && EndsArgument(after)) {
      argument.addend = token_record::Operand(cursor, 0);
    } else if (token == kTokName && EndsArgument(after)) {
      argument.name = cursor;
    } else if (token == kTokName && (after == kTokPlus || after == kTokMinus)) {
      std::uint8_t* literal = token_record::Next(next);
      if (token_record::Token(literal) != kTokInteger) return;
      next = token_record::Next(literal);
      if (!EndsArgument(token_record::Token(next))) return;
      argument.name = cursor;
      // As the integer operators work it out: wrapping at 32 bits.
      const auto b = static_cast<std::uint32_t>(token_record::Operand(literal, 0));
      argument.addend = static_cast<std::int32_t>(after == kTokPlus ? b : 0u - b);
    } else {
      return;
    }
    cursor = next;
    if (token_record::Token(cursor) == kTokCloseParen) {
      plan.end = token_record::Next(cursor);
      plan.count = n + 1;
      return;
    }
    cursor = token_record::Next(cursor);  // the comma
    if (token_record::Token(cursor) == kTokCloseParen) return;  // a trailing comma
  }
}

// Where the arguments of a call to a function with a layout go: argument n into its parameter's
// slot, those beyond the parameters into the frame's cells (null).
struct CInterpretor::LayoutSlots {
  const CallLayout& layout;
  CIBaseObjectVar* activation;
  std::int32_t depth;
  CValue* operator()(std::int32_t n) const {
    return n < layout.count ? &activation->BindReservedParameter(layout.ids[n], depth)->value : nullptr;
  }
};

std::int32_t CInterpretor::BindLayoutArguments(const CallLayout& layout, CIBaseObjectVar* activation,
                                               std::int32_t depth, std::uint8_t* cursor, std::int32_t count) {
  if (cursor == nullptr) return BindArgumentsInto(m_frameIndex, LayoutSlots{layout, activation, depth});
  return BindArgumentsFrom(m_frameIndex, cursor, count, LayoutSlots{layout, activation, depth});
}

void CInterpretor::CallWithActivation(CIBaseObjectVar* thisObject, const CValue& function) {
  CIBaseObjectVar* activation = NewActivation();
  // The activation goes back however the call ends, with whatever parameters were bound.
  CallFrame callFrame(*this, activation);
  callFrame.Hold(thisObject);
  const std::uint16_t callToken = token_record::Token(m_readCursor);
  if (function.GetKind() == ValueKind::Function && (callToken == kTokNameCall || callToken == kTokMemberCall)) {
    const BlockRecord* block = function.GetFunction();
    const CallPlan& call = CallPlanOf(m_readCursor, block);
    const CallLayout& layout = call.layout;
    if (layout.count >= 0 && (layout.count == 0 || activation->ReserveParameterSlots())) {
      // The parameters known ahead: each argument goes straight into its parameter's slot, the
      // arguments beyond them into the frame's cells, as BindArguments reads them.
      const std::int32_t depth = m_blockDepth + 1;  // the call's block, pushed once all are read
      const ArgumentPlan& plan = call.arguments;
      std::int32_t count = call.direct;
      if (count >= 0 && m_frameIndex < ARGUMENT_FRAME_COUNT) {
        // Arguments that only read variables: each integer goes straight into its slot. One
        // that is not an integer, and those after it, go the general way.
        m_readCursor = plan.end;
        m_argumentCounts[m_frameIndex] = 0;
        for (std::int32_t n = 0; n < call.direct; ++n) {
          const ArgumentPlan::Argument& argument = plan.arguments[n];
          std::int32_t value = argument.addend;
          if (argument.name != nullptr) {
            const MemberVariable* variable = FindNameVariable(argument.name);
            if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) [[unlikely]] {
              count = BindLayoutArguments(layout, activation, depth, argument.start, n);
              break;
            }
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(variable->value.GetInt()) +
                                              static_cast<std::uint32_t>(value));
          }
          activation->BindReservedInteger(layout.ids[n], depth, value);
        }
      } else {
        count = BindLayoutArguments(layout, activation, depth, nullptr, 0);
      }
      CheckNativeStack();
      CValue* result = ResultCell();
      callFrame.Enter(block, thisObject);
      // The parameters without an argument read as the absent value.
      for (std::int32_t i = count; i < layout.count; ++i)
        activation->BindReservedParameter(layout.ids[i], m_blockDepth)->value.Assign(m_absentValue);
      if (block->module != m_currentModule) {
        m_currentModule = block->module;
        SelectScriptModule();
        callFrame.NoteModuleChange();
      }
      RunBlock(layout.body, result);
      result->SetLink(nullptr);
      return;
    }
  }
  CallWithParameterRecords(callFrame, activation, thisObject, function, callToken);
}

void CInterpretor::CallWithParameterRecords(CallFrame& callFrame, CIBaseObjectVar* activation,
                                            CIBaseObjectVar* thisObject, const CValue& function,
                                            std::uint16_t callToken) {
  // The parameter list is read with a local cursor; the interpreter's is set where an error
  // may be raised. While more is set, the next record should be a parameter's name. A value
  // that is no function binds nothing: its error comes once the arguments are evaluated.
  const BlockRecord* block = function.GetKind() == ValueKind::Function ? function.GetFunction() : nullptr;
  ParameterList parameters{nullptr, false};
  if (block != nullptr) parameters = ParameterListOf(block);
  const std::int32_t frame = m_frameIndex;
  std::int32_t count = 0;
  std::int32_t bound = 0;
  if (callToken == kTokNameCall || callToken == kTokMemberCall) count = BindArguments(frame, activation, parameters, bound);
  if (block == nullptr) {
    block = function.GetFunction();
    parameters = ParameterListOf(block);
  }
  CheckNativeStack();
  // The call's own cell takes the returned value: the body evaluates in the cells above it.
  CValue* result = ResultCell();
  {
    callFrame.Enter(block, thisObject);
    if (parameters.more) {
      // The parameters that took no argument straight: those beyond the slots, or the missing ones.
      CValue* arguments = &m_argumentCells[frame * ARGUMENT_FRAME_CELLS];
      std::uint8_t* cursor = parameters.cursor;
      for (std::int32_t i = bound;; ++i) {
        m_readCursor = cursor;
        if (token_record::Token(cursor) != kTokName) RaiseError(ScriptError::SYNTAX);
        std::int32_t key = token_record::NameId(cursor);
        MemberVariable* parameter = activation->BindParameter(key, m_blockDepth);
        if (parameter == nullptr) parameter = activation->AddVariable(key, nullptr, m_blockDepth);
        if (i < count) parameter->value.TakeOver(arguments[i]);
        else parameter->value.Assign(m_absentValue);
        cursor = token_record::Next(cursor);
        if (token_record::Token(cursor) != kTokComma) break;
        cursor = token_record::Next(cursor);
      }
      parameters.cursor = cursor;
    }
    m_readCursor = parameters.cursor;
    if (block->module != m_currentModule) {
      m_currentModule = block->module;
      SelectScriptModule();
      callFrame.NoteModuleChange();
    }
    ExecuteBlock(token_record::Next(m_code + block->openOffset), result);
  }
  result->SetLink(nullptr);
}

[[gnu::always_inline]] inline bool CInterpretor::TakeOverSimpleArgument(CValue* target) {
  const std::uint8_t* first = m_readCursor;
  const std::uint8_t* next = token_record::Next(first);
  std::uint32_t token = token_record::Token(first);
  std::uint32_t after = token_record::Token(next);
  std::int32_t value = 0;
  if (token == kTokInteger) {
    if (!EndsArgument(after)) return false;
    value = token_record::Operand(first, 0);
  } else if (token == kTokName) {
    if (!EndsArgument(after) && after != kTokPlus && after != kTokMinus) return false;
    const std::uint8_t* literal = nullptr;
    if (!EndsArgument(after)) {
      literal = token_record::Next(next);
      if (token_record::Token(literal) != kTokInteger) return false;
      next = token_record::Next(literal);
      if (!EndsArgument(token_record::Token(next))) return false;
    }
    MemberVariable* variable = FindNameVariable(first);
    if (variable == nullptr || variable->value.GetKind() != ValueKind::Integer) return false;
    value = variable->value.GetInt();
    if (literal != nullptr) {
      // As the integer operators work it out: wrapping at 32 bits.
      auto a = static_cast<std::uint32_t>(value);
      auto b = static_cast<std::uint32_t>(token_record::Operand(literal, 0));
      value = static_cast<std::int32_t>(after == kTokPlus ? a + b : a - b);
    }
  } else {
    return false;
  }
  if (!target->TakeOverInt(value)) return false;
  m_readCursor = const_cast<std::uint8_t*>(next);
  return true;
}

std::int32_t CInterpretor::BindArguments(std::int32_t frame, CIBaseObjectVar* activation, ParameterList& parameters,
                                         std::int32_t& bound) {
  // As EvaluateArguments, except that each argument whose parameter has a slot is evaluated
  // straight into it (the others go to the frame's cells, bound after the block is pushed).
  const std::int32_t depth = m_blockDepth + 1;  // the call's block, pushed once all are read
  return BindArgumentsInto(frame, [&](std::int32_t count) -> CValue* {
    if (bound != count || !parameters.more || token_record::Token(parameters.cursor) != kTokName) return nullptr;
    MemberVariable* slot = activation->BindParameter(token_record::NameId(parameters.cursor), depth);
    if (slot == nullptr) return nullptr;
    ++bound;
    parameters.cursor = token_record::Next(parameters.cursor);
    parameters.more = token_record::Token(parameters.cursor) == kTokComma;
    if (parameters.more) parameters.cursor = token_record::Next(parameters.cursor);
    return &slot->value;
  });
}

void CInterpretor::EvalCall() {
  std::int32_t id = token_record::NameId(m_readCursor);
  MemberVariable* variable = LookupCallable(id);
  if (variable == nullptr) RaiseError(ScriptError::FUNCTION_NOT_FOUND);
  if (variable->value.GetKind() != ValueKind::Function) RaiseError(ScriptError::NOT_CALLABLE);
  CallWithActivation(m_currentThis, variable->value);
}

void CInterpretor::AssignElementPlaceholder(CValue* left, CValue* right, CIBaseObjectVar* owner, std::int32_t depth) {
  auto* record = static_cast<std::uint8_t*>(left->GetReference());
  CValue value(Services());
  value.Assign(*right);
  // The index list again, from the name record; the value stack above is free for it.
  std::uint8_t* saved = m_readCursor;
  m_readCursor = token_record::Next(record);
  std::int32_t indices[MAX_INDEX_COUNT];
  std::int32_t count = EvaluateIndices(indices);
  m_readCursor = saved;
  MemberVariable* variable = owner->AddVariable(token_record::NameId(record), nullptr, depth);
  variable->value.SetInterpreter(this);
  variable->value.MakeArray();
  variable->value.SetArrayElement(indices, count, &value);
  left = m_valueStack[m_stackTop];
  left->Assign(value);
  left->SetLink(nullptr);
}

void CInterpretor::EvalAssign() {
  CValue* left = m_valueStack[m_stackTop];
  CValue* right = m_valueStack[m_stackTop + 1];
  switch (left->GetKind()) {
    case ValueKind::Nothing: {
      auto* record = static_cast<const std::uint8_t*>(left->GetReference());
      m_currentLocals->AddVariable(token_record::NameId(record), right, m_blockDepth);
      break;
    }
    case ValueKind::MemberPlaceholder: {
      auto* record = static_cast<const std::uint8_t*>(left->GetReference());
      auto* object = static_cast<CIBaseObjectVar*>(left->GetLink());
      object->AddVariable(token_record::NameId(record), right, 0);
      break;
    }
    case ValueKind::ElementReference:
      AssignElementPlaceholder(left, right, m_currentLocals, m_blockDepth);
      return;
    case ValueKind::MemberElementReference:
      AssignElementPlaceholder(left, right, static_cast<CIBaseObjectVar*>(left->GetLink()), 0);
      return;
    case ValueKind::InternalInt: {
      auto* holder = static_cast<CValue*>(left->GetLink());
      if (holder == nullptr) RaiseError(ScriptError::NOT_ASSIGNED);
      holder->SetArrayElementAt(left->GetInternalInt(), right);
      left->Assign(*right);
      left->SetLink(nullptr);
      return;
    }
    default: {
      auto* variable = static_cast<CValue*>(left->GetLink());
      if (variable == nullptr) RaiseError(ScriptError::SYNTAX);
      CopyValue(variable, *right);
      break;
    }
  }
  // The value of the assignment is the right operand's cell with its own link.
  m_valueStack[m_stackTop] = right;
  m_valueStack[m_stackTop + 1] = left;
}

MemberVariable* CInterpretor::SearchNameVariable(const std::uint8_t* record) const {
  std::int32_t id = token_record::NameId(record);
  MemberVariable* variable = FindMember(m_currentLocals, id);
  if (record == m_varMarker) return variable;
  if (variable == nullptr) {
    if (m_currentThis != m_currentLocals) variable = FindMember(m_currentThis, id);
    if (variable == nullptr && m_currentLocals != this && m_currentThis != this) variable = FindMember(this, id);
  }
  if (variable != nullptr)
    NameCacheEntryOf(record) = NameCacheEntry{record, t_nameLayoutEpoch, m_nameContext, variable};
  return variable;
}

void CInterpretor::ExecVar() {
  StepRecord();
  m_varMarker = m_readCursor;
  // The marked record is searched in the locals only from now on.
  NameCacheEntry& entry = NameCacheEntryOf(m_varMarker);
  if (entry.record == m_varMarker) entry.record = nullptr;
  Evaluate();
}
