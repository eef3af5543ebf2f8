/*
 * Compares identifiers and keeps a per-thread OLE start count, which an unmatched OleUninitialize
 * leaves at 0 instead of taking it below.
 */
#include "platform/system/com.h"

#include <cstring>

namespace win::com {
namespace {
thread_local int t_ole_count = 0;
}  // namespace

bool IsEqualGUID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

HRESULT OleInitialize(void*) { return t_ole_count++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (t_ole_count > 0) --t_ole_count;
}

int OleInitializeCount() { return t_ole_count; }

}  // namespace win::com
