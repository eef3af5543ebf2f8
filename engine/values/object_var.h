// CIBaseObjectVar: a script object whose members are script variables. The interpreter (which
// holds the globals), every function activation and every object made with New from a script
// function are of this kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/values/object_base.h"
#include "engine/values/value.h"
#include "engine/values/var_table.h"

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
  MemberVariable* FindVariable(std::int32_t key) const {
    MemberVariable* variable = m_variables.Find(key);
    return variable != nullptr ? variable : FindParameter(key);
  }
  // Removes every variable whose block depth is at least depth.
  void DropBlockVariables(std::int32_t depth) {
    // The table's variables are newer than the parameters, so they go first.
    if (m_variables.GetCount() != 0 && depth <= m_deepestBlock) DropTableVariables(depth);
    DropParameters(depth);
  }
  // DropBlockVariables(0): every variable, the parameters too.
  void DropAllVariables() {
    if (m_variables.GetCount() != 0 && m_deepestBlock >= 0) DropTableVariables(0);
    // Each slot leaves before its value is released, as DropParameters has it.
    while (m_parameterCount > 0) m_parameters[static_cast<std::size_t>(--m_parameterCount)].variable.value.ClearToZero();
  }

  // A function call's parameters: the first PARAMETER_SLOTS of them live in slots of their own
  // instead of the table, kept from call to call, so that binding and dropping them touches no
  // table. They were declared before everything in the table, so a name is looked up in the
  // table first and then here, newest first. BindParameter answers the next slot (empty, no
  // link, at the block depth), or null when all are taken (the parameter then goes to the table).
  static constexpr std::int32_t PARAMETER_SLOTS = 8;
  MemberVariable* BindParameter(std::int32_t key, std::int32_t block_depth) {
    if (m_parameterCount >= PARAMETER_SLOTS || (m_parameters == nullptr && !MakeParameterSlots())) return nullptr;
    return BindReservedParameter(key, block_depth);
  }
  // BindParameter once the slots are made (ReserveParameterSlots) and fewer than PARAMETER_SLOTS
  // are taken.
  MemberVariable* BindReservedParameter(std::int32_t key, std::int32_t block_depth) {
    MemberVariable& variable = TakeReservedSlot(key, block_depth);
    variable.value.SetPlaceholder(nullptr);
    return &variable;
  }
  // BindReservedParameter holding an integer. A free slot holds nothing to release: a slot is
  // made with none, and each one dropped is cleared.
  void BindReservedInteger(std::int32_t key, std::int32_t block_depth, std::int32_t integer) {
    TakeReservedSlot(key, block_depth).value.SetIntOverPlain(integer);
  }
  // Makes the slots ahead, so that BindParameter answers a slot for each of the first
  // PARAMETER_SLOTS parameters of a call. False when memory runs out.
  bool ReserveParameterSlots() { return m_parameters != nullptr || MakeParameterSlots(); }
  MemberVariable* FindParameter(std::int32_t key) const {
    ParameterSlot* const first = m_parameters.get();
    for (ParameterSlot* slot = first + m_parameterCount; slot != first;) {
      --slot;
      if (slot->key == key) return &slot->variable;
    }
    return nullptr;
  }
  std::int32_t GetParameterCount() const { return m_parameterCount; }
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

  struct ParameterSlot {
    MemberVariable variable{nullptr, 0};
    std::int32_t key = 0;
  };
  // False when memory runs out (the parameters then go to the table).
  bool MakeParameterSlots();
  // The next slot under key, without a link, at the block depth; its value is the caller's to set.
  MemberVariable& TakeReservedSlot(std::int32_t key, std::int32_t block_depth) {
    ParameterSlot& slot = m_parameters[static_cast<std::size_t>(m_parameterCount++)];
    slot.key = key;
    slot.variable.value.SetLink(nullptr);
    slot.variable.value.SetInterpreter(m_interpreter);
    slot.variable.block_depth = block_depth;
    return slot.variable;
  }
  void DropTableVariables(std::int32_t depth);
  // Releases the values of the parameters of depth and deeper, last first.
  void DropParameters(std::int32_t depth) {
    while (m_parameterCount > 0) {
      MemberVariable& variable = m_parameters[static_cast<std::size_t>(m_parameterCount - 1)].variable;
      if (variable.block_depth < depth) return;
      // The slot leaves first, then its value is released, as a dropped table variable does.
      --m_parameterCount;
      variable.value.ClearToZero();
    }
  }

  CVarTable m_variables;
  std::vector<MemberVariable*> m_spareVariables;
  // PARAMETER_SLOTS slots, made when first used; the first m_parameterCount hold parameters.
  std::unique_ptr<ParameterSlot[]> m_parameters;
  std::int32_t m_parameterCount = 0;
  // No variable has a deeper block depth (-1: none has any), so that leaving a block in which
  // nothing was declared looks at no variable.
  std::int32_t m_deepestBlock = -1;
};
