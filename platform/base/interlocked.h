// Interlocked operations on 32-bit values shared between threads (reference counts, busy flags).
// Every operation is a full barrier, as the callers expect of the Windows originals.
#pragma once

#include <atomic>

#include "platform/base/win_types.h"

namespace win {

// Answers the incremented value.
inline LONG InterlockedIncrement(LONG* target) {
  return std::atomic_ref<LONG>(*target).fetch_add(1, std::memory_order_seq_cst) + 1;
}

// Answers the decremented value.
inline LONG InterlockedDecrement(LONG* target) {
  return std::atomic_ref<LONG>(*target).fetch_sub(1, std::memory_order_seq_cst) - 1;
}

// Stores value; answers the value that was there before.
inline LONG InterlockedExchange(LONG* target, LONG value) {
  return std::atomic_ref<LONG>(*target).exchange(value, std::memory_order_seq_cst);
}

// Adds value; answers the value that was there before.
inline LONG InterlockedExchangeAdd(LONG* target, LONG value) {
  return std::atomic_ref<LONG>(*target).fetch_add(value, std::memory_order_seq_cst);
}

// Stores exchange when the target holds comparand; answers the value that was there before.
inline LONG InterlockedCompareExchange(LONG* target, LONG exchange, LONG comparand) {
  std::atomic_ref<LONG>(*target).compare_exchange_strong(comparand, exchange, std::memory_order_seq_cst);
  return comparand;
}

}  // namespace win
