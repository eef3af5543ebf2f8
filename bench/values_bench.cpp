// Value arithmetic and text appending on script values.
//
// The append benchmarks run s = s + "x" for 10 000 and 100 000 rounds and let the library fit
// the growth: appending keeps one buffer that grows geometrically, so the total work is linear
// in the length reached, not quadratic.
#include <benchmark/benchmark.h>

#include "engine/tests/value_test_interpretor.h"

namespace {

// (a + b * c) % d - e on integers, one statement's worth of operators per round.
void BM_IntegerArithmetic(benchmark::State& state) {
  FakeInterpretor interpreter;
  CValue a(&interpreter, 17), b(&interpreter, 3), c(&interpreter, 5), d(&interpreter, 1000), e(&interpreter, 2);
  CValue cell(&interpreter), term(&interpreter);
  for (auto _ : state) {
    term.Assign(b);
    term.Multiply(c);
    cell.Assign(a);
    cell.Add(term);
    cell.Modulo(d);
    cell.Subtract(e);
    a.Assign(cell);
    benchmark::DoNotOptimize(a.GetInt());
  }
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_IntegerArithmetic);

// The same with reals, and an integer operand that is promoted on the way.
void BM_MixedArithmetic(benchmark::State& state) {
  FakeInterpretor interpreter;
  CValue a(&interpreter), b(&interpreter), c(&interpreter, 5), d(&interpreter);
  a.SetFloat(1.5);
  b.SetFloat(0.25);
  d.SetFloat(1000.0);
  CValue cell(&interpreter), term(&interpreter);
  for (auto _ : state) {
    term.Assign(b);
    term.Multiply(c);
    cell.Assign(a);
    cell.Add(term);
    cell.Modulo(d);
    a.Assign(cell);
    benchmark::DoNotOptimize(a.GetFloat());
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_MixedArithmetic);

// The "+" of s = s + "x": the left cell's text grows in place.
void BM_StringAppend(benchmark::State& state) {
  FakeInterpretor interpreter;
  CValue x(&interpreter, "x", false);
  for (auto _ : state) {
    CValue s(&interpreter, "", false);
    for (std::int64_t i = 0; i < state.range(0); ++i) s.Add(x);
    benchmark::DoNotOptimize(s.GetStringLength());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The whole statement as the evaluator can run it without copying: the variable's text moves
// into the operand cell, "+" appends, and "=" moves the result back.
void BM_AppendStatement(benchmark::State& state) {
  FakeInterpretor interpreter;
  CValue literal(&interpreter, "x", false);
  CValue left(&interpreter), right(&interpreter);
  for (auto _ : state) {
    CValue s(&interpreter, "", false);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      left.Swap(s);
      right.Assign(literal);
      left.Add(right);
      s.Swap(left);
    }
    benchmark::DoNotOptimize(s.GetStringLength());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendStatement)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Filling a one-dimensional array element by element, as members return their lists.
void BM_ArrayFill(benchmark::State& state) {
  FakeInterpretor interpreter;
  CValue element(&interpreter, 1);
  for (auto _ : state) {
    CValue list(&interpreter);
    list.MakeArray();
    for (std::int64_t i = 0; i < state.range(0); ++i) list.SetArrayValue(static_cast<std::int32_t>(i), &element);
    benchmark::DoNotOptimize(list.GetArray());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayFill)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
