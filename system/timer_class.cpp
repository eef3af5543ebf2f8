/*
 * Runs script timers on win::SetTimer timers that have no window. Start asks the system for a
 * timer and enters its id and the object in one shared table; a tick arrives in SharedTimerProc,
 * which finds the object by id and calls Tick, and Tick posts the script's handler as an event on
 * the interpreter. Stop undoes both halves, and Destroy goes through Stop so that no entry is left
 * pointing at a deleted object.
 */
#include "system/timer_class.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/members/timer_members.h"
#include "platform/window/timers.h"

namespace {

struct TimerEntry {
  std::uintptr_t id;
  CITimer* timer;
};

// The timer table, changed only under the process-wide lock. Ticks and changes both run on the
// thread that owns the timers, so a tick never sees a change half made.
std::vector<TimerEntry>& TimerTable() {
  // Allocated once and not freed, so the table stays usable while other static objects are
  // destroyed at exit.
  static auto* table = new std::vector<TimerEntry>;
  return *table;
}

void SharedTimerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
  CITimer* timer = nullptr;
  {
    // The guard covers the lookup alone, so Tick runs without it. An id that is gone from the
    // table, such as a tick already queued when Stop ran, leaves 'timer' null and is ignored.
    ProcessLockGuard guard;
    for (const TimerEntry& entry : TimerTable()) {
      if (entry.id == id) {
        timer = entry.timer;
        break;
      }
    }
  }
  if (timer != nullptr) timer->Tick();
}

CIBaseClassImpl* MakeTimer(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CITimer(interpreter, descriptor);
}

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

}  // namespace

std::int32_t TimerTableSize() {
  ProcessLockGuard guard;
  return static_cast<std::int32_t>(TimerTable().size());
}

CITimer::CITimer(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true),
      m_run(interpreter),
      m_privateData(CValue::InitForInterpreter(interpreter.Services())) {}

void CITimer::Construct() {
  const std::int32_t count = m_run.GetArgumentCount();
  if (count > 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  // Without an argument the interval stays 0, and Start does nothing until SetInterval gives
  // another value.
  if (count == 1 && !m_run.IsArgumentMissing(0)) m_interval = NumberArgument(0);
  Create();
}

void CITimer::Destroy() {
  // Must come before the delete, because the table holds a plain pointer to this object.
  Stop();
  m_onTimeElapsed = nullptr;
  m_privateData.SetInt(0);
  CIBaseClassImpl::Destroy();
  delete this;
}

std::int32_t CITimer::NumberArgument(std::int32_t index) {
  const CValue* value = m_run.GetArgument(index);
  if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return value->GetInt();
}

void CITimer::Start() {
  // A second Start is ignored, so an object has at most one table entry. An interval changed while
  // running counts from the next Stop and Start.
  if (m_started || m_interval == 0) return;
  const win::UINT period = static_cast<win::UINT>(m_interval);
  // Without a window the system picks the id, so the entry can be added only after this call.
  const std::uintptr_t id = win::SetTimer(nullptr, 0, period, &SharedTimerProc);
  if (id == 0) return;
  {
    ProcessLockGuard guard;
    TimerTable().push_back({id, this});
  }
  m_timerId = id;
  m_started = 1;
}

void CITimer::Stop() {
  if (!m_started) return;
  win::KillTimer(nullptr, m_timerId);
  {
    ProcessLockGuard guard;
    auto& table = TimerTable();
    auto it = std::find_if(table.begin(), table.end(), [this](const TimerEntry& e) { return e.timer == this; });
    if (it != table.end()) table.erase(it);  // the others keep their order
  }
  m_timerId = 0;
  m_started = 0;
}

void CITimer::Tick() {
  // A started timer without a handler goes on ticking but posts nothing.
  if (m_onTimeElapsed == nullptr) return;
  CValue self(this);
  m_run.PostEvent(m_onTimeElapsed, this, &self);
}

void CITimer::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<TimerMember>(member_id)) {
    case TimerMember::Start:
      Start();
      return;
    case TimerMember::Stop:
      Stop();
      return;
    case TimerMember::IsStarted:
      result->SetInt(m_started);
      return;
    case TimerMember::SetInterval:
      if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
      m_interval = NumberArgument(0);
      return;
    case TimerMember::GetInterval:
      result->SetInt(m_interval);
      return;
    case TimerMember::OnTimeElapsed:
      m_onTimeElapsed = m_run.ReadHandlerAssignment();
      return;
    case TimerMember::SetPrivateData:
      if (m_run.GetArgumentCount() >= 1) m_privateData.AssignWithInterpreter(m_run.Services(), *m_run.GetArgument(0));
      return;
    case TimerMember::GetPrivateData:
      result->Assign(m_privateData);
      return;
    default:
      return;
  }
}

void RegisterTimerClass() {
  ScriptClassEntry entry;
  entry.create = &MakeTimer;
  RegisterScriptClass(kClassTimer, entry);
}
