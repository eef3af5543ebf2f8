/*
 * Sets up and tears down the calling thread for scripts, and guards process-wide work with one
 * lock. ExitScriptThread undoes the setup in reverse order, leaving the window class registered.
 * Both must run on the same thread, because the atom is kept in thread-local storage.
 */
#include "engine/interpreter/script_thread.h"

#include "engine/services/neighbour_services.h"
#include "platform/base/atom_table.h"
#include "platform/base/critical_section.h"

namespace {

constexpr const char* kScriptObjectProperty = "iobj";

thread_local win::ATOM t_objectAtom = 0;

// Made on first use, which the static initialiser below forces before main; never deleted
// while any thread may still take it.
win::CRITICAL_SECTION& ProcessLock() {
  static win::CRITICAL_SECTION* section = [] {
    auto* s = new win::CRITICAL_SECTION();
    win::InitializeCriticalSection(s);
    return s;
  }();
  return *section;
}

[[maybe_unused]] const bool g_lockReady = (ProcessLock(), true);

}  // namespace

std::int32_t InitScriptThread() {
  if (auto attach = GetNeighbourHooks().attachMemoryStatistics) attach();
  RegisterMainWindowClass();
  AttachThreadToGraphics();
  // Global atoms are reference-counted by string, so each thread's add needs its own delete. A
  // failed add leaves 0, which ExitScriptThread skips.
  t_objectAtom = win::GlobalAddAtom(kScriptObjectProperty);
  return 0;
}

void ExitScriptThread() {
  if (t_objectAtom != 0) win::GlobalDeleteAtom(t_objectAtom);
  t_objectAtom = 0;
  DetachThreadFromGraphics();
  if (auto detach = GetNeighbourHooks().detachMemoryStatistics) detach();
}

std::uint16_t GetScriptObjectAtom() { return t_objectAtom; }

void EnterProcessLock() { win::EnterCriticalSection(&ProcessLock()); }
void LeaveProcessLock() { win::LeaveCriticalSection(&ProcessLock()); }
