// A small stand-in for the interpreter, enough to drive values, arrays and objects in tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/foundation/handle_list.h"
#include "engine/interpreter/interpreter_seam.h"
#include "engine/values/object_base.h"
#include "engine/values/script_array.h"
#include "engine/values/value.h"
#include "engine/foundation/script_errors.h"

class FakeInterpretor : public CInterpretorServices {
 public:
  ~FakeInterpretor() { TearDownRun(); }

  void RaiseError(std::int32_t code, std::int32_t argument) override {
    throw CIError(code, argument, nullptr, -1, -1);
  }

  void ConvertErrorToEvent(const CIError& error) override {
    if (!convert_errors) throw;
    converted.push_back(error.Code());
  }

  char* AllocStatementText(std::size_t size) override {
    if (statement_texts.size() >= statement_pool) RaiseError(ScriptError::OPERATION_FAILED, CIError::NO_ARGUMENT);
    statement_texts.emplace_back(new char[size]);
    return statement_texts.back().get();
  }

  bool IsTearingDown() const override { return tearing_down; }
  CArrayTable& GetArrayTable() override { return arrays; }

  std::int32_t AddInstance(std::int32_t class_id, CIBaseClassImpl* object) override {
    return instances[class_id].AddHead(object);
  }
  void RemoveInstance(std::int32_t class_id, std::int32_t instance_id) override {
    instances[class_id].Remove(instance_id);
  }
  std::int32_t NextClassSerial(std::int32_t class_id) override { return ++serials[class_id]; }
  std::int32_t NextObjectIdentity() override { return ++identities; }
  std::int32_t FunctionIdentity(const BlockRecord* function) override {
    auto found = functions.find(function);
    if (found != functions.end()) return found->second;
    std::int32_t identity = -static_cast<std::int32_t>(functions.size()) - 1;
    functions.emplace(function, identity);
    return identity;
  }

  // Frees the per-statement pool, as the housekeeping pass does.
  void FreeStatementTexts() { statement_texts.clear(); }

  // Releases everything a run made: every listed object, then every array.
  void TearDownRun() {
    tearing_down = true;
    for (CHandleList& list : instances) {
      while (std::int32_t id = list.UsedHead()) {
        auto* object = static_cast<CIBaseClassImpl*>(list.GetPointer(id));
        object->Destroy();
        if (list.UsedHead() == id) list.Remove(id);
      }
    }
    arrays.DestroyAll();
    tearing_down = false;
  }

  std::int32_t InstanceCount(std::int32_t class_id) const {
    std::int32_t count = 0;
    for (std::int32_t id = instances[class_id].UsedHead(); id != 0; ++count) instances[class_id].Next(id);
    return count;
  }

  bool tearing_down = false;
  bool convert_errors = false;
  std::vector<std::int32_t> converted;
  std::size_t statement_pool = 256;
  std::vector<std::unique_ptr<char[]>> statement_texts;
  CArrayTable arrays;
  CHandleList instances[CLASS_ID_COUNT];
  std::int32_t serials[CLASS_ID_COUNT] = {};
  std::int32_t identities = 0;
  std::map<const BlockRecord*, std::int32_t> functions;
};

// A built-in object that owns nothing beyond the base.
class CTestObject : public CIBaseClassImpl {
 public:
  CTestObject(CInterpretorServices* interpreter, const ClassDescriptor* descriptor = nullptr, bool link = true)
      : CIBaseClassImpl(interpreter, descriptor, link) {}
  void Destroy() override { DestroyPlainObject(); }
};

// The error code that running f raises, or -1 when it raises none; the argument into *argument.
template <class F>
std::int32_t ErrorOf(F&& f, std::int32_t* argument = nullptr) {
  try {
    f();
  } catch (const CIError& error) {
    if (argument != nullptr) *argument = error.Argument();
    return error.Code();
  }
  return -1;
}

// Stand-ins for function block records, which these tests never look into.
inline const BlockRecord* FakeFunction(int n) {
  static char records[8];
  return reinterpret_cast<const BlockRecord*>(&records[n]);
}
