// The event queue: posting merges waiting events of one handler and sender, handlers bind what
// the event carries, and a waiting member's own arguments survive the handlers run meanwhile.
#include <gtest/gtest.h>

#include "engine/interpreter/message_hook.h"
#include "engine/tests/interpreter_test_support.h"

namespace {

constexpr std::int32_t kWrite = 1;  // Surface members the fakes answer
constexpr std::int32_t kFill = 20;

// The handler of the global "Handler", posted with the object as sender.
const BlockRecord* HandlerOf(CInterpretor& run) {
  std::int32_t id = run.GetPool()->Intern("Handler");
  MemberVariable* variable = run.FindVariable(id);
  // A script that defines no Handler gives null here, so the function has to be declared in the
  // script text before a member posts it.
  return variable != nullptr ? variable->value.GetFunction() : nullptr;
}

// Both posts with the object as sender happen inside one Write call while DisableEvents holds
// handlers back between statements, so the first is still waiting when the second arrives and 1 is
// overwritten by 2. The null sender makes a separate event carrying 3. Each post carries one
// value, so w keeps its default and adds the dash: "2-", then "3-".
TEST(InterpreterEvents, TwoPostsOfOneHandlerAndSenderRunTheHandlerOnceWithTheSecondValues) {
  FakeClassScope fakes(kClassSurface);
  FakeObject::members[kWrite] = [](CInterpretor& run, FakeObject& self) {
    CValue first(run.Services(), 1);
    CValue second(run.Services(), 2);
    run.PostEvent(HandlerOf(run), &self, &first);
    run.PostEvent(HandlerOf(run), &self, &second);
    CValue other(run.Services(), 3);
    run.PostEvent(HandlerOf(run), nullptr, &other);  // another sender: a second event
  };
  TestRun run;
  ASSERT_EQ(run.Run("seen = '';\n"
                    "Function Handler(v, w) { seen = seen + v; If (IsDefaultValue(w)) seen = seen + '-'; }\n"
                    "s = New Surface();\n"
                    "DisableEvents();\n"
                    "s.Write();\n"
                    "EnableEvents();\n"
                    "x = 1;\n"
                    "y = 2;"),
            1)
      << run.ErrorText();
  EXPECT_EQ(run.TextGlobal("seen"), "2-3-");
}

// Write(1) posts an event, and its handler appends 1 and calls Write(2), which posts the same
// handler and sender again. Merging applies only to events still waiting, so the 2 neither changes
// the running event nor gets lost, and the text ends as "12".
TEST(InterpreterEvents, APostWhileItsEventRunsWaitsAsANewEvent) {
  FakeClassScope fakes(kClassSurface);
  FakeObject::members[kWrite] = [](CInterpretor& run, FakeObject& self) {
    CValue value(run.Services(), run.GetIntArgument(0));
    run.PostEvent(HandlerOf(run), &self, &value);
  };
  TestRun run;
  ASSERT_EQ(run.Run("seen = '';\n"
                    "Function Handler(v) { seen = seen + v; If (v == 1) s.Write(2); }\n"
                    "s = New Surface();\n"
                    "s.Write(1);\n"
                    "x = 1;\n"
                    "y = 2;\n"
                    "z = 3;"),
            1)
      << run.ErrorText();
  EXPECT_EQ(run.TextGlobal("seen"), "12");
}

TEST(InterpreterEvents, AWaitingMembersArgumentsSurviveTheHandlersThatRunMeanwhile) {
  FakeClassScope fakes(kClassSurface);
  std::int32_t before = 0;
  std::int32_t after = 0;
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject&) {
    before = run.GetIntArgument(0);
    // The event that Fill queued runs inside this call even though the script disabled events. Its
    // handler binds 7 and 8 as its own arguments, giving got = 15, while argument 0 of Write must
    // still read 42 afterwards.
    run.PumpFor(1);
    after = run.GetIntArgument(0);
  };
  FakeObject::members[kFill] = [](CInterpretor& run, FakeObject& self) {
    CValue a(run.Services(), 7);
    CValue b(run.Services(), 8);
    run.PostEvent(HandlerOf(run), &self, &a, &b);
  };
  TestRun run;
  ASSERT_EQ(run.Run("Function Handler(p, q) { got = p + q; }\n"
                    "got = 0;\n"
                    "s = New Surface();\n"
                    "DisableEvents();\n"
                    "s.Fill();\n"
                    "s.Write(42, 43);\n"
                    "EnableEvents();"),
            1)
      << run.ErrorText();
  EXPECT_EQ(before, 42);
  EXPECT_EQ(after, 42);
  EXPECT_EQ(run.IntGlobal("got"), 15);
}

TEST(InterpreterEvents, TheEventQueueHoldsOneMoreThanItsLimitThenRaises61) {
  FakeClassScope fakes(kClassSurface);
  std::int32_t queued = 0;
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject&) {
    // The loop has no exit of its own: the error raised by QueueEvent leaves the member. The count
    // is stored only after a successful call, so queued keeps the last size reached. QueueEvent
    // does not merge, so the same handler fills the queue.
    for (;;) {
      run.QueueEvent(HandlerOf(run));
      queued = run.GetQueuedEventCount();
    }
  };
  TestRun run;
  EXPECT_EQ(run.Run("Function Handler() { }\ns = New Surface();\nDisableEvents();\ns.Write();"), 0);
  EXPECT_EQ(run.receiver.GetErrorCode(), 61);
  EXPECT_EQ(queued, DEFAULT_EVENT_LIMIT + 1);
}

TEST(InterpreterEvents, AFailedConstructionBecomesOnErrorAndStillEndsTheRunWith38) {
  FakeClassScope fakes(kClassSurface);
  // Error 21 is raised while New is still building the object. It is queued for the handler, but
  // the statement has no object to assign, so the run stops with 38 before the handler gets a
  // turn.
  FakeObject::construct = [](CInterpretor& run, FakeObject&) { run.RaiseError(21); };
  TestRun run;
  EXPECT_EQ(run.Run("Function Handler(code) { }\nProgram.OnError = Handler;\ns = New Surface();\nx = 1;"), 0);
  EXPECT_EQ(run.ErrorText(), "Error #38 at line 3.");
  EXPECT_EQ(run.interpreter->GetQueuedEventCount(), 1);  // the OnError event of error 21
  EXPECT_EQ(run.Global("x"), nullptr);
}

TEST(InterpreterEvents, AHookBeyondTheEighthIsRefused) {
  TestRun run;
  ASSERT_EQ(run.Run("x = 1;"), 1);
  std::vector<std::unique_ptr<CIBaseMessages>> hooks;
  for (int i = 0; i < MESSAGE_HOOK_COUNT; ++i) hooks.push_back(std::make_unique<CIBaseMessages>(run.interpreter));
  // Built without an interpreter, so that the explicit AddMessageHook call below is the attempt
  // being tested. The eight before it took their places through their constructors.
  CIBaseMessages ninth(nullptr);
  EXPECT_FALSE(run.interpreter->AddMessageHook(&ninth));
  run.interpreter->ResetRun();  // forgets the hooks before they go
}

}  // namespace
