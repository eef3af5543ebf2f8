// Object lifetimes the interpreter drives: sweeps that destroy objects which destroy others,
// objects kept while code runs on them, the reset between runs, and the interpreter itself.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/interpreter/refresh.h"
#include "engine/tests/interpreter_test_support.h"

namespace {

constexpr std::int32_t kWrite = 1;  // Surface members the fakes answer
constexpr std::int32_t kFill = 20;
constexpr std::int32_t kCopy = 31;

TEST(InterpreterObjects, CollectionSurvivesAnObjectWhoseDestructionTakesTheNextOneAlong) {
  FakeClassScope fakes(kClassSurface);
  // Write pairs the two objects: the first one listed destroys the second when it goes.
  FakeObject::members[kWrite] = [](CInterpretor& run, FakeObject& self) {
    auto* other = static_cast<FakeObject*>(run.GetObjectArgument(0));
    self.takesAlong = other;
  };
  TestRun run;
  ASSERT_EQ(run.Run("a = New Surface();\nb = New Surface();\nb.Write(a);\na = 0;\nb = 0;\nFlush();\nafter = 1;"), 1)
      << run.ErrorText();
  EXPECT_EQ(FakeObject::destroyed, 2);
  EXPECT_EQ(run.IntGlobal("after"), 1);
}

TEST(InterpreterObjects, DeletingAnObjectDestroysItsMarkedDependantsEvenWhenOneTakesAnotherAlong) {
  FakeClassScope surfaces(kClassSurface);
  ScriptClassEntry entry;
  entry.create = &MakeFakeObject;
  RegisterScriptClass(kClassWindow, entry);
  // Copy makes the object a dependant of the argument; Fill makes the object take the argument
  // along when it goes.
  FakeObject::members[kCopy] = [](CInterpretor& run, FakeObject& self) { self.goesWith = run.GetObjectArgument(0); };
  FakeObject::members[kFill] = [](CInterpretor& run, FakeObject& self) {
    self.takesAlong = static_cast<FakeObject*>(run.GetObjectArgument(0));
  };
  TestRun run;
  // Deleting the window asks the surfaces; both go with it, and one of them destroys the other.
  ASSERT_EQ(run.Run("w = New Window();\n"
                    "one = New Surface();\n"
                    "two = New Surface();\n"
                    "one.Copy(w);\n"
                    "two.Copy(w);\n"
                    "two.Fill(one);\n"
                    "Delete w;\n"
                    "done = 1;"),
            1)
      << run.ErrorText();
  EXPECT_EQ(FakeObject::destroyed, 3);
  EXPECT_EQ(run.IntGlobal("w"), 0);
  EXPECT_EQ(run.IntGlobal("one"), 0);
  EXPECT_EQ(run.IntGlobal("two"), 0);
  EXPECT_EQ(run.IntGlobal("done"), 1);
  UnregisterScriptClass(kClassWindow);
}

TEST(InterpreterObjects, AnObjectDeletedFromInsideItsOwnMemberCallGoesWhenTheCallReturns) {
  FakeClassScope fakes(kClassSurface);
  int seenAfterDelete = 0;
  // Write runs the script function it is given (as a pump runs a handler), then uses itself.
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject& self) {
    run.DeleteObject(&self);
    seenAfterDelete = self.GetReferenceCount() >= 0 ? 1 : 0;  // still a live object here
    run.ResultCell()->SetInt(7);
  };
  TestRun run;
  ASSERT_EQ(run.Run("s = New Surface();\nr = s.Write();\nafter = s;"), 1) << run.ErrorText();
  EXPECT_EQ(seenAfterDelete, 1);
  EXPECT_EQ(FakeObject::destroyed, 1);
  EXPECT_EQ(run.IntGlobal("r"), 7);
  EXPECT_EQ(run.IntGlobal("after"), 0);
}

TEST(InterpreterObjects, TheInterpreterIsInNoInstanceListAndFlushAtTopLevelLeavesItAlone) {
  TestRun run;
  ASSERT_EQ(run.Run("Function Box() { }\nb = New Box();\nb = 0;\nFlush();\nme = This;\nFlush();\nx = 1;"), 1)
      << run.ErrorText();
  EXPECT_EQ(run.IntGlobal("x"), 1);
  for (std::int32_t classId = 0; classId < CLASS_ID_COUNT; ++classId) {
    std::int32_t id = run.interpreter->FirstInstanceId(classId);
    while (id != 0) EXPECT_NE(run.interpreter->NextInstance(classId, id), static_cast<CIBaseClassImpl*>(run.interpreter));
  }
}

