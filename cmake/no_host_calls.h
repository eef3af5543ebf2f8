// Force-included into every C++ file above platform/ (cmake/Marquee.cmake): files, clocks and
// processes are reached only through platform/, so the C library's and the operating system's
// own calls for them that the standard headers declare are poisoned here, and naming one is a
// compile error. The headers that declare the rest (<fcntl.h>, <fstream>, <filesystem>, ...)
// are kept out by tools/check-includes.
//
// A poisoned identifier may not appear after this point in any form, declarations included, so
// the C headers that declare these calls, and the few standard headers that use one of the
// words themselves (std::time, locale::time), are included first; when a file includes them
// again their include guards keep them from being read twice. The same goes for the one
// platform name that is also such a word (MSG::time), and for GoogleTest in test programs and
// Google Benchmark in benchmarks (MARQUEE_POISON_TEST_HEADERS, MARQUEE_POISON_BENCH_HEADERS).
#pragma once

#ifdef __cplusplus

#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <ios>

#include "platform/window/window_types.h"

#ifdef MARQUEE_POISON_TEST_HEADERS
#include <gtest/gtest.h>
#endif
#ifdef MARQUEE_POISON_BENCH_HEADERS
#include <benchmark/benchmark.h>
#endif

// Files and folders: platform/system (CreateFile, ReadFile, ...) and engine/foundation/file_handles.h.
#pragma GCC poison fopen fopen64 freopen freopen64 fdopen tmpfile tmpfile64 tmpnam tmpnam_r tempnam
#pragma GCC poison fmemopen open_memstream popen pclose gzopen gzopen64 gzdopen
#pragma GCC poison openat openat64 creat creat64 dup dup2 dup3 pipe pipe2
#pragma GCC poison unlink unlinkat rmdir mkdir mkdirat mkdtemp mkstemp mkstemps mkostemp mkostemps
#pragma GCC poison chdir fchdir getcwd get_current_dir_name realpath canonicalize_file_name
#pragma GCC poison readlink readlinkat symlinkat chown fchown lchown
#pragma GCC poison truncate truncate64 ftruncate ftruncate64
// Time: platform/base/clock.h (timeGetTime, GetTickCount, CalendarSeconds) and the waits.
#pragma GCC poison time clock_gettime clock_getres clock_settime gettimeofday settimeofday
#pragma GCC poison localtime localtime_r gmtime gmtime_r mktime timegm timelocal asctime asctime_r
#pragma GCC poison ctime ctime_r difftime strftime strptime
#pragma GCC poison sleep usleep alarm setitimer getitimer timer_create timer_settime timer_delete
// Processes: platform/base/thread.h for threads; no program starts another one.
#pragma GCC poison fork vfork execl execlp execle execv execvp execvpe execve fexecve
#pragma GCC poison system posix_spawn posix_spawnp wait3 wait4 waitpid waitid kill killpg

#endif  // __cplusplus
