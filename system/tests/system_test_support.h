// Real files and real runs for the tests of the file side: a scratch folder mapped as drive S:
// with the configuration and temporary folders inside it, and runs of the real interpreter with
// the file classes, whose globals the tests read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/compiler/identifier_pool.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "player/program_class.h"
#include "system/system_classes.h"

namespace system_test {

namespace fs = std::filesystem;

class ScratchDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath root;
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), root), 0u);
    host_ = root.path;
    ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));
    fs::create_directories(fs::path(host_) / "config");
    fs::create_directories(fs::path(host_) / "tmp");
    setenv("XDG_CONFIG_HOME", (host_ + "/config").c_str(), 1);
    setenv("TMPDIR", (host_ + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    win::paths::ResetDriveMap();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("TMPDIR");
  }

  std::string Host(const std::string& relative) const { return host_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& content) const {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
  }

  win::paths::ScratchFolder scratch_;
  std::string host_;
};

// One run of a script with the file classes, on the calling thread.
class ScriptRun {
 public:
  ScriptRun() {
    RegisterMathClass();
    RegisterStringClass();
    RegisterProgramClass();
    RegisterSystemClasses();
    InitScriptThread();
    record_.allClassesFlag = 1;
    interpreter_ = new CInterpretor(0, &record_);
    initialised_ = interpreter_->Initialize(nullptr, "", nullptr, 0) != 0;
  }
  ~ScriptRun() {
    interpreter_->Destroy();
    ExitScriptThread();
  }
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // 1 when the run ended normally.
  int Run(const std::string& text) {
    if (!initialised_) return 0;
    interpreter_->AddHostSource("test.src", text);
    return interpreter_->CompileAndRun(receiver_, 0, nullptr, 0);
  }
  std::string ErrorText() {
    char text[256];
    receiver_.GetErrorText(text, sizeof text);
    return text;
  }
  const CValue* Global(const char* name) {
    const CTokenInfos* program = interpreter_->GetLastRunProgram();
    if (program == nullptr || program->GetPool() == nullptr) return nullptr;
    MemberVariable* variable = interpreter_->FindVariable(program->GetPool()->Intern(name));
    return variable != nullptr ? &variable->value : nullptr;
  }
  std::int32_t Int(const char* name) {
    const CValue* value = Global(name);
    return value != nullptr && value->GetKind() == ValueKind::Integer ? value->GetInt() : -12345;
  }
  std::string Text(const char* name) {
    const CValue* value = Global(name);
    return value != nullptr && value->GetKind() == ValueKind::String ? value->GetStringOrEmpty() : "<none>";
  }

 private:
  InterpreterThreadRecord record_;
  CInterpretor* interpreter_ = nullptr;
  CTokenInfos receiver_;
  bool initialised_ = false;
};

}  // namespace system_test
