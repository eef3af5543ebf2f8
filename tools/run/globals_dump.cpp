/*
 * Turns the interpreter's global variable table into sorted text lines. DumpGlobals walks the
 * table chain by chain, pairs each variable's name with its finished line, sorts on the name and
 * returns the lines alone. The table holds identifier ids, so names come from the program of the
 * last run, which also names function values. An integer b of 2 and a string A of x give "A string
 * x", then "b int 2".
 */
#include "tools/run/globals_dump.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/case_fold.h"
#include "engine/interpreter/interpreter.h"

namespace {

// Falls back to "?" when there is no program or the id has no name, so callers can build strings
// from the result without a null check.
const char* NameOf(const CTokenInfos* program, std::int32_t id) {
  const char* name = program != nullptr ? program->GetIdentifierName(id) : nullptr;
  return name != nullptr ? name : "?";
}

std::string Describe(const CValue& value, const CTokenInfos* program) {
  char number[64];
  switch (value.GetKind()) {
    case ValueKind::Integer:
      std::snprintf(number, sizeof number, "int %d", value.GetInt());
      return number;
    case ValueKind::Real:
      // 17 significant digits are enough to tell any two doubles apart; 0.1 prints as
      // 0.10000000000000001.
      std::snprintf(number, sizeof number, "real %.17g", value.GetFloat());
      return number;
    case ValueKind::String:
      return std::string("string ") + value.GetStringOrEmpty();
    case ValueKind::Array: {
      std::string text = "array ";
      const CScriptArray* array = value.GetArray();
      std::int32_t dimensions = array != nullptr ? array->GetDimensionCount() : 0;
      // A missing array and one without dimensions both print "array 0"; a 3 by 4 array prints
      // "array 3x4".
      if (dimensions == 0) return text + "0";
      for (std::int32_t d = 0; d < dimensions; ++d) {
        if (d > 0) text += "x";
        text += std::to_string(array->GetSize(d));
      }
      return text;
    }
    case ValueKind::Object: {
      const CIBaseClassImpl* object = value.GetObject();
      if (object == nullptr) return "object null";
      const ClassDescriptor* descriptor = object->GetDescriptor();
      // Objects made with New from a script function have no class of their own.
      return std::string("object ") + (descriptor != nullptr ? descriptor->name.CStr() : "Object");
    }
    case ValueKind::Function:
      return std::string("function ") + NameOf(program, value.GetFunction()->firstExtra);
    default:
      return "none";
  }
}

}  // namespace

std::vector<std::string> DumpGlobals(const CInterpretor& interpreter) {
  const CTokenInfos* program = interpreter.GetLastRunProgram();
  const CVarTable& table = interpreter.GetGlobals();
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::int32_t chain = 0; chain < CVarTable::CHAIN_COUNT; ++chain) {
    std::int32_t index = table.ChainHead(chain);
    // Index 0 ends a chain, so it never names a node.
    while (index != 0) {
      const CVarTable::Node* node = table.GetNode(index);
      if (node == nullptr) break;
      if (node->value != nullptr) {
        std::string name = NameOf(program, node->key);
        entries.emplace_back(name, name + " " + Describe(node->value->value, program));
      }
      index = node->next;
    }
  }
  // Names that differ only in case compare equal, and the stable sort leaves them in the order of
  // the table walk.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return CompareNoCase(a.first.c_str(), b.first.c_str()) < 0;
  });
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (auto& entry : entries) lines.push_back(std::move(entry.second));
  return lines;
}
