// Scopes that save and restore the executor's state around nested execution. Each one restores
// what it saved however its scope ends, so an error that unwinds through function calls, event
// handlers or waiting member calls, and is then turned into an event, leaves the executor exactly
// as it was when the member call began.
#pragma once

#include <cstdint>
#include <new>

#include "engine/interpreter/interpreter.h"

// The handler tables (executor.cpp), indexed by token number.
extern const CInterpretor::Handler* const kStatementHandlers;
extern const CInterpretor::Handler* const kOperandHandlers;

// The variable of a key in an object's table (newest first), or null.
inline MemberVariable* FindMember(const CIBaseObjectVar* object, std::int32_t key) {
  const CVarTable& table = object->GetVarTable();
  for (std::int32_t index = table.ChainHead(key & 7); index != 0;) {
    const CVarTable::Node& node = table.LinkedNode(index);
    if (node.key == key) return node.value;
    index = node.next;
  }
  return object->GetParameterCount() != 0 ? object->FindParameter(key) : nullptr;
}

inline MemberVariable* CInterpretor::KnownNameVariable(const std::uint8_t* record) const {
  const CIBaseObjectVar* locals = m_currentLocals;
  if (locals->GetVarTable().GetCount() == 0) {
    // A function without locals of its own yet: its parameters are searched first, and found
    // at once more often than not.
    if (MemberVariable* parameter = locals->FindParameter(token_record::NameId(record))) return parameter;
  }
  // The variable this record found last in the same activation, while no table has changed
  // since (the record that the last Var marked never has an entry).
  const NameCacheEntry& entry = NameCacheEntryOf(record);
  if (entry.record == record && entry.epoch == t_nameLayoutEpoch && entry.context == m_nameContext)
    return entry.variable;
  return nullptr;
}

inline MemberVariable* CInterpretor::FindNameVariable(const std::uint8_t* record) const {
  if (MemberVariable* variable = KnownNameVariable(record)) return variable;
  return SearchNameVariable(record);
}

// Copies a value into a cell. Numbers, by far the most common, take the short way.
inline void CopyValue(CValue* to, const CValue& from) {
  switch (from.GetKind()) {
    case ValueKind::Integer:
      to->SetInt(from.GetInt());
      return;
    case ValueKind::Real:
      to->SetFloat(from.GetFloat());
      return;
    default:
      to->Assign(from);
  }
}

// The token number of a record as an index into the handler tables (numbers beyond the tables
// land on the last entry, a syntax error).
inline std::uint32_t TokenAt(const std::uint8_t* record) {
  std::uint32_t token = token_record::Token(record);
  return token < HANDLER_TABLE_SIZE ? token : HANDLER_TABLE_SIZE - 1;
}

// ExecuteBlock: the leave flag and return cell of the caller, and the statement-block level.
class BlockRunScope {
 public:
  BlockRunScope(CInterpretor& interpreter, CValue* returnCell)
      : m_interpreter(interpreter), m_leave(interpreter.m_leaveBlock), m_returnCell(interpreter.m_returnCell) {
    interpreter.m_leaveBlock = 0;
    interpreter.m_returnCell = returnCell;
    ++interpreter.m_executeDepth;
  }
  ~BlockRunScope() {
    --m_interpreter.m_executeDepth;
    m_interpreter.m_leaveBlock = m_leave;
    m_interpreter.m_returnCell = m_returnCell;
  }
  BlockRunScope(const BlockRunScope&) = delete;
  BlockRunScope& operator=(const BlockRunScope&) = delete;

 private:
  CInterpretor& m_interpreter;
  std::int32_t m_leave;
  CValue* m_returnCell;
};

// Calls inside an argument list evaluate their own arguments into the next frame. The frames
// are bounded: whatever would store into a frame beyond the last raises error 13 there.
class FrameRaise {
 public:
  explicit FrameRaise(CInterpretor& interpreter) : m_interpreter(interpreter) { ++interpreter.m_frameIndex; }
  ~FrameRaise() { --m_interpreter.m_frameIndex; }
  FrameRaise(const FrameRaise&) = delete;
  FrameRaise& operator=(const FrameRaise&) = delete;

 private:
  CInterpretor& m_interpreter;
};

// An object that running code depends on: the This of an activation, the object of a member
// call. It holds a reference, so collection leaves it alone, and a Delete of it waits until the
// last scope that holds it ends.
class RunningObjectScope {
 public:
  RunningObjectScope(CInterpretor& interpreter, CIBaseClassImpl* object) : m_interpreter(interpreter), m_object(object) {
    if (object == nullptr || object == static_cast<CIBaseClassImpl*>(&interpreter)) {
      m_object = nullptr;
      return;
    }
    interpreter.m_runningObjects.push_back(object);
    object->AddReference();
  }
  ~RunningObjectScope() {
    if (m_object == nullptr) return;
    m_object->ReleaseReference();
    m_interpreter.FinishRunning(m_object);
  }
  RunningObjectScope(const RunningObjectScope&) = delete;
  RunningObjectScope& operator=(const RunningObjectScope&) = delete;

