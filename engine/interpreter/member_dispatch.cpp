// Calls on built-in objects: the member name is resolved once and cached in the token, the
// arguments go into the current argument frame, and the call goes to the object's CallMember
// (through the error guard) or to the class's table of static functions.
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"
#include "engine/compiler/member_lookup_table.h"

std::int32_t CInterpretor::ResolveMember(std::uint8_t* record, std::int32_t classId) {
  // Cache words: the member id, and the class id + 1 it was resolved for (0: not resolved).
  std::uint32_t cachedId = token_record::CacheWord(record, 0);
  if (cachedId != 0 && token_record::CacheWord(record, 1) == static_cast<std::uint32_t>(classId + 1))
    return static_cast<std::int32_t>(cachedId);
  const ClassDescriptor* descriptor = GetClassDescriptor(classId);
  const char* name = GetIdentifierName(token_record::NameId(record));
  const MemberRecord* member =
      descriptor != nullptr && name != nullptr ? FindMemberByName(descriptor->lookup_table, name) : nullptr;
  if (member == nullptr) RaiseError(ScriptError::MEMBER_NOT_FOUND);
  token_record::SetCacheWord(record, 0, static_cast<std::uint32_t>(member->number));
  token_record::SetCacheWord(record, 1, static_cast<std::uint32_t>(classId + 1));
  return member->number;
}

void CInterpretor::DispatchGuarded(CIBaseClassImpl* object, std::int32_t memberId) {
  CValue* result = ResultCell();
  result->SetLink(nullptr);
  RunningObjectScope running(*this, object);
  ExecutionStateGuard state(*this);
  m_convertedAtDepth = 0;
  object->GuardedCallMember(memberId);
  // A call whose error became an event counts as finished, with a defined result.
  if (m_convertedAtDepth == m_guardDepth) {
    m_convertedAtDepth = 0;
    state.Restore();
    result->SetInt(0);
  }
}

void CInterpretor::CallStaticFunction(std::int32_t classId, std::int32_t memberId) {
  const ScriptClassEntry* entry = FindScriptClass(classId);
  std::int32_t k = entry != nullptr ? memberId - entry->firstStaticId - 1 : -1;
  if (entry == nullptr || k < 0 || k >= entry->staticCount || entry->statics[k] == nullptr)
    RaiseError(ScriptError::MEMBER_NOT_FOUND);
  entry->statics[k](*this);
}

void CInterpretor::CallBuiltinMember(CIBaseClassImpl* object) {
  std::uint8_t* record = m_readCursor;
  std::int32_t classId = object->GetClassId();
  std::int32_t memberId = ResolveMember(record, classId);
  if (token_record::Token(record) == kTokMemberCall) {
    // With an argument list the call always goes to CallMember, also for a static id. The
    // object is kept while its arguments are evaluated: a Delete of it meanwhile waits until
    // the call returns.
    RunningObjectScope held(*this, object);
    EvaluateArguments(m_frameIndex);
    m_currentMemberId = static_cast<std::uint16_t>(memberId);
    DispatchGuarded(object, memberId);
    return;
  }
  StepRecord();
  if (m_frameIndex >= ARGUMENT_FRAME_COUNT) RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
  m_argumentCounts[m_frameIndex] = 0;
  m_currentMemberId = static_cast<std::uint16_t>(memberId);
  const ScriptClassEntry* entry = FindScriptClass(classId);
  std::int32_t firstStatic = entry != nullptr ? entry->firstStaticId : 0x7FFF;
  if (classId == kClassMath || classId == kClassDisk || classId == kClassEditor || memberId < firstStatic) {
    DispatchGuarded(object, memberId);
  } else {
    // Static functions run without the guard: their errors are never turned into events.
    ResultCell()->SetLink(nullptr);
    CallStaticFunction(classId, memberId);
  }
}

void CInterpretor::CallStaticMember() {
  std::int32_t classId = token_record::Token(m_readCursor);
  StepRecord();
  if (token_record::Token(m_readCursor) != kTokMember) RaiseError(ScriptError::SYNTAX);
  std::int32_t memberId = ResolveMember(m_readCursor, classId);
  m_currentMemberId = static_cast<std::uint16_t>(memberId);
  StepRecord();
  ResultCell()->SetLink(nullptr);
  CallStaticFunction(classId, memberId);
}

void CInterpretor::CallSingleton(Singleton which) {
  StepRecord();
  CIBaseClassImpl* object = m_singletons[static_cast<int>(which)];
  // A singleton this player does not build answers like the Editor, which never exists.
  if (object == nullptr) RaiseError(ScriptError::NULL_OBJECT);
  CallBuiltinMember(object);
}

void CInterpretor::EvalMath() { CallSingleton(Singleton::Math); }
void CInterpretor::EvalDisk() { CallSingleton(Singleton::Disk); }
void CInterpretor::EvalKeyboard() { CallSingleton(Singleton::Keyboard); }
void CInterpretor::EvalSystem() { CallSingleton(Singleton::System); }
void CInterpretor::EvalProgram() { CallSingleton(Singleton::Program); }
void CInterpretor::EvalDisplay() { CallSingleton(Singleton::Display); }
void CInterpretor::EvalEditor() { RaiseError(ScriptError::NULL_OBJECT); }

void CInterpretor::EvalCurWindow() {
  if (m_currentWindow == nullptr) RaiseError(ScriptError::NO_CURRENT_WINDOW);
  StepRecord();
  std::uint16_t next = token_record::Token(m_readCursor);
  if (next == kTokMemberCall || next == kTokMember) {
    CallBuiltinMember(m_currentWindow);
    return;
  }
  CValue* cell = ResultCell();
  cell->SetObject(m_currentWindow);
  cell->SetLink(nullptr);
}

const BlockRecord* CInterpretor::ReadHandlerAssignment() {
  if (token_record::Token(m_readCursor) != kTokAssign) RaiseError(ScriptError::FUNCTION_EXPECTED);
  StepRecord();
  CValue* value = Evaluate();
  ValueKind kind = value->GetKind();
  if ((kind == ValueKind::Integer || kind == ValueKind::Real || kind == ValueKind::String) && value->GetInt() == 0)
    return nullptr;
  return value->GetFunction();
}

void CInterpretor::StopIfNoWindows() {
  if (m_instanceLists[kClassWindow].UsedHead() == 0) m_stopCode = ScriptError::END_OF_RUN;
}
