// Housekeeping between statements, the throttled message pump, the waiting loop of Program.Wait
// and the per-statement text blocks.
#include <algorithm>

#include "engine/foundation/memory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/message_hook.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/foundation/script_errors.h"
#include "platform/base/clock.h"
#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_types.h"

// Does the interpreter's periodic work: freeing blocks tied to statements, stepping animations,
// collecting objects, refreshing windows and pumping messages. It is reached in two ways:
// HousekeepingPass does a throttled round between statements, while Wait goes through PumpFor,
// which loops over messages, polls and RunHousekeeping until its span is over. Both ways share
// m_lastAnimationTick and m_lastRefresh, so neither repeats work the other has just done. Times
// are unsigned millisecond ticks and are compared by subtraction, which stays right when the
// counter wraps.
void* CInterpretor::AllocStatementTemp(std::int32_t size) {
  if (m_statementBlockCount >= STATEMENT_BLOCK_COUNT || size < 0) return nullptr;
  char* block = nullptr;
  if (!AllocMemory(static_cast<std::size_t>(size), &block)) return nullptr;
  m_statementBlocks[m_statementBlockCount] = block;
  // The depth is stored beside the block so that FreeStatementBlocksFrom can tell the blocks of a
  // finished statement from those of statements still running around it.
  m_statementBlockLevels[m_statementBlockCount] = m_executeDepth;
  ++m_statementBlockCount;
  return block;
}

// Raises an error where AllocStatementTemp returns null. The count is tested first so that a full
// table is reported as OPERATION_FAILED and not as NO_MEMORY.
char* CInterpretor::AllocStatementText(std::size_t size) {
  if (m_statementBlockCount >= STATEMENT_BLOCK_COUNT) RaiseError(ScriptError::OPERATION_FAILED);
  void* block = AllocStatementTemp(static_cast<std::int32_t>(size));
  if (block == nullptr) RaiseError(ScriptError::NO_MEMORY);
  return static_cast<char*>(block);
}

// Pops from the end while the recorded depth is at least the given one. With depths 1, 1, 2, 3 and
// level 2, the last two blocks go and the first two stay.
void CInterpretor::FreeStatementBlocksFrom(std::int32_t level) {
  // Blocks of inner statements always stand behind those of the statements around them.
  while (m_statementBlockCount > 0 && m_statementBlockLevels[m_statementBlockCount - 1] >= level) {
    --m_statementBlockCount;
    FreeMemory(&m_statementBlocks[m_statementBlockCount]);
  }
}

void CInterpretor::RunAnimation(std::uint32_t now) {
  if (m_animatedCount <= 0 || now - m_lastAnimationTick < m_animationPeriod) return;
  std::int32_t id = m_animatedObjects.UsedHead();
  while (id != 0) {
    // Next hands back the object and moves id on, so the cursor has already left the object when
    // Advance runs.
    auto* object = static_cast<CAnimStepper*>(m_animatedObjects.Next(id));
    if (object != nullptr) object->Advance(now);
  }
  // Set to now and not to the last tick plus a period, so missed periods are not made up: a gap of
  // 180 ms with a period of 50 gives one step.
  m_lastAnimationTick = now;
}

void CInterpretor::HousekeepingPass() {
  m_housekeepingCountdown = m_housekeepingInterval;
  // While nothing animates and no refresh waits, only the message pump needs the time, and it
  // runs at most once per 50 ms: the clock is then read on every fourth pass only (a few dozen
  // statements apart), which keeps reading it off the statement loop. The commonest pass, with
  // nothing to free or collect either, saves no registers.
  const bool timed = m_animatedCount > 0 || (m_refreshPending && m_autoRefresh);
  if (!timed && m_untimedPasses > 0 && m_statementBlockCount == 0 && m_creations <= m_collectionThreshold) {
    --m_untimedPasses;
    return;
  }
  FullHousekeepingPass(timed);
}

void CInterpretor::FullHousekeepingPass(bool timed) {
  // Frees blocks of this depth and deeper; the enclosing statements keep theirs.
  FreeStatementBlocksFrom(m_executeDepth);
  if (!timed && m_untimedPasses > 0) {
    --m_untimedPasses;
    // Collection depends on a count and not on time, so it need not wait for a pass that reads the
    // clock.
    if (m_creations > m_collectionThreshold) CollectObjects();
    return;
  }
  m_untimedPasses = UNTIMED_PASS_COUNT;
  std::uint32_t now = win::timeGetTime();
  RunAnimation(now);
  if (m_creations > m_collectionThreshold) CollectObjects();
  if (m_refreshPending && m_autoRefresh && now - m_lastRefresh >= m_refreshPeriod) {
    RefreshAll();
    // Uses the time read before RefreshAll, so the time spent refreshing counts towards the next
    // period.
    m_lastRefresh = now;
  }
  PumpMessages(now);
}

// Asks the hooks in index order; the first answer other than 0 is final and later hooks do not see
// the message.
std::int32_t CInterpretor::FilterMessage(win::MSG* message) {
  for (std::int32_t i = 0; i < m_hookCount; ++i) {
    std::int32_t answer = m_messageHooks[i]->FilterMessage(message);
    if (answer != 0) return answer;
  }
  return 0;
}

void CInterpretor::DispatchMessage(win::MSG* message) {
  // Only the answer 2 swallows the message. An answer of 1 ends the hook search, but the message
  // is still translated and dispatched.
  if (FilterMessage(message) == 2) return;
  win::TranslateMessage(message);
  win::DispatchMessage(message);
}