 private:
  CInterpretor& m_interpreter;
  CIBaseClassImpl* m_object;
};

// A script function call: the caller's locals, This, read cursor, module and block depth; the
// function's block is popped (with the variables of the call) however the call ends.
class ActivationScope {
 public:
  ActivationScope(CInterpretor& interpreter, CIBaseObjectVar* activation, CIBaseObjectVar* thisObject)
      : m_interpreter(interpreter),
        m_locals(interpreter.m_currentLocals),
        m_this(interpreter.m_currentThis),
        m_cursor(interpreter.m_readCursor),
        m_module(interpreter.m_currentModule),
        m_depth(interpreter.m_blockDepth),
        m_context(interpreter.m_nameContext) {
    interpreter.m_currentLocals = activation;
    interpreter.m_currentThis = thisObject;
    interpreter.m_nameContext = ++interpreter.m_nameContextCount;
  }
  ~ActivationScope() {
    m_interpreter.m_currentModule = m_module;
    m_interpreter.m_blockDepth = m_depth;
    m_interpreter.PopBlock();
    m_interpreter.m_currentLocals = m_locals;
    m_interpreter.m_currentThis = m_this;
    m_interpreter.m_nameContext = m_context;
    m_interpreter.m_readCursor = m_cursor;
    if (m_moduleChanged) m_interpreter.SelectScriptModule();
  }
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

  void NoteModuleChange() { m_moduleChanged = true; }

 private:
  CInterpretor& m_interpreter;
  CIBaseObjectVar* m_locals;
  CIBaseObjectVar* m_this;
  std::uint8_t* m_cursor;
  std::int32_t m_module;
  std::int32_t m_depth;
  std::uint64_t m_context;
  bool m_moduleChanged = false;
};

// A script function call, in one saved frame: made with the call's activation before its
// arguments are read (This held from then on), entered once its block is pushed. However the
// call ends, an error included, it puts back the caller's locals, This, read cursor, module and block depth, drops the
// variables of the call (its parameters and locals, also those bound before it was entered)
// and gives the activation back.
class CallFrame {
 public:
  CallFrame(CInterpretor& interpreter, CIBaseObjectVar* activation)
      : m_interpreter(interpreter), m_activation(activation) {}
  [[gnu::always_inline]] ~CallFrame() {
    CInterpretor& i = m_interpreter;
    if (m_entered) {
      i.m_currentModule = m_module;
      // The call's block and whatever the body left open inside it: every variable of the
      // activation.
      m_activation->DropAllVariables();
      // The stack's entry above the depth is written before it is read again.
      i.m_blockDepth = m_depth - 1;
      i.m_currentLocals = m_locals;
      i.m_currentThis = m_this;
      i.m_nameContext = m_context;
      i.m_readCursor = m_cursor;
      if (m_moduleChanged) i.SelectScriptModule();
    }
    if (m_running != nullptr) {
      m_running->ReleaseReference();
      // Scopes end in the order they began, so the object is the last entry; only a delete
      // that waits for it needs the general way.
      if (i.m_deferredDeletes.empty() && !i.m_runningObjects.empty() && i.m_runningObjects.back() == m_running)
        i.m_runningObjects.pop_back();
      else
        i.FinishRunning(m_running);
    }
    i.ReleaseActivation(m_activation, m_entered);
  }
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // Keeps This from the moment the call begins, its arguments included, to its end (as
  // RunningObjectScope does): a Delete of it meanwhile waits until the call returns.
  void Hold(CIBaseObjectVar* thisObject) {
    CInterpretor& i = m_interpreter;
    if (thisObject == nullptr || thisObject == static_cast<CIBaseObjectVar*>(&i)) return;
    i.m_runningObjects.push_back(thisObject);
    thisObject->AddReference();
    m_running = thisObject;
  }
  // Pushes the block and makes the activation and This current.
  void Enter(const BlockRecord* block, CIBaseObjectVar* thisObject) {
    CInterpretor& i = m_interpreter;
    m_locals = i.m_currentLocals;
    m_this = i.m_currentThis;
    m_cursor = i.m_readCursor;
    m_module = i.m_currentModule;
    m_context = i.m_nameContext;
    if (static_cast<std::uint32_t>(i.m_blockDepth + 1) < i.m_blockStack.GetSize()) {
      i.m_blockStack.GetData()[++i.m_blockDepth] = const_cast<BlockRecord*>(block);
    } else {
      i.PushBlock(block);
    }
    m_depth = i.m_blockDepth;
    m_entered = true;
    i.m_currentLocals = m_activation;
    i.m_currentThis = thisObject;
    i.m_nameContext = ++i.m_nameContextCount;
  }
  void NoteModuleChange() { m_moduleChanged = true; }

