// Whether the processor has AVX, for the loops that have an eight-lane form beside the SSE2 one
// (both give the same bits).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MPEG_HAVE_AVX_LOOPS 1
#endif

namespace mpeg {

// Tests turn the eight-lane loops off to reach the SSE2 ones on any processor.
inline bool& AvxLoopsAllowed() {
  static bool allowed = true;
  return allowed;
}

inline bool HaveAvx() {
#if defined(MPEG_HAVE_AVX_LOOPS)
  static const bool have = __builtin_cpu_supports("avx");
  return have && AvxLoopsAllowed();
#else
  return false;
#endif
}

}  // namespace mpeg
