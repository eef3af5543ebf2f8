/*
 * Wraps a mutex and a scope guard that holds it until destruction; a thread already inside must
 * not enter the lock again.
 */
#pragma once

#include <mutex>

class cLayerLock {
 public:
  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

class cLayerLockGuard {
 public:
  explicit cLayerLockGuard(cLayerLock& lock) : m_lock(lock) { m_lock.Enter(); }
  ~cLayerLockGuard() { m_lock.Leave(); }
  cLayerLockGuard(const cLayerLockGuard&) = delete;
  cLayerLockGuard& operator=(const cLayerLockGuard&) = delete;

 private:
  cLayerLock& m_lock;
};
