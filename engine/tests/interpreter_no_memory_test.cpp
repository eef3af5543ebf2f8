// Memory that a run cannot have ends the run with error 15 at the statement that asked for it, or
// becomes Program.OnError when a built-in member asked; it never ends the process.
#include <gtest/gtest.h>

#include <new>

#include "engine/foundation/memory.h"
#include "engine/tests/interpreter_test_support.h"

namespace {

constexpr std::int32_t kWrite = 1;  // Surface members the fakes answer
constexpr std::int32_t kFill = 20;

TEST(InterpreterNoMemory, AMemberThatRunsOutOfMemoryEndsTheRunWithError15AtItsLine) {
  FakeClassScope fakes(kClassSurface);
  FakeObject::members[kWrite] = [](CInterpretor&, FakeObject&) { throw std::bad_alloc(); };
  TestRun run;
  EXPECT_EQ(run.Run("s = New Surface();\n"
                    "x = 1;\n"
                    "s.Write();\n"
                    "after = 1;"),
            0);
  EXPECT_EQ(run.ErrorText(), "Error #15 at line 3.");
  EXPECT_EQ(run.Global("after"), nullptr);
}

TEST(InterpreterNoMemory, WithAHandlerItBecomesOnErrorAndTheRunGoesOn) {
  FakeClassScope fakes(kClassSurface);
  FakeObject::members[kWrite] = [](CInterpretor&, FakeObject&) { throw std::bad_alloc(); };
  TestRun run;
  EXPECT_EQ(run.Run("got = 0;\n"
                    "Function Handler(code, text, source, column, lineNo) { got = code * 100 + lineNo; }\n"
                    "Program.OnError = Handler;\n"
                    "s = New Surface();\n"
                    "s.Write();\n"
                    "after = 1;\n"
                    "more = 2;"),
            1)
      << run.ErrorText();
  EXPECT_EQ(run.IntGlobal("got"), 1504);  // error 15 on line 5 (counted from 0: 4)
  EXPECT_EQ(run.IntGlobal("after"), 1);
}

TEST(InterpreterNoMemory, AStatementWhoseTextCannotBeHadEndsTheRunWithError15) {
  AllocationFailureScope lifted(-1);  // whatever the run leaves, the limit goes with the test
  FakeClassScope fakes(kClassSurface);
  FakeObject::members[kFill] = [](CInterpretor&, FakeObject&) { FailAllocationsAfter(0); };
  TestRun run;
  EXPECT_EQ(run.Run("s = New Surface();\n"
                    "s.Fill();\n"
                    "t = 'ab' + 'cd';\n"
                    "after = 1;"),
            0);
  FailAllocationsAfter(-1);
  EXPECT_EQ(run.ErrorText(), "Error #15 at line 3.");
  EXPECT_EQ(run.Global("after"), nullptr);
}

}  // namespace
