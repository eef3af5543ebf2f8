/*
 * Asks glibc to return free heap memory; elsewhere does nothing.
 */
#include "platform/base/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace win {

int _heapmin() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return 0;
}

}  // namespace win
