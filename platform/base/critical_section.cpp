/*
 * Each section owns a heap-allocated std::recursive_mutex behind its untyped lock pointer, so it
 * must be initialised before it is entered, tried or left.
 */
#include "platform/base/critical_section.h"

#include <mutex>

namespace win {
namespace {

std::recursive_mutex& LockOf(CRITICAL_SECTION* section) {
  return *static_cast<std::recursive_mutex*>(section->lock);
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->lock = new std::recursive_mutex; }

void EnterCriticalSection(CRITICAL_SECTION* section) { LockOf(section).lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  // Also succeeds for the thread that already owns the section; each success needs its own leave.
  return LockOf(section).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) { LockOf(section).unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete static_cast<std::recursive_mutex*>(section->lock);
  section->lock = nullptr;
}

}  // namespace win