void CInterpretor::RunPolls() {
  UpdateSurfaceVideos(*this);
  UpdateQTimeMovies(*this);
  PollVyxLibrary(*this);
  DispatchDownloadEvents(*this);
}

void CInterpretor::PumpMessages(std::uint32_t now) {
  if (now - m_lastPumpTime <= 50) return;
  // Stored before dispatching, so a pump entered again from a window procedure within 50 ms
  // returns at once.
  m_lastPumpTime = now;
  win::MSG message{};
  if (m_speed >= 100 || win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
      if (win::GetMessage(&message, nullptr, 0, 0) == 0) continue;  // WM_QUIT is dropped here
      DispatchMessage(&message);
    }
  } else {
    // The lower the speed, the longer an idle pump gives up the processor: speed 0 waits up to 50
    // ms, speed 50 up to 25 ms, and speed 99 gives 50 / 100, which is 0.
    win::DWORD timeout = static_cast<win::DWORD>((5000 - 50 * m_speed) / 100);
    // Input ends the wait early, but the message is left in the queue for a later pump.
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, timeout, win::QS_ALLINPUT);
  }
  RunPolls();
}

bool CInterpretor::IsMessageWaiting() {
  win::MSG message{};
  return win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE) != 0;
}

void CInterpretor::SleepUntilDue(std::uint32_t timeout) {
  win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, timeout, win::QS_ALLINPUT);
}

// Returns 1 when WM_QUIT arrives and 0 when the span is over. The test for the end comes last, so
// even a span of 0 handles one waiting message and does one round of polls and housekeeping.
std::int32_t CInterpretor::PumpFor(std::int32_t milliseconds) {
  const std::uint32_t start = win::timeGetTime();
  const std::uint32_t span = milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0u;
  win::MSG message{};
  for (;;) {
    if (win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE)) {
      if (win::GetMessage(&message, nullptr, 0, 0) == 0) return 1;
      DispatchMessage(&message);
    }
    RunPolls();
    RunHousekeeping();
    if (!WaitUntilDue(start, span)) return 0;
  }
}

std::int32_t CInterpretor::Wait(std::int32_t milliseconds) {
  // Inside an event handler there is no waiting: the nesting count goes back at once, and it is
  // not 0.
  if (m_handlerNesting != 0) return m_handlerNesting;
  return PumpFor(milliseconds);
}

// Gives the longest sleep that misses nothing. With 200 ms of the span left and an animation last
// stepped 20 ms ago at a period of 50, the answer is at most 30; 0 means there is work now.
std::uint32_t CInterpretor::TimeUntilDue(std::uint32_t now, std::uint32_t start, std::uint32_t span) const {
  const std::uint32_t elapsed = now - start;
  if (elapsed >= span) return 0;
  if (m_handlerNesting == 0 && m_oldestEvent != 0) return 0;  // the next pass runs it
  std::uint32_t timeout = span - elapsed;
  const auto until = [now](std::uint32_t last, std::uint32_t period) {
    const std::uint32_t since = now - last;
    return since >= period ? 0u : period - since;
  };
  if (m_animatedCount > 0) timeout = std::min(timeout, until(m_lastAnimationTick, m_animationPeriod));
  // A refresh in progress is left out because RunHousekeeping would not start another; counting it
  // as due would give 0 each time and make the waiting loop spin.
  if (m_refreshPending && m_autoRefresh && !m_refreshInProgress)
    timeout = std::min(timeout, until(m_lastRefresh, m_refreshPeriod));
  // The cap brings PumpFor back to RunPolls regularly, even when nothing else is due.
  return std::min(timeout, WAIT_POLL_INTERVAL_MS);
}

bool CInterpretor::WaitUntilDue(std::uint32_t start, std::uint32_t span) {
  std::uint32_t now = win::timeGetTime();
  if (now - start >= span) return false;
  // Must come before the sleep: a message already seen by PeekMessage no longer counts as new
  // input and would not wake MsgWaitForMultipleObjects.
  if (IsMessageWaiting()) return true;
  const std::uint32_t timeout = TimeUntilDue(now, start, span);
  if (timeout == 0) return true;
  SleepUntilDue(timeout);
  now = win::timeGetTime();
  return now - start < span;
}

void CInterpretor::RunHousekeeping() {
  // A long wait must not keep the host waiting for its stop request.
  if (m_stopCode == -1 && m_threadRecord != nullptr && m_threadRecord->stopRequest.load(std::memory_order_relaxed) != 0)
    m_stopCode = ScriptError::END_OF_RUN;
  // The value -1 stands for no stop. A code set earlier is kept, since the host's request is
  // looked at only while none is set.
  if (m_stopCode != -1) RaiseError(m_stopCode);
  std::uint32_t now = win::timeGetTime();
  RunAnimation(now);
  // Never from inside a refresh pass: a window procedure that runs during one lands here.
  if (!m_refreshInProgress && m_refreshPending && m_autoRefresh && now - m_lastRefresh >= m_refreshPeriod) {
    RefreshAll();
    m_lastRefresh = now;
  }
  // Events start only outside handlers and modal loops, so one handler does not interrupt another
  // from here.
  if (m_handlerNesting == 0 && m_modalLoops == 0 && m_oldestEvent != 0) RunPendingEvent();
}
