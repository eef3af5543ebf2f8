// CIRefresh: the refresh interface of windows, controls, surfaces and video players. Drawing and
// window changes only mark an object dirty; the refresh pass brings the dirty ones up to date.
#pragma once

#include <cstdint>

class CInterpretor;

class CIRefresh {
 public:
  // Registers the object at the head (surfaces) or the tail (windows, controls) of the
  // interpreter's refresh list and marks it dirty.
  CIRefresh(CInterpretor* interpreter, bool atFront);
  CIRefresh(const CIRefresh&) = delete;
  CIRefresh& operator=(const CIRefresh&) = delete;
  // Does not unregister: the owning class calls Unregister when it is destroyed.
  virtual ~CIRefresh() = default;

  virtual void Refresh();
  virtual std::int32_t IsDirty();
  virtual std::int32_t SetDirty();
  virtual std::int32_t HasWindow();

  void Unregister();
  std::int32_t GetListId() const { return m_listId; }

 protected:
  std::int32_t m_dirty = 0;
  std::int32_t m_listId = 0;
  CInterpretor* m_refreshInterpreter;
};
