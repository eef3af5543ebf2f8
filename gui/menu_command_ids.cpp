/*
 * Hands out menu command ids in a circle and counts their carriers, so a live id is passed over.
 */
#include "gui/menu_command_ids.h"

std::uint32_t CMenuCommandIds::Take() {
  std::uint32_t id = m_last;
  // Each id gets one try, the one in m_last at the end.
  for (std::uint32_t tried = 0; tried <= kLast - kFirst; ++tried) {
    id = id >= kLast ? kFirst : id + 1;
    if (!IsLive(id)) {
      m_last = id;
      return id;
    }
  }
  return 0;
}

void CMenuCommandIds::Hold(std::uint32_t id) {
  if (id > kLast) return;
  if (m_live.size() <= id) m_live.resize(kLast + 1, 0);
  ++m_live[id];
}

void CMenuCommandIds::Release(std::uint32_t id) {
  if (IsLive(id)) --m_live[id];
}

CMenuCommandIds& MenuCommandIds() {
  static auto* ids = new CMenuCommandIds;
  return *ids;
}
