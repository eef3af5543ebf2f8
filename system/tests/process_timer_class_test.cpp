#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "system/tests/system_test_support.h"
#include "system/timer_class.h"

namespace {

class ClassRun : public system_test::ScratchDrive {};

// A program that ignores the quit request keeps Restart waiting only until the run is asked to
// stop: Restart then answers 0 and the process stays held.
TEST_F(ClassRun, RestartWaitEndsWhenTheRunIsAskedToStop) {
  system_test::ScriptRun run;
  const std::string marker = Host("started");
  // The stop comes once the child runs and ignores SIGTERM, while Restart waits for it.
  std::thread stopper([&run, marker] {
    for (int i = 0; i < 1000 && !std::ifstream(marker).good(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.Record().stopRequest.store(1);
  });
  const auto start = std::chrono::steady_clock::now();
  run.Run("p = New Process('sh -c \"exec >/dev/null 2>&1; trap : TERM; touch " + marker +
          "; sleep 3\"');"
          // The quit request must find the trap in place.
          "For (i = 0; i < 500 && !Disk.Exist('S:\\started'); i++) { Wait(10); }"
          "r = p.Restart();");
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(run.Int("r"), 0);
}

TEST_F(ClassRun, NoTimerEntryOutlivesItsTimer) {
  const std::int32_t before = TimerTableSize();
  {
    system_test::ScriptRun run;
    ASSERT_EQ(run.Run("a = New Timer(10); a.Start(); b = New Timer(20); b.Start(); c = New Timer(30); c.Start();"
                      "b.Stop(); Delete a; started = c.IsStarted();"),
              1)
        << run.ErrorText();
    EXPECT_EQ(run.Int("started"), 1);
    EXPECT_EQ(TimerTableSize(), before + 1);
  }
  EXPECT_EQ(TimerTableSize(), before);
}

}  // namespace
