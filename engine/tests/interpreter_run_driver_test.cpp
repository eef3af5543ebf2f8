// The compile-and-run driver: source order from the container, failures of a compile step, the
// restart loop and the settings a run takes from its module.
#include <gtest/gtest.h>

#include "engine/tests/interpreter_test_support.h"

namespace {

// Each element appends its name to the global "order" (the first one starts it).
void AddOrderBank(CMemoryModule* module, const char* prefix, bool first) {
  CMemoryBank* bank = module->AddBank("Scripts", BANK_TYPE_SCRIPT);
  for (int i = 1; i <= 3; ++i) {
    std::string name = std::string(prefix) + std::to_string(i);
    std::string text = (first && i == 1) ? "order = '" + name + "';" : "order = order + '" + name + "';";
    bank->AddElement(name, text);
  }
}

TEST(InterpreterRunDriver, SaverModeRunsTheTopLevelCodeOfEveryElementInModuleOrder) {
  ContainerScope scope;
  CMemoryModule* game = scope.container->AddModule("Game");
  CMemoryModule* extra = scope.container->AddModule("Extra");
  AddOrderBank(game, "a", true);
  AddOrderBank(extra, "b", false);
  CMemoryBank* gameScripts = static_cast<CMemoryBank*>(game->FindBank(BANK_TYPE_SCRIPT));
  TestRun run(/*hosted=*/true, /*setupMode=*/0);
  ASSERT_TRUE(run.initialised);
  EXPECT_EQ(run.RunContainer(), 1) << run.ErrorText();
  EXPECT_EQ(run.TextGlobal("order"), "a1a2a3b1b2b3");
  // Every element loaded for its registration was unloaded again.
  EXPECT_EQ(gameScripts->loadCount, 0);
}

TEST(InterpreterRunDriver, ConfigurationModeRunsInitialTextThenSetupAsMainAndTakesOnlyFunctionsOfTheRest) {
  ContainerScope scope;
  CMemoryModule* game = scope.container->AddModule("Game");
  game->initialText = "order = 'i';";
  CMemoryBank* bank = game->AddBank("Scripts", BANK_TYPE_SCRIPT);
  bank->AddElement("Helpers", "order = order + 'x'; Function Helper() { Return 'h'; }");
  bank->AddElement("ScreenSaver Setup", "order = order + 's' + Helper();");
  TestRun run(/*hosted=*/true, /*setupMode=*/1);
  ASSERT_TRUE(run.initialised);
  ASSERT_EQ(run.interpreter->CompileAndRun(run.receiver, 0, nullptr, 1), 1) << run.ErrorText();
  // The run ended at the setup source's end marker, before the helper's top-level code.
  EXPECT_EQ(run.TextGlobal("order"), "ish");
}

TEST(InterpreterRunDriver, ACompileErrorInTheSecondElementNamesThatElement) {
  ContainerScope scope;
  CMemoryModule* game = scope.container->AddModule("Game");
  CMemoryBank* bank = game->AddBank("Scripts", BANK_TYPE_SCRIPT);
  bank->AddElement("First.src", "x = 1;");
  bank->AddElement("Second.src", "x = 1;\ny = (;");
  TestRun run;
  EXPECT_EQ(run.RunContainer(), 0);
  EXPECT_EQ(run.interpreter->GetRunOutcome(), RunOutcome::CompileFailed);
  EXPECT_EQ(run.ErrorText(), "Error #16 at line 2.");
  EXPECT_EQ(run.ErrorTitle(), "Game - Second");
}

TEST(InterpreterRunDriver, AnElementThatCannotBeLoadedFailsTheCompileWithAnError) {
  ContainerScope scope;
  CMemoryModule* game = scope.container->AddModule("Game");
  CMemoryBank* bank = game->AddBank("Scripts", BANK_TYPE_SCRIPT);
  bank->AddElement("Main.src", "x = 1;");
  bank->AddElement("Lost.src", "x = 2;")->loadFails = true;
  TestRun run;
  EXPECT_EQ(run.RunContainer(), 0);
  EXPECT_EQ(run.receiver.GetErrorCode(), 17);
  EXPECT_EQ(run.ErrorTitle(), "Game - Lost");
}

TEST(InterpreterRunDriver, TheSpeedOfTheModuleIsClampedToTheRangeThePumpKnows) {
  for (auto [stored, used] : {std::pair{500, 100}, std::pair{-5, 0}, std::pair{42, 42}}) {
    ContainerScope scope;
    CMemoryModule* game = scope.container->AddModule("Game");
    game->speed = stored;
    game->AddBank("Scripts", BANK_TYPE_SCRIPT)->AddElement("Main", "x = 1;");
    TestRun run;
    ASSERT_EQ(run.RunContainer(), 1) << run.ErrorText();
    EXPECT_EQ(run.interpreter->GetSpeed(), used) << "stored " << stored;
  }
}

// The singleton the restart test watches: every run prepares a new one.
struct RestartWatch {
  static inline int runs = 0;
  static inline std::uintptr_t firstFrame = 0;
  static inline bool sameFrame = true;
  static inline InterpreterThreadRecord* record = nullptr;
};

CIBaseClassImpl* MakeWatchedDisplay(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (RestartWatch::runs++ == 0) RestartWatch::firstFrame = frame;
  if (frame != RestartWatch::firstFrame) RestartWatch::sameFrame = false;
  // The third run is asked to stop after its first statement.
  if (RestartWatch::runs == 3) RestartWatch::record->stopRequest = 1;
  return new FakeObject(interpreter, descriptor);
}

TEST(InterpreterRunDriver, RestartRunsTheApplicationAgainAsALoopNotNestedInTheRunThatAsked) {
  ScriptClassEntry entry;
  entry.create = &MakeWatchedDisplay;
  RegisterScriptClass(kClassDisplay, entry);
  RestartWatch::runs = 0;
  RestartWatch::sameFrame = true;
  {
    TestRun run;
    RestartWatch::record = &run.record;
    EXPECT_EQ(run.Run("x = 1;\nRestart();\nx = 2;"), 1) << run.ErrorText();
    EXPECT_EQ(RestartWatch::runs, 3);
    EXPECT_TRUE(RestartWatch::sameFrame);
    // The third run stopped after its first statement (the main source's start marker).
    EXPECT_EQ(run.Global("x"), nullptr);
  }
  UnregisterScriptClass(kClassDisplay);
}

TEST(InterpreterRunDriver, AStopRequestEndsTheRunNormallyInsideALoop) {
  TestRun run;
  run.record.stopRequest = 1;
  EXPECT_EQ(run.Run("n = 0;\nWhile (1) { n = n + 1; }"), 1) << run.ErrorText();
  EXPECT_EQ(run.interpreter->GetRunOutcome(), RunOutcome::Ended);
  // Stopped after the first statement, the start marker of the main source.
  EXPECT_EQ(run.Global("n"), nullptr);
}

}  // namespace
