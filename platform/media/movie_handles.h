// Relocatable memory blocks of the movie library (handles: a pointer to the block's master
// pointer), and the fixed-point helper its callers build sizes with.
#pragma once

#include <cstdint>

#include "platform/media/movie_types.h"

namespace qt {

using Ptr = char*;
using Handle = char**;
using Size = long;

// Zero-filled; null (memFullErr from MemError) when the block cannot be had.
Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
void DisposeHandle(Handle h);
// -1 for a handle that is not one of ours.
Size GetHandleSize(Handle h);
// Grows or shrinks the block (keeping its bytes, new ones zero); refused while it is locked.
void SetHandleSize(Handle h, Size size);
void HLock(Handle h);
void HUnlock(Handle h);
bool IsHandleLocked(Handle h);
// The result of the last handle call: noErr, memFullErr, or nilHandleErr (-109).
OSErr MemError();

inline constexpr OSErr nilHandleErr = -109;
inline constexpr OSErr memLockedErr = -117;

// numerator / denominator as 16.16, rounded to nearest; 0x7FFFFFFF (or its negative) when the
// denominator is 0 or the result does not fit.
Fixed FixRatio(std::int16_t numer, std::int16_t denom);

}  // namespace qt
