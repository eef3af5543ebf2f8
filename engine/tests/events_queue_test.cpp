// The script event queue seen from scripts: when events run, how PostEvent merges and QueueEvent
// does not, how handlers bind their parameters, and the queue's limit.
#include <string>

#include <gtest/gtest.h>

#include "engine/tests/events_test_support.h"

namespace {

using events_test::ScriptRunner;

TEST(EventsQueue, PostEventMergesByHandlerAndSenderQueueEventNever) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
order = '';
Function H(a, b) { order = order + a + b + ';'; }
Function G(a, b) { order = order + 'G' + a + ';'; }
DisableEvents();
System.GetOS(H, 1, 'x', 1);
System.GetOS(H, 1, 'y', 2);
System.GetOS(H, 2, 'z', 3);
System.GetOS(G, 1, 'g', 0);
System.GetByteOrdering(H, 'q', 4);
System.GetByteOrdering(H, 'q', 5);
System.GetOS(H, 1, 'w', 6);
queued = System.GetOSRelease();
EnableEvents();
a = 1; b = 1; c = 1; d = 1; e = 1; f = 1;
)"),
            0);
  EXPECT_EQ(run.Int("queued"), 5);
  // The merged event keeps its place and takes the last arguments.
  EXPECT_EQ(run.Text("order"), "w6;z3;Gg;q4;q5;");
}

TEST(EventsQueue, AMergedEventWhoseHandlerRunsIsNotChangedAnyMore) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
order = '';
Function H(a) {
  order = order + a;
  If (a == 1) { System.GetOS(H, 7, 2); }
}
System.GetOS(H, 7, 1);
x = 1; y = 1; z = 1;
)"),
            0);
  EXPECT_EQ(run.Text("order"), "12");
}

TEST(EventsQueue, HandlersBindParametersAtGlobalScope) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
a = 'global';
seen = '';
missing = -1;
Function H(a, b, c) {
  seen = a + b;
  missing = IsDefaultValue(c);
  temp = 5;
  held = temp;
}
held = 0;
System.GetByteOrdering(H, 'x', 'y');
after = a;
)"),
            0);
  EXPECT_EQ(run.Text("seen"), "xy");
  EXPECT_EQ(run.Int("missing"), 1);
  EXPECT_EQ(run.Text("after"), "global");
  EXPECT_EQ(run.Int("held"), 5);
  // A name first assigned inside the handler lived at the handler's depth and went with it.
  EXPECT_EQ(run.Global("temp"), nullptr);
}

TEST(EventsQueue, NoEventStartsWhileAHandlerRuns) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
order = '';
Function Inner(tag) { order = order + tag; }
Function Outer(tag) {
  System.GetByteOrdering(Inner, 'i');
  order = order + tag + '1';
  order = order + tag + '2';
}
System.GetByteOrdering(Outer, 'o');
x = 1; y = 1;
)"),
            0);
  EXPECT_EQ(run.Text("order"), "o1o2i");
}

TEST(EventsQueue, TheQueueHoldsOneMoreThanItsLimit) {
  ScriptRunner run;
  const std::int32_t error = run.Run(R"(
Function H() { }
DisableEvents();
For (i = 0; i < 10000; i++) { System.GetByteOrdering(H); }
System.GetOS(H, 1);
full = System.GetOSRelease();
System.GetOS(H, 1);
merged = System.GetOSRelease();
System.GetOS(H, 2);
never = 1;
)");
  EXPECT_EQ(error, 61);
  // 10001 queued, one over the limit; a post that merges still finds its event, a new one is refused.
  EXPECT_EQ(run.Int("full"), 10001);
  EXPECT_EQ(run.Int("merged"), 10001);
  EXPECT_EQ(run.Global("never"), nullptr);
}

TEST(EventsQueue, AWaitInsideAHandlerAnswersTheNestingAtOnce) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
inside = -1;
Function H() { inside = System.GetScreenWidth(100000); }
outside = System.GetScreenWidth(0);
System.GetByteOrdering(H);
x = 1;
)"),
            0);
  EXPECT_EQ(run.Int("outside"), 0);
  EXPECT_EQ(run.Int("inside"), 1);
}

}  // namespace
