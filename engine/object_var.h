// CIBaseObjectVar: a script object whose members are script variables. The interpreter (which
// holds the globals), every function activation and every object made with New from a script
// function are of this kind.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object_base.h"
#include "engine/value.h"
#include "engine/var_table.h"

// One variable: its value and the block depth at which it was declared (0 for variables that
// live as long as their object).
struct MemberVariable {
  MemberVariable(CInterpretorServices* interpreter, std::int32_t depth) : value(interpreter), block_depth(depth) {}

  CValue value;
  std::int32_t block_depth;
};

class CIBaseObjectVar : public CIBaseClassImpl {
 public:
  CIBaseObjectVar(CInterpretorServices* interpreter, const ClassDescriptor* descriptor, bool link)
      : CIBaseClassImpl(interpreter, descriptor, link) {}
  // Releases whatever variables are still there.
  ~CIBaseObjectVar() override;

  // Releases every variable, frees the pool, leaves the instance list and frees the object.
  void Destroy() override;
  // Every variable that holds the object, directly or inside an array it holds, lets it go.
  // Never asks for this object to be deleted along.
  bool OnObjectDeleted(CIBaseClassImpl* object) override;

  // A new variable under key holding a copy of initial (nothing when initial is null), found
  // before any older one with the same key. Error 15 when the table cannot take it.
  MemberVariable* AddVariable(std::int32_t key, const CValue* initial, std::int32_t block_depth);
  MemberVariable* FindVariable(std::int32_t key) const { return m_variables.Find(key); }
  // Removes every variable whose block depth is at least depth.
  void DropBlockVariables(std::int32_t depth);
  // Removes every variable and frees the pool.
  void ReleaseAllVariables();
  // What OnObjectDeleted does, for callers that want it without the answer.
  void ReleaseReferencesTo(CIBaseClassImpl* object);

  CVarTable& GetVarTable() { return m_variables; }
  const CVarTable& GetVarTable() const { return m_variables; }

 private:
  // Variables a block left behind, kept for the next ones (a function activation declares the
  // same parameters on every call).
  static constexpr std::size_t SPARE_VARIABLE_LIMIT = 16;
  MemberVariable* TakeSpareVariable(std::int32_t block_depth);
  void FreeSpareVariables();

  // Keeps a dropped variable for reuse, or frees it when enough are kept.
  void RecycleVariable(MemberVariable* variable);

  CVarTable m_variables;
  std::vector<MemberVariable*> m_spareVariables;
  // No variable has a deeper block depth (-1: none has any), so that leaving a block in which
  // nothing was declared looks at no variable.
  std::int32_t m_deepestBlock = -1;
};
