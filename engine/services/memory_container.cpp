/*
 * Keeps an application's modules, banks and elements in memory and finds them by index, type, name
 * or path. Ownership runs downwards: the container owns its modules, a module its banks, a bank
 * its elements. Paths are built the other way, with an element asking its bank for the front part.
 * An element's text can be read only after its bank's LoadElement has marked it loaded.
 * CreateAppContainer picks this container only while no factory is installed, so a factory must be
 * set before the container is created.
 */
#include "engine/services/memory_container.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/result_code.h"

namespace {

void CopyCut(char* buffer, std::int32_t size, const std::string& text) {
  // A negative size would turn into a huge unsigned one in the cast below, so nothing is written
  // for it or for 0. For other sizes snprintf ends the text with a zero byte even when it cuts it.
  if (size <= 0) return;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

AppContainerFactory g_factory = nullptr;

}  // namespace

void SetAppContainerFactory(AppContainerFactory factory) { g_factory = factory; }

CAppContainer* CreateAppContainer(CInterpretor* interpreter) {
  if (g_factory != nullptr) return g_factory(interpreter);
  return new (std::nothrow) CMemoryAppContainer();
}

void CMemoryElement::GetPath(char* buffer, std::int32_t size) const {
  char bank[1024];
  m_bank->GetPath(bank, sizeof bank);
  CopyCut(buffer, size, std::string(bank) + "/" + m_name);
}

CBank* CMemoryElement::GetBank() const { return m_bank; }

void CMemoryBank::GetPath(char* buffer, std::int32_t size) const { CopyCut(buffer, size, m_moduleName + "://" + m_name); }

CElement* CMemoryBank::GetElement(std::int32_t index) const {
  if (index < 0 || index >= GetElementCount()) return nullptr;
  return m_elements[static_cast<std::size_t>(index)].get();
}

int CMemoryBank::LoadElement(std::int32_t index, std::int32_t) {
  if (index < 0 || index >= GetElementCount()) return 0;
  CMemoryElement* element = m_elements[static_cast<std::size_t>(index)].get();
  // Checked before the loaded flag, so an element set to fail answers 0 even when it is already
  // loaded.
  if (element->loadFails) return 0;
  // Only the change from unloaded to loaded counts. Loading the same element twice answers 1 both
  // times but raises loadCount once, and one UnloadElement takes it back.
  if (!element->m_loaded) ++loadCount;
  element->m_loaded = true;
  return 1;
}

void CMemoryBank::UnloadElement(std::int32_t index) {
  if (index < 0 || index >= GetElementCount()) return;
  CMemoryElement* element = m_elements[static_cast<std::size_t>(index)].get();
  if (element->m_loaded) --loadCount;
  element->m_loaded = false;
}

CMemoryElement* CMemoryBank::AddElement(const std::string& name, const std::string& text) {
  m_elements.push_back(std::make_unique<CMemoryElement>(this, name, text));
  // Taken after the push, so the first element gets 1 - 1 = 0. Elements are only ever appended,
  // which keeps each index equal to its position.
  m_elements.back()->m_index = static_cast<std::int32_t>(m_elements.size()) - 1;
  return m_elements.back().get();
}

CBank* CMemoryModule::FindBank(std::int32_t type) const {
  for (const auto& bank : m_banks)
    if (bank->GetType() == type) return bank.get();
  return nullptr;
}

CBank* CMemoryModule::GetBank(std::int32_t index) const {
  if (index < 0 || index >= GetBankCount()) return nullptr;
  return m_banks[static_cast<std::size_t>(index)].get();
}

CMemoryBank* CMemoryModule::AddBank(const std::string& name, std::int32_t type) {
  m_banks.push_back(std::make_unique<CMemoryBank>(GetName(), name, type));
  return m_banks.back().get();
}

CMemoryAppContainer::CMemoryAppContainer() = default;

std::int32_t CMemoryAppContainer::Load(const char*, const char* containerPath, const InterpreterThreadRecord*) {
  // Only the player's reader understands container files; without one there is no application.
  (void)containerPath;
  // Both answers are failures: a named file cannot be opened here, and without a name the result
  // is the value of CONTAINER_NO_APPLICATION.
  return containerPath != nullptr ? static_cast<std::int32_t>(RESULT_OPEN_FAILED) : 10002;
}

CAppModule* CMemoryAppContainer::GetModule(std::int32_t index) const {
  if (index < 0 || index >= GetModuleCount()) return nullptr;
  return m_modules[static_cast<std::size_t>(index)].get();
}

CAppModule* CMemoryAppContainer::SetCurrentModule(CAppModule* module) {
  CAppModule* previous = m_current;
  // Null selects the first module, or leaves none current when the container is empty, because
  // GetModule(0) is then null.
  m_current = module != nullptr ? module : GetModule(0);
  return previous;
}

// A name without ':' is looked up only in the current module's first bank of bankType. A full path
// ignores bankType and the current module and is compared with element paths in every module. In
// both forms a nonzero skipScripts keeps script banks out.
CElement* CMemoryAppContainer::FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const {
  if (nameOrPath == nullptr) return nullptr;
  bool fullPath = std::strchr(nameOrPath, ':') != nullptr;
  for (const auto& module : m_modules) {
    if (!fullPath && module.get() != m_current) continue;
    CBank* bank = module->FindBank(bankType);
    if (!fullPath) {
      // Ending the search here loses nothing, since the current module is the only one a short
      // name may match.
      if (bank == nullptr || (skipScripts && bank->GetType() == BANK_TYPE_SCRIPT)) return nullptr;
      for (std::int32_t i = 0; i < bank->GetElementCount(); ++i)
        if (CompareNoCase(bank->GetElement(i)->GetName(), nameOrPath) == 0) return bank->GetElement(i);
      return nullptr;
    }
    for (std::int32_t type = 0; type < 16; ++type) {
      CBank* candidate = module->FindBank(type);
      if (candidate == nullptr || (skipScripts && type == BANK_TYPE_SCRIPT)) continue;
      for (std::int32_t i = 0; i < candidate->GetElementCount(); ++i) {
        char path[1024];
        candidate->GetElement(i)->GetPath(path, sizeof path);
        if (CompareNoCase(path, nameOrPath) == 0) return candidate->GetElement(i);
      }
    }
  }
  return nullptr;
}

CElement* CMemoryAppContainer::GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const {
  if (m_current == nullptr) return nullptr;
  CBank* bank = m_current->FindBank(bankType);
  if (bank == nullptr || (skipScripts && bank->GetType() == BANK_TYPE_SCRIPT)) return nullptr;
  return bank->GetElement(index);
}

CMemoryModule* CMemoryAppContainer::AddModule(const std::string& name) {
  m_modules.push_back(std::make_unique<CMemoryModule>(name));
  // The first module added becomes current, so lookups by short name work without a call to
  // SetCurrentModule.
  if (m_current == nullptr) m_current = m_modules.back().get();
  return m_modules.back().get();
}
