// Whole scripts through the interpreter, in process: compile and run each bench script.
// bench/compare_with_lua.py runs the same programs side by side with Lua 5.4.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "player/player_classes.h"

namespace {

// Times complete scripts, from source text to finished run, with one registered benchmark per
// script. ReadScript loads the text once before timing, and RunScript then builds, runs and
// destroys a new interpreter in each iteration, between InitScriptThread and ExitScriptThread.
std::string ReadScript(const std::string& name) {
  std::ifstream in(std::string(MARQUEE_BENCH_SCRIPTS) + "/" + name + ".src", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RunScript(benchmark::State& state, const char* name) {
  std::string text = ReadScript(name);
  RegisterPlayerClasses();
  InitScriptThread();
  for (auto _ : state) {
    // A new record and interpreter per iteration keep variables of one run from reaching the next;
    // their setup and teardown count in the time. The record is passed by address and outlives the
    // interpreter, which is destroyed first.
    InterpreterThreadRecord record;
    record.allClassesFlag = 1;
    auto* interpreter = new CInterpretor(0, &record);
    interpreter->Initialize(nullptr, "", nullptr, 0);
    interpreter->AddHostSource(std::string(name) + ".src", text);
    CTokenInfos receiver;
    if (!interpreter->CompileAndRun(receiver, 0, nullptr, 1)) state.SkipWithError("the script failed");
    interpreter->Destroy();
  }
  ExitScriptThread();
}

}  // namespace

// The second argument only labels the result and the third picks the file: this one is reported as
// RunScript/fib30 and reads fib.src.
BENCHMARK_CAPTURE(RunScript, fib30, "fib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, loop1e7, "loop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, strings, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, variables, "variables")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, arrays, "arrays")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, methods, "methods")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunScript, append, "append")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
