// The script event queue and the waiting loop.
//   BM_WaitProcessorTime: a script that waits 2 seconds; the counter cpu_percent is the
//     processor time the wait took (getrusage) as a share of one core over the wall time. A
//     waiting loop that sleeps stays far under 1 %; passes counts the loop's rounds.
//   BM_QueueAndRunEvent: events per second through QueueEvent + RunPendingEvent into a script
//     handler with one argument.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/interpreter/class_factory.h"
#include "engine/compiler/class_ids.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "player/player_classes.h"

namespace {

benchmark::State* g_state = nullptr;

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor and wall time between System.GetByteOrdering() and System.GetOSRelease().
double g_cpu_start = 0;
double g_cpu = 0;
std::chrono::steady_clock::time_point g_wall_start;
double g_wall = 0;

// System.GetOS(handler) runs the benchmark loop from inside the script run, where the handler's
// code is loaded; GetByteOrdering and GetOSRelease start and stop the clocks.
class CEventPump final : public CIBaseClassImpl {
 public:
  CEventPump(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), run_(run) {}
  void Destroy() override { DestroyPlainObject(); }
  bool IsAlive() override { return true; }
  void CallMember(std::int32_t member_id) override {
    if (member_id == 1) {
      g_wall_start = std::chrono::steady_clock::now();
      g_cpu_start = ProcessorSeconds();
      return;
    }
    if (member_id == 3) {
      g_cpu = ProcessorSeconds() - g_cpu_start;
      g_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_wall_start).count();
      return;
    }
    const BlockRecord* handler = run_.GetArgument(0)->GetFunction();
    CValue argument(run_.Services(), 7);
    for (auto _ : *g_state) {
      run_.QueueEvent(handler, &argument);
      run_.RunPendingEvent();
    }
    g_state->SetItemsProcessed(g_state->iterations());
  }

 private:
  CInterpretor& run_;
};

std::int32_t RunScript(const char* text) {
  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* run = new CInterpretor(0, &record);
  std::int32_t error = -1;
  if (run->Initialize(nullptr, nullptr, nullptr, 0)) {
    CTokenInfos receiver;
    run->AddHostSource("bench.src", text);
    error = run->CompileAndRun(receiver, 0, nullptr, 1) ? 0 : receiver.GetErrorCode();
  }
  run->Destroy();
  return error;
}

void RegisterProbe() {
  ScriptClassEntry entry;
  entry.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    return new (std::nothrow) CEventPump(run, d);
  };
  RegisterScriptClass(kClassSystem, entry);
}

// Passes of the waiting loop, counted through the first of its polls.
int g_passes = 0;
void CountPass(CInterpretor&) { ++g_passes; }

void BM_WaitProcessorTime(benchmark::State& state) {
  auto* saved = GetNeighbourHooks().updateSurfaceVideos;
  GetNeighbourHooks().updateSurfaceVideos = &CountPass;
  RegisterPlayerClasses();
  RegisterProbe();
  for (auto _ : state) {
    if (RunScript("System.GetByteOrdering();\nWait(2000);\nSystem.GetOSRelease();\n") != 0)
      state.SkipWithError("the script failed");
    state.counters["cpu_percent"] = 100.0 * g_cpu / g_wall;
    state.counters["wall_s"] = g_wall;
    state.counters["passes"] = g_passes;
  }
  UnregisterScriptClass(kClassSystem);
  GetNeighbourHooks().updateSurfaceVideos = saved;
}
BENCHMARK(BM_WaitProcessorTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QueueAndRunEvent(benchmark::State& state) {
  RegisterPlayerClasses();
  RegisterProbe();
  g_state = &state;
  if (RunScript("total = 0;\nFunction H(n) { total = total + n; }\nSystem.GetOS(H);\n") != 0)
    state.SkipWithError("the script failed");
  UnregisterScriptClass(kClassSystem);
}
BENCHMARK(BM_QueueAndRunEvent);

}  // namespace

BENCHMARK_MAIN();
