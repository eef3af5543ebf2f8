// Collection of unreferenced objects: after more than the threshold of creations, after
// Program.SetFlush lowers the threshold, and at once with Program.Flush. Referenced objects and
// singletons are never taken.
#include <string>

#include <gtest/gtest.h>

#include "engine/tests/events_test_support.h"

namespace {

using events_test::ScriptRunner;

// Enough statements for a housekeeping pass (one runs every 11 statements).
const char* const kStatements = "p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1; p=1;\n";

TEST(EventsCollection, UnreferencedObjectsGoAfterMoreThanAThousandCreations) {
  ScriptRunner run;
  const std::string script = std::string("keep = New Timer();\nt = 0;\n") +
                             "For (i = 0; i < 999; i++) { t = New Timer(); }\n" + kStatements +
                             "atThousand = System.GetOSSubRelease();\n"
                             "t = New Timer();\n" +
                             kStatements +
                             "afterMore = System.GetOSSubRelease();\n"
                             "kept = IsObject(keep) + IsObject(t);\n";
  ASSERT_EQ(run.Run(script), 0);
  EXPECT_EQ(run.Int("atThousand"), 0);
  // 1001 made: all but the one in keep and the one in t.
  EXPECT_EQ(run.Int("afterMore"), 999);
  EXPECT_EQ(run.Int("kept"), 2);
}

TEST(EventsCollection, SetFlushChangesTheThresholdAndFlushCollectsAtOnce) {
  ScriptRunner run;
  const std::string script = std::string("t = 0;\nSetFlush(10);\n") + "For (i = 0; i < 11; i++) { t = New Timer(); }\n" +
                             kStatements +
                             "lowered = System.GetOSSubRelease();\n"
                             "SetFlush(1000000);\n"
                             "For (i = 0; i < 2000; i++) { t = New Timer(); }\n" +
                             kStatements +
                             "raised = System.GetOSSubRelease();\n"
                             "Flush();\n"
                             "flushed = System.GetOSSubRelease();\n"
                             // The singletons are still there.
                             "r = Round(2.5);\n"
                             "e = EventsEnabled();\n";
  ASSERT_EQ(run.Run(script), 0);
  EXPECT_EQ(run.Int("lowered"), 10);
  EXPECT_EQ(run.Int("raised"), 10);
  // t let go of the last object of the first round and holds the last of the second.
  EXPECT_EQ(run.Int("flushed"), 10 + 2000);
  EXPECT_EQ(run.Int("r"), 3);
  EXPECT_EQ(run.Int("e"), 1);
}

TEST(EventsCollection, ObjectsHeldByArraysAndMembersStay) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
Function Box() { }
box = New Box();
box.timer = New Timer();
list[2] = New Timer();
Function Make() { Var local = New Timer(); Return 0; }
Make();
Flush();
gone = System.GetOSSubRelease();
held = IsObject(box.timer) + IsObject(list[2]);
)"),
            0);
  // Only the function's local, whose activation has ended.
  EXPECT_EQ(run.Int("gone"), 1);
  EXPECT_EQ(run.Int("held"), 2);
}

TEST(EventsCollection, AnObjectInAStaleArgumentCellIsCollected) {
  ScriptRunner run;
  ASSERT_EQ(run.Run(R"(
Function Use(o) { Return 0; }
Use(New Timer());
Flush();
gone = System.GetOSSubRelease();
)"),
            0);
  EXPECT_EQ(run.Int("gone"), 1);
}

}  // namespace
