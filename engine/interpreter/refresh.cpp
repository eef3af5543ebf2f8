// The refresh pass over the refresh list, in its fixed order: objects without a window, then the
// surfaces (again while refreshing one dirties another), then the objects with a window.
#include <vector>

#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/refresh.h"
#include "platform/base/clock.h"

CIRefresh::CIRefresh(CInterpretor* interpreter, bool atFront) : m_refreshInterpreter(interpreter) {
  // Without an interpreter the object stays unlisted and clean, with list id 0, which Unregister
  // accepts.
  if (interpreter == nullptr) return;
  CHandleList& list = interpreter->GetRefreshList();
  m_listId = atFront ? list.AddHead(this) : list.AddTail(this);
  m_dirty = 1;
  interpreter->SetRefreshPending(1);
}

// An override must clear m_dirty itself or call this one, or the inherited IsDirty keeps reporting
// the object as dirty.
void CIRefresh::Refresh() { m_dirty = 0; }
std::int32_t CIRefresh::IsDirty() { return m_dirty; }
std::int32_t CIRefresh::SetDirty() {
  m_dirty = 1;
  // The interpreter's flag is raised too, because RefreshAll reads it to decide whether the
  // surfaces need another cycle.
  if (m_refreshInterpreter != nullptr) m_refreshInterpreter->SetRefreshPending(1);
  return 1;
}
std::int32_t CIRefresh::HasWindow() { return 0; }

void CIRefresh::Unregister() {
  if (m_listId != 0 && m_refreshInterpreter != nullptr) m_refreshInterpreter->GetRefreshList().Remove(m_listId);
  // Clearing the id makes a second call harmless.
  m_listId = 0;
}

namespace {

bool IsSurface(const CIRefresh* object) {
  // While no hook is set, nothing counts as a surface, and windowless objects are all handled in
  // the first pass.
  auto test = GetNeighbourHooks().isSurface;
  return test != nullptr && test(object);
}

struct Entry {
  std::int32_t id;
  CIRefresh* object;
};

// The entries of the list in order, taken before any of them runs: a refresh may change the
// list, and an entry that left it is passed over without being touched.
std::vector<Entry> Snapshot(CHandleList& list) {
  std::vector<Entry> entries;
  std::int32_t id = list.UsedHead();
  while (id != 0) {
    // Next moves id on to the following entry, so the current id is saved before the call.
    std::int32_t current = id;
    if (auto* object = static_cast<CIRefresh*>(list.Next(id))) entries.push_back({current, object});
  }
  return entries;
}

bool StillListed(CHandleList& list, const Entry& entry) {
  // The pointer is compared as well, so an id that now belongs to another object does not match.
  return list.IsInUse(entry.id) && list.GetPointer(entry.id) == entry.object;
}

}  // namespace

void CInterpretor::RefreshAll() {
  // The destructor resets the flag even when a refresh throws. RaiseError reads it to avoid
  // starting a refresh inside this one.
  struct InProgress {
    std::int32_t& flag;
    explicit InProgress(std::int32_t& f) : flag(f) { flag = 1; }
    ~InProgress() { flag = 0; }
  } inProgress(m_refreshInProgress);
  m_refreshPending = 0;

  std::vector<Entry> entries = Snapshot(m_refreshList);
  for (const Entry& e : entries)
    if (StillListed(m_refreshList, e) && !e.object->HasWindow() && !IsSurface(e.object) && e.object->IsDirty())
      e.object->Refresh();

  // Marks left by the first pass are dropped, so the cycles below react only to marks made while
  // surfaces refresh.
  m_refreshPending = 0;
  std::vector<Entry> cleanSurfaces;
  for (const Entry& e : entries) {
    if (!StillListed(m_refreshList, e) || e.object->HasWindow() || !IsSurface(e.object)) continue;
    if (e.object->IsDirty())
      e.object->Refresh();
    else
      cleanSurfaces.push_back(e);
  }
  // If A was clean when visited and refreshing B then dirties it, the next cycle refreshes A and
  // removes it from the list. Each listed surface thus refreshes at most once per call, and four
  // cycles bound the loop.
  for (int cycle = 0; cycle < 4 && m_refreshPending && !cleanSurfaces.empty(); ++cycle) {
    m_refreshPending = 0;
    for (auto it = cleanSurfaces.begin(); it != cleanSurfaces.end();) {
      if (StillListed(m_refreshList, *it) && it->object->IsDirty()) {
        it->object->Refresh();
        it = cleanSurfaces.erase(it);
      } else {
        ++it;
      }
    }
  }

  m_refreshPending = 0;
  for (const Entry& e : entries)
    if (StillListed(m_refreshList, e) && e.object->HasWindow() && e.object->IsDirty()) e.object->Refresh();

  // Cleared before the hooks run, so that a mark they make stays pending after the pass.
  m_refreshPending = 0;
  NeighbourHooks& hooks = GetNeighbourHooks();
  if (hooks.redrawVisibleGroupBoxes != nullptr) hooks.redrawVisibleGroupBoxes(*this);
  if (hooks.redrawVisibleStaticTexts != nullptr) hooks.redrawVisibleStaticTexts(*this);
}

void CInterpretor::ScheduleRefresh() {
  if (!m_autoRefresh) return;
  m_refreshPending = 1;
  // The time is set one period ahead, whereas RunProgram starts it one period back: at clock 1000
  // with period 20 it becomes 1020.
  m_lastRefresh = win::timeGetTime() + m_refreshPeriod;
}

std::int32_t CInterpretor::IsApplicationActive() {
  // With no current window, or no hook to ask, the application counts as active.
  if (m_currentWindow == nullptr) return 1;
  auto test = GetNeighbourHooks().isApplicationActive;
  return test != nullptr ? test(*this) : 1;
}
