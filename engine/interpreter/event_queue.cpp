// The script event queue: events are queued by notifiers and run one at a time between
// statements, never while another handler runs. A handler runs at global scope: its parameters
// and locals live in the global table at the handler's block depth, and This is the interpreter.
#include <new>

#include "engine/interpreter/execution_state.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/message_hook.h"
#include "engine/interpreter/script_event.h"

void CScriptEvent::SetArguments(const CValue* const* values, std::int32_t count) {
  argumentCount = 0;
  for (std::int32_t i = 0; i < count && i < MAX_EVENT_ARGUMENTS && values[i] != nullptr; ++i) {
    arguments[i].Assign(*values[i]);
    ++argumentCount;
  }
}

CScriptEvent* CInterpretor::MakeEvent(const BlockRecord* handler, const void* sender, const CValue* const* values) {
  if (m_queuedEventCount > m_eventLimit) RaiseError(ScriptError::EVENT_QUEUE_FULL);
  auto* event = new (std::nothrow) CScriptEvent(Services());
  if (event == nullptr) RaiseError(ScriptError::NO_MEMORY);
  try {
    event->handler = handler;
    event->sender = sender;
    event->SetArguments(values, MAX_EVENT_ARGUMENTS);
  } catch (...) {
    delete event;
    throw;
  }
  std::int32_t id = m_eventQueue.AddTail(event);
  if (id == 0) {
    delete event;
    RaiseError(ScriptError::NO_MEMORY);
  }
  event->queueId = id;
  ++m_queuedEventCount;
  if (m_oldestEvent == 0) m_oldestEvent = id;
  return event;
}

std::int32_t CInterpretor::QueueEvent(const BlockRecord* handler, const CValue* v1, const CValue* v2,
                                      const CValue* v3, const CValue* v4, const CValue* v5, const CValue* v6,
                                      const CValue* v7, const CValue* v8) {
  const CValue* values[MAX_EVENT_ARGUMENTS] = {v1, v2, v3, v4, v5, v6, v7, v8};
  return MakeEvent(handler, nullptr, values)->queueId;
}

void CInterpretor::PostEvent(const BlockRecord* handler, const void* sender, const CValue* v1, const CValue* v2,
                             const CValue* v3, const CValue* v4, const CValue* v5, const CValue* v6,
                             const CValue* v7, const CValue* v8) {
  const CValue* values[MAX_EVENT_ARGUMENTS] = {v1, v2, v3, v4, v5, v6, v7, v8};
  std::int32_t id = m_eventQueue.UsedHead();
  while (id != 0) {
    auto* event = static_cast<CScriptEvent*>(m_eventQueue.Next(id));
    // The event whose handler runs now has delivered its values already: a new one waits.
    if (event == nullptr || event->running || event->handler != handler || event->sender != sender) continue;
    event->SetArguments(values, MAX_EVENT_ARGUMENTS);
    return;
  }
  MakeEvent(handler, sender, values);
}

namespace {

// A handler run: the nesting count and the event itself. The event leaves the queue however
// the handler ends, so an error turned into an event does not leave it behind to block the queue.
class HandlerRunScope {
 public:
  HandlerRunScope(CInterpretor& interpreter, CHandleList& queue, std::int32_t& oldest, std::int32_t& count,
                  std::int32_t& nesting, CScriptEvent* event)
      : m_queue(queue), m_oldest(oldest), m_count(count), m_nesting(nesting), m_event(event) {
    (void)interpreter;
    ++m_nesting;
    event->running = true;
  }
  ~HandlerRunScope() {
    m_queue.Remove(m_event->queueId);
    delete m_event;
    --m_count;
    m_oldest = m_queue.UsedHead();
    --m_nesting;
  }
  HandlerRunScope(const HandlerRunScope&) = delete;
  HandlerRunScope& operator=(const HandlerRunScope&) = delete;

 private:
  CHandleList& m_queue;
  std::int32_t& m_oldest;
  std::int32_t& m_count;
  std::int32_t& m_nesting;
  CScriptEvent* m_event;
};

}  // namespace

void CInterpretor::BindParameters(const CValue* arguments, std::int32_t count, CIBaseObjectVar* target) {
  if (token_record::Token(m_readCursor) != kTokOpenParen) return;
  StepRecord();
  for (std::int32_t i = 0;; ++i) {
    if (token_record::Token(m_readCursor) != kTokName) RaiseError(ScriptError::SYNTAX);
    target->AddVariable(token_record::NameId(m_readCursor), i < count ? &arguments[i] : &m_absentValue, m_blockDepth);
    StepRecord();
    if (token_record::Token(m_readCursor) != kTokComma) return;
    StepRecord();
  }
}

void CInterpretor::RunPendingEvent() {
  auto* event = static_cast<CScriptEvent*>(m_eventQueue.GetPointer(m_oldestEvent));
  if (event == nullptr) {
    m_oldestEvent = m_eventQueue.UsedHead();
    return;
  }
  CheckNativeStack();
  HandlerRunScope run(*this, m_eventQueue, m_oldestEvent, m_queuedEventCount, m_handlerNesting, event);
  // A handler started inside a waiting member call must not overwrite that call's arguments.
  FrameRaise frame(*this);
  const std::int32_t f = m_frameIndex;
  if (f >= ARGUMENT_FRAME_COUNT) RaiseError(ScriptError::TOO_MANY_ARGUMENTS);
  CValue* cells = &m_argumentCells[f * ARGUMENT_FRAME_CELLS];
  for (std::int32_t i = 0; i < event->argumentCount; ++i) cells[i].Assign(event->arguments[i]);
  m_argumentCounts[f] = event->argumentCount;
  std::int32_t used = f * ARGUMENT_FRAME_CELLS + event->argumentCount;
  if (used > m_highestUsedCell) m_highestUsedCell = used;

  const BlockRecord* handler = event->handler;
  PushBlock(handler);
  ActivationScope scope(*this, this, this);
  m_readCursor = token_record::Next(m_code + handler->secondExtra);
  BindParameters(cells, event->argumentCount, this);
  CValue result(Services());
  ExecuteBlock(token_record::Next(m_code + handler->open), &result);
}

bool CInterpretor::AddMessageHook(CIBaseMessages* hook) {
  if (m_hookCount >= MESSAGE_HOOK_COUNT) return false;
  m_messageHooks[m_hookCount++] = hook;
  return true;
}

CIBaseMessages::CIBaseMessages(CInterpretor* interpreter) {
  if (interpreter != nullptr) interpreter->AddMessageHook(this);
}

std::int32_t CIBaseMessages::FilterMessage(win::MSG*) { return 0; }
