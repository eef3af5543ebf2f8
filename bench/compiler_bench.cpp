// Compiling a generated script of about 1 MB (functions, globals, strings, loops and calls)
// through the tokenizer and the parser. The goal is well under 50 ms per compile.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/ref_string_array.h"

namespace {

// Adds whole functions until the target is reached, so the text can run past it by less than one
// function. The counter gives each function and its globals names of their own.
std::string GenerateScript(std::size_t targetBytes) {
  std::string text;
  char buffer[1024];
  for (int n = 0; text.size() < targetBytes; ++n) {
    // Eight values of n and one of n % 97 match the nine %d in order, and %% leaves a single
    // percent sign. Function 100 writes to table row 3. Text beyond the 1024-byte buffer would be
    // cut off.
    std::snprintf(buffer, sizeof buffer,
                  "// Function %d of the generated script\r\n"
                  "gName%d = \"Global string number %d\";\r\n"
                  "Function Func%d(a, b, c)\r\n"
                  "{\r\n"
                  "  Var local = a * 2 + b / 3 - c %% 5;\r\n"
                  "  If (local > 100) { gTotal%d += local; } Else { gTotal%d -= 1; }\r\n"
                  "  For (i = 0; i < 10; i++) { Write(\"Text number %d \" + i); }\r\n"
                  "  While (local > 0) local -= Random(5);\r\n"
                  "  Switch (a) { Case 1: s = 'one'; Break; Default: s = gName%d.Length(); }\r\n"
                  "  table[%d, 2] = obj.Member(local, , 0x1F).Field;\r\n"
                  "  Return Max(local, 0b1011) + 1.5e2;\r\n"
                  "}\r\n",
                  n, n, n, n, n, n, n, n, n % 97);
    text += buffer;
  }
  return text;
}

// The script and the registry tables are made once, outside the measured loop.
void BM_CompileOneMegabyte(benchmark::State& state) {
  const std::string script = GenerateScript(1 << 20);
  CClassRegistry registry;
  CRefStringArray names;
  ListBuiltinClassNames(names);
  registry.BuildTables(names);
  for (auto _ : state) {
    // A new object for each pass keeps the code of one pass out of the next; its construction and
    // destruction are measured too.
    CTokenInfos program;
    program.AddSourceText(script.c_str(), static_cast<std::int32_t>(script.size()), 0, "Main://Scripts/Big.src", 1);
    if (!registry.CompileSources(program)) state.SkipWithError("the generated script did not compile");
    benchmark::DoNotOptimize(program.GetCode());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(script.size()));
}
BENCHMARK(BM_CompileOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
