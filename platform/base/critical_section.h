// Critical sections: recursive locks within the process. A CRITICAL_SECTION is constant-initialised
// to empty, so a static one may be initialised from a static initialiser of another file.
#pragma once

#include "platform/base/win_types.h"

namespace win {

struct CRITICAL_SECTION {
  void* lock = nullptr;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
// The section must not be owned; afterwards it may be initialised again.
void DeleteCriticalSection(CRITICAL_SECTION* section);

}  // namespace win