 private:
  CInterpretor& m_interpreter;
  CIBaseObjectVar* m_activation;
  CIBaseObjectVar* m_running = nullptr;
  // What Enter saved; read only once it has run.
  CIBaseObjectVar* m_locals;
  CIBaseObjectVar* m_this;
  std::uint8_t* m_cursor;
  std::int32_t m_module;
  std::int32_t m_depth;
  std::uint64_t m_context;
  bool m_entered = false;
  bool m_moduleChanged = false;
};

// A guarded member call: what the executor was doing when the call began. The scopes inside
// the call put back everything they changed as an error unwinds through them; when the error
// then becomes an event, Restore puts back what is left (the value stack's top above all) so the
// script goes on after the call. The read cursor stays where the call left it: after its
// arguments, or after what the member itself read.
class ExecutionStateGuard {
 public:
  explicit ExecutionStateGuard(CInterpretor& interpreter)
      : m_interpreter(interpreter),
        m_stackTop(interpreter.m_stackTop),
        m_locals(interpreter.m_currentLocals),
        m_this(interpreter.m_currentThis),
        m_depth(interpreter.m_blockDepth),
        m_leave(interpreter.m_leaveBlock),
        m_returnCell(interpreter.m_returnCell),
        m_frame(interpreter.m_frameIndex),
        m_module(interpreter.m_currentModule),
        m_executeDepth(interpreter.m_executeDepth),
        m_nesting(interpreter.m_handlerNesting),
        m_memberId(interpreter.m_currentMemberId),
        m_nameContext(interpreter.m_nameContext) {
    ++interpreter.m_guardDepth;
  }
  ~ExecutionStateGuard() { --m_interpreter.m_guardDepth; }
  ExecutionStateGuard(const ExecutionStateGuard&) = delete;
  ExecutionStateGuard& operator=(const ExecutionStateGuard&) = delete;

  void Restore() {
    CInterpretor& i = m_interpreter;
    i.m_stackTop = m_stackTop;
    i.m_currentLocals = m_locals;
    i.m_currentThis = m_this;
    i.m_nameContext = m_nameContext;
    NoteNameLayoutChange();
    for (std::int32_t d = i.m_blockDepth; d > m_depth; --d) i.m_blockStack.ClearAt(d);
    i.m_blockDepth = m_depth;
    i.m_leaveBlock = m_leave;
    i.m_returnCell = m_returnCell;
    i.m_frameIndex = m_frame;
    i.m_currentModule = m_module;
    i.m_executeDepth = m_executeDepth;
    i.m_handlerNesting = m_nesting;
    i.m_currentMemberId = m_memberId;
  }

 private:
  CInterpretor& m_interpreter;
  std::int32_t m_stackTop;
  CIBaseObjectVar* m_locals;
  CIBaseObjectVar* m_this;
  std::int32_t m_depth;
  std::int32_t m_leave;
  CValue* m_returnCell;
  std::int32_t m_frame;
  std::int32_t m_module;
  std::int32_t m_executeDepth;
  std::int32_t m_nesting;
  std::uint16_t m_memberId;
  std::uint64_t m_nameContext;
};

// ExecuteBlock's work, made inline where a script call runs its function's body.
[[gnu::always_inline]] inline void CInterpretor::RunBlock(const std::uint8_t* first, CValue* returnCell) {
  // The previous leave flag and return cell come back however the block ends, so calls nest.
  BlockRunScope scope(*this, returnCell);
  const std::int32_t level = m_executeDepth;
  m_readCursor = const_cast<std::uint8_t*>(first);
  const Handler* statements = kStatementHandlers;
  const std::atomic<std::int32_t>* stopRequest = m_stopRequest;
  try {
    do {
      if (token_record::Token(m_readCursor) == kTokSemicolon) StepRecord();
      statements[TokenAt(m_readCursor)](*this);
      if ((m_leaveBlock | m_statementBlockCount | m_oldestEvent) == 0 && m_housekeepingCountdown > 0) {
        // Most statements: nothing to free, no block to leave, no event waiting, no pass due.
        --m_housekeepingCountdown;
      } else {
        // Texts converted for this statement go now, also while events are disabled; blocks of
        // an outer statement (one that is waiting in a call) stay.
        if (m_statementBlockCount != 0) FreeStatementBlocksFrom(level);
        if (m_leaveBlock) return;
        if (m_oldestEvent != 0 && m_eventsEnabled && m_handlerNesting == 0) RunPendingEvent();
        if (m_housekeepingCountdown >= 0) --m_housekeepingCountdown;
        if (m_housekeepingCountdown < 0 && m_eventsEnabled) HousekeepingPass();
      }
      if (stopRequest->load(std::memory_order_relaxed) != 0) {
        m_stopCode = ScriptError::END_OF_RUN;
        break;
      }
    } while (m_stopCode < 0);
  } catch (const std::bad_alloc&) {
    // Memory that the run's own containers and strings cannot have is error 15 of the statement
    // that asked for it (a block nested in a call has caught it already, at its own statement).
    RaiseError(ScriptError::NO_MEMORY);
  }
  RaiseError(m_stopCode);
}