TEST(InterpreterObjects, TheResetReleasesObjectsThatHoldEachOtherAndTheGlobalsThatHoldThem) {
  FakeClassScope fakes(kClassSurface);
  TestRun run;
  ASSERT_EQ(run.Run("Function Box() { }\n"
                    "a = New Box(); b = New Box(); a.peer = b; b.peer = a;\n"
                    "list[0] = a; list[1] = New Surface(); a.items = list;\n"
                    "s = New Surface(); keep = s;"),
            1)
      << run.ErrorText();
  run.interpreter->ResetRun();
  EXPECT_EQ(FakeObject::destroyed, 2);
  for (std::int32_t classId = 0; classId < CLASS_ID_COUNT; ++classId)
    EXPECT_EQ(run.interpreter->FirstInstanceId(classId), 0) << "class " << classId;
  EXPECT_EQ(run.interpreter->GetGlobals().ChainHead(0), 0);
  EXPECT_TRUE(run.interpreter->GetArrayTable().IsEmpty());
}

TEST(InterpreterObjects, TemporaryBuffersOfAWaitingMemberSurviveAnErrorOfAMemberCalledByAHandler) {
  FakeClassScope fakes(kClassSurface);
  bool intact = false;
  // Write takes a buffer and waits; the handler that runs meanwhile calls Copy, which fails.
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject&) {
    void* block = nullptr;
    std::int32_t slot = run.AllocTempBuffer(32, &block);
    std::memset(block, 'q', 32);
    run.PumpFor(1);
    intact = static_cast<char*>(block)[31] == 'q';
    run.FreeTempBuffer(slot);
  };
  FakeObject::members[kCopy] = [](CInterpretor& run, FakeObject&) { run.RaiseError(21); };
  TestRun run;
  ASSERT_EQ(run.Run("codes = '';\n"
                    "Function Handler(code) { codes = codes + code + ','; If (code == 14) { s.Copy(); } }\n"
                    "Program.OnError = Handler;\n"
                    "s = New Surface();\n"
                    "DisableEvents();\n"
                    "GetChar(300);\n"
                    "s.Write();\n"
                    "EnableEvents();\n"
                    "x = 1;"),
            1)
      << run.ErrorText();
  EXPECT_TRUE(intact);
  EXPECT_EQ(run.TextGlobal("codes"), "14,21,");
}

// A refresh object that fails when it is refreshed.
class FailingRefresh : public CIRefresh {
 public:
  FailingRefresh(CInterpretor* interpreter) : CIRefresh(interpreter, false), m_run(interpreter) {}
  void Refresh() override {
    ++refreshes;
    CIRefresh::Refresh();
    m_run->RaiseError(21);
  }
  int refreshes = 0;

 private:
  CInterpretor* m_run;
};

TEST(InterpreterObjects, AnErrorRaisedInsideTheRefreshPassDoesNotStartAnotherPass) {
  FakeClassScope fakes(kClassSurface);
  std::unique_ptr<FailingRefresh> failing;
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject&) {
    failing = std::make_unique<FailingRefresh>(&run);
    run.RefreshAll();
  };
  TestRun run;
  EXPECT_EQ(run.Run("s = New Surface();\ns.Write();"), 0);
  EXPECT_EQ(run.ErrorText(), "Error #21 at line 2.");
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(failing->refreshes, 1);
  failing->Unregister();
}

TEST(InterpreterObjects, AnErrorEndingTheRunRefreshesFirstAndAFailingRefreshDoesNotHideIt) {
  FakeClassScope fakes(kClassSurface);
  std::unique_ptr<FailingRefresh> failing;
  FakeObject::members[kWrite] = [&](CInterpretor& run, FakeObject&) { failing = std::make_unique<FailingRefresh>(&run); };
  TestRun run;
  EXPECT_EQ(run.Run("s = New Surface();\ns.Write();\ny = 1 / 0;"), 0);
  EXPECT_EQ(run.ErrorText(), "Error #111 at line 3.");
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(failing->refreshes, 1);
  failing->Unregister();
}

}  // namespace
