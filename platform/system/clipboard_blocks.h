// Global memory blocks, as the clipboard takes them: GlobalAlloc answers a handle; a moveable
// block's bytes are reached only between GlobalLock and GlobalUnlock (the lock count is kept), a
// fixed block's handle is its address. Handles are checked: an unknown one fails with
// ERROR_INVALID_HANDLE and never touches memory.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

namespace win {

using HGLOBAL = void*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;  // accepted; every block is the process's
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null with ERROR_NOT_ENOUGH_MEMORY when the bytes cannot be had.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
// Answers whether the block is still locked; FALSE with NO_ERROR when this unlock was the last.
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Answers null once freed, else the handle.
HGLOBAL GlobalFree(HGLOBAL block);

}  // namespace win
