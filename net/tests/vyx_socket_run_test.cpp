// A blocking socket operation of a script ends when the host asks the run to end, however long
// the script's time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "net/net_classes.h"
#include "net/tests/net_test_support.h"
#include "player/program_class.h"

namespace {

// The peer writes nothing, so Recv has no bytes to return and, with a time-out of 600000 ms, would
// block for ten minutes; only the stop request can end the run early.
TEST(VyxSocketRun, ABlockingReceiveEndsWhenTheRunIsAskedToEnd) {
  StartedSockets started;
  TestPeer peer;
  RegisterMathClass();
  RegisterStringClass();
  RegisterProgramClass();
  RegisterNetClasses();
  InitScriptThread();
  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* interpreter = new CInterpretor(0, &record);
  ASSERT_NE(interpreter->Initialize(nullptr, "", nullptr, 0), 0);
  interpreter->AddHostSource("test.src", "s = New VyxSocket(); s.Connect('127.0.0.1', " + std::to_string(peer.port()) +
                                             "); s.SetTimeOut(600000); b = s.Recv(10); n = s.RecvLine();");
  // CompileAndRun blocks this thread, so the request has to come from a second one. The 300 ms
  // delay gives the script time to connect and enter Recv before the flag is set.
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    record.stopRequest = 1;
  });
  const auto start = std::chrono::steady_clock::now();
  CTokenInfos receiver;
  interpreter->CompileAndRun(receiver, 0, nullptr, 0);
  // The lambda holds the record by reference, so the thread has to finish before the record goes
  // out of scope.
  host.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  interpreter->Destroy();
  ExitScriptThread();
}

}  // namespace
