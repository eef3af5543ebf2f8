// The process-wide counter of menu command ids. Ids travel in the low word of WM_COMMAND: the
// first is 9001, and after 0xFFFF the counter goes on at 9001, skipping every id that a live
// item still carries. Callers take the process-wide lock around every use (MenuCommandIds()).
#pragma once

#include <cstdint>
#include <vector>

class CMenuCommandIds {
 public:
  static constexpr std::uint32_t kFirst = 9001;
  static constexpr std::uint32_t kLast = 0xFFFF;

  // The next id; 0 when every id is carried by a live item.
  std::uint32_t Take();
  // An item carrying the id was made, or went.
  void Hold(std::uint32_t id);
  void Release(std::uint32_t id);
  bool IsLive(std::uint32_t id) const { return id <= kLast && id < m_live.size() && m_live[id] != 0; }
  // The id that Take answered last (9000 before the first).
  std::uint32_t Last() const { return m_last; }
  void SetLast(std::uint32_t id) { m_last = id; }

 private:
  std::uint32_t m_last = kFirst - 1;
  std::vector<std::uint32_t> m_live;  // by id: how many live items carry it
};

// The one counter of the process; use it under ProcessLockGuard.
CMenuCommandIds& MenuCommandIds();
