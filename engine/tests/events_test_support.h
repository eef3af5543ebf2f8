// Runs a script on an interpreter of its own, on the calling thread, and reads its globals
// afterwards. Program is the probe of program_probe.h unless the test names other classes. Two
// test-only classes let a script reach what no built class offers yet:
//   System (the probe singleton): QueueEvent and PostEvent with a script handler, the number of
//     queued events, and the number of Timer objects destroyed so far;
//   Timer (New Timer()): a plain object that counts its own destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/interpreter/class_factory.h"
#include "engine/compiler/class_ids.h"
#include "engine/foundation/case_fold.h"
#include "engine/interpreter/interpreter.h"
#include "engine/classes/math_class.h"
#include "engine/interpreter/message_hook.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/classes/string_class.h"
#include "engine/tests/program_probe.h"
#include "platform/window/window_types.h"

namespace events_test {

// System member ids the probe answers (the System member table names them).
enum ProbeMember : std::int32_t {
  kProbeQueue = 1,       // GetByteOrdering(handler, values...): QueueEvent
  kProbePost = 2,        // GetOS(handler, sender, values...): PostEvent
  kProbeQueued = 3,      // GetOSRelease(): queued events
  kProbeDestroyed = 4,   // GetOSSubRelease(): Timer objects destroyed
  kProbeWait = 5,        // GetScreenWidth(ms): the interpreter's Wait
  kProbeHook = 6,        // GetScreenHeight(answer): registers one more hook answering that to every message
};

// A message hook that records the messages the pump offers it.
class CTestHook final : public CIBaseMessages {
 public:
  CTestHook(CInterpretor* run, std::int32_t answer) : CIBaseMessages(run), m_answer(answer) {}
  std::int32_t FilterMessage(win::MSG* message) override {
    seen.push_back(message->message);
    return m_answer;
  }
  std::vector<win::UINT> seen;

 private:
  std::int32_t m_answer;
};
inline std::vector<std::unique_ptr<CTestHook>> g_hooks;

inline std::int32_t g_timers_destroyed = 0;

class CProbeSystem final : public CIBaseClassImpl {
 public:
  CProbeSystem(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), m_run(run) {}
  void Destroy() override { DestroyPlainObject(); }
  bool IsAlive() override { return true; }
  void CallMember(std::int32_t member_id) override {
    const CValue* v[8] = {};
    switch (member_id) {
      case kProbeQueue: {
        for (std::int32_t i = 1; i < m_run.GetArgumentCount() && i <= 8; ++i) v[i - 1] = m_run.GetArgument(i);
        const std::int32_t id = m_run.QueueEvent(m_run.GetArgument(0)->GetFunction(), v[0], v[1], v[2], v[3], v[4],
                                                 v[5], v[6], v[7]);
        m_run.ResultCell()->SetInt(id);
        return;
      }
      case kProbePost: {
        for (std::int32_t i = 2; i < m_run.GetArgumentCount() && i <= 9; ++i) v[i - 2] = m_run.GetArgument(i);
        const auto sender = reinterpret_cast<const void*>(static_cast<std::intptr_t>(m_run.GetIntArgument(1)));
        m_run.PostEvent(m_run.GetArgument(0)->GetFunction(), sender, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        return;
      }
      case kProbeQueued:
        m_run.ResultCell()->SetInt(m_run.GetQueuedEventCount());
        return;
      case kProbeDestroyed:
        m_run.ResultCell()->SetInt(g_timers_destroyed);
        return;
      case kProbeWait:
        m_run.ResultCell()->SetInt(m_run.Wait(m_run.GetIntArgument(0)));
        return;
      case kProbeHook:
        g_hooks.push_back(std::make_unique<CTestHook>(&m_run, m_run.GetIntArgument(0)));
        return;
      default:
        return;
    }
  }

 private:
  CInterpretor& m_run;
};

class CProbeTimer final : public CIBaseClassImpl {
 public:
  CProbeTimer(CInterpretor& run, const ClassDescriptor* descriptor) : CIBaseClassImpl(run.Services(), descriptor, true) {}
  void Destroy() override {
    ++g_timers_destroyed;
    DestroyPlainObject();
  }
};

inline void RegisterProbeClasses() {
  ScriptClassEntry system;
  system.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    return new (std::nothrow) CProbeSystem(run, d);
  };
  system.firstStaticId = 36;
  RegisterScriptClass(kClassSystem, system);
  ScriptClassEntry timer;
  timer.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    return new (std::nothrow) CProbeTimer(run, d);
  };
  RegisterScriptClass(kClassTimer, timer);
}

// The engine's classes with the probe in Program's place.
inline void RegisterEngineTestClasses() {
  RegisterMathClass();
  RegisterStringClass();
  RegisterProgramProbe();
}

// One interpreter, initialised once; each Run compiles and runs a script on it. The classes are
// the engine's (tests above the engine pass their own registration, RegisterPlayerClasses), with
// the System and Timer probes in any case.
class ScriptRunner {
 public:
  explicit ScriptRunner(void (*registerClasses)() = &RegisterEngineTestClasses) {
    registerClasses();
    RegisterProbeClasses();
    g_timers_destroyed = 0;
    m_run = new CInterpretor(0, &record);
    record.allClassesFlag = 1;
    m_initialised = m_run->Initialize(nullptr, nullptr, nullptr, 0) != 0;
  }
  ~ScriptRunner() {
    m_run->Destroy();
    g_hooks.clear();
    UnregisterScriptClass(kClassSystem);
    UnregisterScriptClass(kClassTimer);
  }
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // The code of the error that ended the run; 0 for a normal end.
  std::int32_t Run(const std::string& text) {
    EXPECT_TRUE(m_initialised);
    m_receiver = std::make_unique<CTokenInfos>();
    m_run->AddHostSource("test.src", text);
    if (m_run->CompileAndRun(*m_receiver, 0, nullptr, 1)) return 0;
    return m_receiver->GetErrorCode();
  }

  // The global of that name (case ignored), or null.
  const CValue* Global(const char* name) const {
    const CTokenInfos* program = m_run->GetLastRunProgram();
    const CVarTable& table = m_run->GetGlobals();
    for (std::int32_t chain = 0; chain < CVarTable::CHAIN_COUNT; ++chain) {
      for (std::int32_t index = table.ChainHead(chain); index != 0;) {
        const CVarTable::Node* node = table.GetNode(index);
        if (node == nullptr) break;
        const char* key = program != nullptr ? program->GetIdentifierName(node->key) : nullptr;
        if (node->value != nullptr && key != nullptr && CompareNoCase(key, name) == 0) return &node->value->value;
        index = node->next;
      }
    }
    return nullptr;
  }
  std::int32_t Int(const char* name) const {
    const CValue* value = Global(name);
    EXPECT_NE(value, nullptr) << name;
    return value != nullptr ? value->GetInt() : INT32_MIN;
  }
  std::string Text(const char* name) const {
    const CValue* value = Global(name);
    EXPECT_NE(value, nullptr) << name;
    return value != nullptr ? value->GetStringOrEmpty() : "<none>";
  }

  CInterpretor& Interpreter() { return *m_run; }
  InterpreterThreadRecord record;

 private:
  CInterpretor* m_run = nullptr;
  std::unique_ptr<CTokenInfos> m_receiver;
  bool m_initialised = false;
};

}  // namespace events_test
