/*
 * Manages the life of an object's variables, held in a keyed table and in a fixed row of parameter
 * slots. Table variables dropped at the end of a block go to a small pool from which AddVariable
 * draws again, while a full release deletes them. A variable leaves its container before its value
 * is released, and the deepest block depth is kept as an upper bound that spares needless walks.
 */
#include "engine/values/object_var.h"

#include <memory>
#include <new>

#include "engine/foundation/script_errors.h"

CIBaseObjectVar::~CIBaseObjectVar() {
  // After Destroy this finds no variables left; it matters for an object that is deleted directly.
  ReleaseAllVariables();
  FreeSpareVariables();
}

void CIBaseObjectVar::Destroy() {
  // The variables go while the object is still in its instance list, and the delete comes last
  // because the earlier steps use its members.
  ReleaseAllVariables();
  CIBaseClassImpl::Destroy();
  delete this;
}

bool CIBaseObjectVar::OnObjectDeleted(CIBaseClassImpl* object) {
  ReleaseReferencesTo(object);
  return false;
}

MemberVariable* CIBaseObjectVar::TakeSpareVariable(std::int32_t block_depth) {
  MemberVariable* variable = m_spareVariables.back();
  m_spareVariables.pop_back();
  // As a new one: nothing in it, no link, this object's interpreter.
  variable->value.SetPlaceholder(nullptr);
  variable->value.SetLink(nullptr);
  variable->value.SetInterpreter(m_interpreter);
  variable->block_depth = block_depth;
  return variable;
}

void CIBaseObjectVar::FreeSpareVariables() {
  for (MemberVariable* variable : m_spareVariables) delete variable;
  m_spareVariables.clear();
}

MemberVariable* CIBaseObjectVar::AddVariable(std::int32_t key, const CValue* initial, std::int32_t block_depth) {
  std::unique_ptr<MemberVariable> variable(m_spareVariables.empty()
                                               ? new (std::nothrow) MemberVariable(m_interpreter, block_depth)
                                               : TakeSpareVariable(block_depth));
  // RaiseError leaves by an exception. Until the release at the end the unique_ptr owns the
  // variable, so a failed copy or a full table frees it.
  if (variable == nullptr) m_interpreter->RaiseError(ScriptError::NO_MEMORY);
  if (initial != nullptr) variable->value.Assign(*initial);
  if (m_variables.Add(variable.get(), key) == 0) m_interpreter->RaiseError(ScriptError::NO_MEMORY);
  if (block_depth > m_deepestBlock) m_deepestBlock = block_depth;
  return variable.release();
}

bool CIBaseObjectVar::MakeParameterSlots() {
  m_parameters.reset(new (std::nothrow) ParameterSlot[PARAMETER_SLOTS]);
  return m_parameters != nullptr;
}

void CIBaseObjectVar::RecycleVariable(MemberVariable* variable) {
  // The pool is bounded, so one block with many variables does not keep them all allocated.
  if (m_spareVariables.size() >= SPARE_VARIABLE_LIMIT) {
    delete variable;
    return;
  }
  // The value is released as deleting it would; the variable stays for the next block.
  variable->value.ClearToZero();
  m_spareVariables.push_back(variable);
}

void CIBaseObjectVar::DropTableVariables(std::int32_t depth) {
  if (m_variables.GetCount() == 0 || depth > m_deepestBlock) return;
  for (std::int32_t chain = 0; chain < CVarTable::CHAIN_COUNT && m_variables.GetCount() != 0; ++chain) {
    std::int32_t index = m_variables.ChainHead(chain);
    while (index != 0) {
      std::int32_t node = index;
      // Next moves index on to the following node, so removing the current one does not break the
      // walk.
      MemberVariable* variable = m_variables.Next(index);
      if (variable != nullptr && variable->block_depth >= depth) {
        m_variables.Remove(node);
        RecycleVariable(variable);
      }
    }
  }
  // This is a bound, not the exact maximum: with variables at depths 0 and 3, dropping from 2
  // removes the second and leaves 1 here, although the deepest one left is at 0.
  m_deepestBlock = depth - 1;
}

void CIBaseObjectVar::ReleaseAllVariables() {
  DropParameters(0);
  if (m_variables.GetCapacity() == 0) return;
  for (std::int32_t chain = 0; chain < CVarTable::CHAIN_COUNT; ++chain) {
    // Each variable leaves the table before its value is released, so that nothing released on
    // the way finds it half gone.
    while (std::int32_t node = m_variables.ChainHead(chain)) {
      // The chain head is read anew each round, so a chain changed by the previous deletion leaves
      // no stale index.
      std::int32_t index = node;
      MemberVariable* variable = m_variables.Next(index);
      m_variables.Remove(node);
      delete variable;
    }
  }
  m_variables.FreeAll();
  m_deepestBlock = -1;
}

void CIBaseObjectVar::ReleaseReferencesTo(CIBaseClassImpl* object) {
  for (std::int32_t chain = 0; chain < CVarTable::CHAIN_COUNT; ++chain) {
    for (std::int32_t index = m_variables.ChainHead(chain); index != 0;) {
      MemberVariable* variable = m_variables.Next(index);
      if (variable != nullptr) variable->value.ReleaseIfRefersTo(object);
    }
  }
  // Only the slots in use are visited; the ones beyond the count were cleared when dropped.
  for (std::int32_t i = 0; i < m_parameterCount; ++i) m_parameters[static_cast<std::size_t>(i)].variable.value.ReleaseIfRefersTo(object);
}
