// A run of the real interpreter for tests: the host side of marquee-run in a few lines, plus a
// fake built-in class whose members tests fill in.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>
#include <map>
#include <memory>
#include <string>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/services/memory_container.h"
#include "engine/tests/program_probe.h"

// A built-in object of a class id the test picks; member ids (of that class's member table)
// run the functions the test installs.
class FakeObject : public CIBaseClassImpl {
 public:
  using Member = std::function<void(CInterpretor&, FakeObject&)>;

  FakeObject(CInterpretor& interpreter, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(&interpreter, descriptor, true), run(interpreter) {
    all.push_back(this);
  }
  ~FakeObject() override {
    ++destroyed;
    all.erase(std::find(all.begin(), all.end(), this));
    // Whoever would have taken this object along no longer can.
    for (FakeObject* other : all)
      if (other->takesAlong == this) other->takesAlong = nullptr;
  }

  void Construct() override {
    if (construct) construct(run, *this);
    Create();
  }
  void CallMember(std::int32_t memberId) override {
    auto found = members.find(memberId);
    if (found != members.end()) found->second(run, *this);
  }
  void Destroy() override {
    // Some objects take others with them when they go (a Window its controls).
    if (FakeObject* other = takesAlong) {
      takesAlong = nullptr;
      other->Destroy();
    }
    CIBaseClassImpl::Destroy();
    delete this;
  }
  bool OnObjectDeleted(CIBaseClassImpl* object) override {
    return object == goesWith ? MarkForDeletion() : false;
  }

  static inline std::map<std::int32_t, Member> members;
  static inline Member construct;
  static inline std::vector<FakeObject*> all;
  static inline int destroyed = 0;
  static inline int created = 0;

  CInterpretor& run;
  FakeObject* takesAlong = nullptr;
  CIBaseClassImpl* goesWith = nullptr;
};

inline CIBaseClassImpl* MakeFakeObject(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  ++FakeObject::created;
  return new FakeObject(interpreter, descriptor);
}

// One interpreter thread's worth: initialised, with sources added by the test.
class TestRun {
 public:
  explicit TestRun(bool hosted = false, std::int32_t setupMode = 0) {
    RegisterProgramProbe();
    InitScriptThread();
    record.allClassesFlag = 1;
    record.hostFlag = hosted ? 1 : 0;
    record.setupMode = setupMode;
    interpreter = new CInterpretor(0, &record);
    interpreter->SetConfigurationMode(setupMode);
    initialised = interpreter->Initialize(nullptr, "", nullptr, 0) != 0;
  }
  ~TestRun() {
    interpreter->Destroy();
    ExitScriptThread();
  }
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  int Run(const std::string& text) {
    interpreter->AddHostSource("test.src", text);
    return interpreter->CompileAndRun(receiver, 0, nullptr, 0);
  }
  int RunContainer() { return interpreter->CompileAndRun(receiver, 0, nullptr, 0); }

  std::string ErrorText() {
    char text[256];
    receiver.GetErrorText(text, sizeof text);
    return text;
  }
  std::string ErrorTitle() {
    char title[150];
    receiver.GetErrorTitle(title, sizeof title);
    return title;
  }

  // A global of the finished run; null when there is none.
  const CValue* Global(const char* name) {
    const CTokenInfos* program = interpreter->GetLastRunProgram();
    if (program == nullptr || program->GetPool() == nullptr) return nullptr;
    std::int32_t id = program->GetPool()->Intern(name);
    MemberVariable* variable = interpreter->FindVariable(id);
    return variable != nullptr ? &variable->value : nullptr;
  }
  std::int32_t IntGlobal(const char* name) {
    const CValue* value = Global(name);
    return value != nullptr && value->GetKind() == ValueKind::Integer ? value->GetInt() : -12345;
  }
  std::string TextGlobal(const char* name) {
    const CValue* value = Global(name);
    return value != nullptr && value->GetKind() == ValueKind::String ? value->GetStringOrEmpty() : "<none>";
  }

  InterpreterThreadRecord record;
  CInterpretor* interpreter = nullptr;
  CTokenInfos receiver;
  bool initialised = false;
};

// Installs a fake class for the life of the scope.
class FakeClassScope {
 public:
  explicit FakeClassScope(std::int32_t classId) : m_classId(classId) {
    ScriptClassEntry entry;
    entry.create = &MakeFakeObject;
    RegisterScriptClass(classId, entry);
    FakeObject::members.clear();
    FakeObject::destroyed = 0;
    FakeObject::created = 0;
  }
  ~FakeClassScope() {
    UnregisterScriptClass(m_classId);
    FakeObject::members.clear();
    FakeObject::construct = nullptr;
  }
  FakeClassScope(const FakeClassScope&) = delete;
  FakeClassScope& operator=(const FakeClassScope&) = delete;

 private:
  std::int32_t m_classId;
};

// The container the next interpreter made by a test gets (the interpreter owns it).
class ContainerScope {
 public:
  ContainerScope() {
    s_next = new CMemoryAppContainer();
    container = s_next;
    SetAppContainerFactory(&Take);
  }
  ~ContainerScope() {
    SetAppContainerFactory(nullptr);
    delete s_next;
    s_next = nullptr;
  }
  ContainerScope(const ContainerScope&) = delete;
  ContainerScope& operator=(const ContainerScope&) = delete;

  CMemoryAppContainer* container;

 private:
  static CAppContainer* Take(CInterpretor*) {
    CAppContainer* next = s_next;
    s_next = nullptr;
    return next != nullptr ? next : new CMemoryAppContainer();
  }
  static inline CMemoryAppContainer* s_next = nullptr;
};
