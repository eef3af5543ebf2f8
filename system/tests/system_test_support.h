// Real files and real runs for the tests of the file side: a scratch folder mapped as drive S:
// with the configuration and temporary folders inside it, and runs of the real interpreter with
// the file classes, whose globals the tests read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/compiler/identifier_pool.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/file_api.h"
#include "platform/system/file_operations.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "player/program_class.h"
#include "system/system_classes.h"

namespace system_test {

class ScratchDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.IsReady());
    win::paths::HostPath root;
    ASSERT_EQ(win::paths::ResolveToHost(scratch_.Path(), root), 0u);
    host_ = root.path;
    ASSERT_TRUE(win::paths::SetDriveRoot('S', host_));
    MakeFolder("config");
    MakeFolder("tmp");
    setenv("XDG_CONFIG_HOME", (host_ + "/config").c_str(), 1);
    setenv("TMPDIR", (host_ + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    win::paths::ResetDriveMap();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("TMPDIR");
  }

  std::string Host(const std::string& relative) const { return host_ + "/" + relative; }

  // The Windows name of a path relative to the scratch folder ("a/b" is "S:\a\b").
  static std::string Name(const std::string& relative) {
    std::string name = "S:\\" + relative;
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    return name;
  }
  // Makes a folder and the folders above it.
  static void MakeFolder(const std::string& relative) {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      win::CreateDirectory(Name(relative.substr(0, slash)).c_str(), nullptr);
    }
    win::CreateDirectory(Name(relative).c_str(), nullptr);
  }
  static bool Exists(const std::string& relative) {
    return win::GetFileAttributes(Name(relative).c_str()) != win::INVALID_FILE_ATTRIBUTES;
  }
  // Writes a file (through the platform's file functions), making the folders above it.
  static void Write(const std::string& relative, const std::string& content) {
    if (const std::size_t slash = relative.rfind('/'); slash != std::string::npos) MakeFolder(relative.substr(0, slash));
    win::HANDLE file = win::CreateFile(Name(relative).c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                       win::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE) << relative;
    win::DWORD written = 0;
    win::WriteFile(file, content.data(), static_cast<win::DWORD>(content.size()), &written, nullptr);
    win::CloseHandle(file);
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
  InterpreterThreadRecord& Record() { return record_; }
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
