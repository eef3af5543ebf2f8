// Starting and reaping a program:
//   BM_CreateProcess  CreateProcess of "/bin/true", GetExitCodeProcess every 20 us until it has ended,
//                     CloseHandle
//   BM_CreateProcessSearched  the same with the bare name "true" looked up in PATH
//   BM_PosixSpawn     posix_spawn of /bin/true and a blocking waitpid
// host-baseline: posix_spawn and waitpid are the comparison.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/ratio_reporter.h"
#include "platform/base/kernel_object.h"
#include "platform/system/process.h"

extern char** environ;

namespace {

void StartAndReap(benchmark::State& state, const char* command) {
  for (auto _ : state) {
    std::string line = command;
    win::STARTUPINFO startup{sizeof(win::STARTUPINFO)};
    win::PROCESS_INFORMATION info{};
    if (!win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::TRUE, win::NORMAL_PRIORITY_CLASS, nullptr,
                            nullptr, &startup, &info)) {
      state.SkipWithError("CreateProcess failed");
      return;
    }
    win::CloseHandle(info.hThread);
    win::DWORD code = win::STILL_ACTIVE;
    // Polled as a script polls, without taking the processor from the child.
    while (win::GetExitCodeProcess(info.hProcess, &code) && code == win::STILL_ACTIVE)
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    win::CloseHandle(info.hProcess);
  }
}
void BM_CreateProcess(benchmark::State& state) { StartAndReap(state, "/bin/true"); }
BENCHMARK(BM_CreateProcess)->Unit(benchmark::kMicrosecond);

// The same program by its bare name, looked up in PATH.
void BM_CreateProcessSearched(benchmark::State& state) { StartAndReap(state, "true"); }
BENCHMARK(BM_CreateProcessSearched)->Unit(benchmark::kMicrosecond);

void BM_PosixSpawn(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_PosixSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ratio = reporter.Ratio("BM_CreateProcess", "BM_PosixSpawn");
  if (ratio > 0) std::printf("CreateProcess / posix_spawn: %.3f (goal: 1.3 or less)\n", ratio);
  return 0;
}
