// The shared lookups of every application container: by bank type, by bank path, the module and
// bank name lists, resources opened by name, and full paths.
#include "engine/services/app_container.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/foundation/case_fold.h"
#include "engine/foundation/file_input_stream.h"

namespace {

// A list that cannot take one more name fails like every string operation that runs out of
// memory, rather than answering a shorter list.
void Append(CRefStringArray& out, const char* text) {
  // The slot at the old count exists only once SetSize has grown the list by one, so the order of
  // these steps matters. A null text becomes an empty string, which keeps one entry per call.
  const std::int32_t count = out.GetCount();
  if (out.SetSize(count + 1) < 0) throw std::bad_alloc();
  out[count].AssignText(text != nullptr ? text : "");
}

}  // namespace

std::int32_t CBank::FindElement(const char* name) const {
  if (name == nullptr) return -1;
  for (std::int32_t i = 0; i < GetElementCount(); ++i) {
    const CElement* element = GetElement(i);
    // A null element is passed over but still uses up its index, so the answer can go straight to
    // GetElement.
    if (element != nullptr && CompareNoCase(element->GetName(), name) == 0) return i;
  }
  return -1;
}

CBank* CAppContainer::FindBank(std::int32_t type) const {
  const CAppModule* module = GetCurrentModule();
  return module != nullptr ? module->FindBank(type) : nullptr;
}

CBank* CAppContainer::FindBankByPath(const char* path) const {
  if (path == nullptr) return nullptr;
  char wanted[1024];
  if (std::strchr(path, ':') == nullptr) {
    const CAppModule* module = GetCurrentModule();
    if (module == nullptr) return nullptr;
    // snprintf answers the length it would have needed, so 1024 or more means the path was cut. A
    // cut path could match the wrong bank, so the search is given up instead.
    if (std::snprintf(wanted, sizeof wanted, "%s://%s", module->GetName(), path) >= static_cast<int>(sizeof wanted))
      return nullptr;
  } else if (std::snprintf(wanted, sizeof wanted, "%s", path) >= static_cast<int>(sizeof wanted)) {
    return nullptr;
  }
  for (std::int32_t m = 0; m < GetModuleCount(); ++m) {
    const CAppModule* module = GetModule(m);
    for (std::int32_t b = 0; module != nullptr && b < module->GetBankCount(); ++b) {
      CBank* bank = module->GetBank(b);
      char bankPath[1024];
      bank->GetPath(bankPath, sizeof bankPath);
      if (CompareNoCase(bankPath, wanted) == 0) return bank;
    }
  }
  return nullptr;
}

void CAppContainer::GetModuleList(CRefStringArray& out) const {
  for (std::int32_t m = 0; m < GetModuleCount(); ++m)
    if (const CAppModule* module = GetModule(m)) Append(out, module->GetName());
}

void CAppContainer::GetBankList(const char* moduleName, CRefStringArray& out, const std::int32_t* excludedTypes) const {
  if (moduleName == nullptr) return;
  for (std::int32_t m = 0; m < GetModuleCount(); ++m) {
    const CAppModule* module = GetModule(m);
    if (module == nullptr || CompareNoCase(module->GetName(), moduleName) != 0) continue;
    for (std::int32_t b = 0; b < module->GetBankCount(); ++b) {
      const CBank* bank = module->GetBank(b);
      bool excluded = false;
      // A null excludedTypes leaves nothing out. A list without BANK_TYPE_LIST_END at its end
      // would make this loop run past its memory.
      for (const std::int32_t* type = excludedTypes; type != nullptr && *type != BANK_TYPE_LIST_END; ++type)
        if (bank->GetType() == *type) excluded = true;
      if (!excluded) Append(out, bank->GetName());
    }
    // Only the first module with the name adds its banks.
    return;
  }
}

CInputStream* CAppContainer::OpenResource(const char* name, std::int32_t skipScripts, std::int32_t openMode) {
  if (name == nullptr) return nullptr;
  // A name without ':' goes straight to the file system. A drive path such as "C:\a.wav" does
  // contain one, so it is tried as an element first and then falls through to the file.
  if (std::strchr(name, ':') != nullptr) {
    if (CElement* element = FindElement(name, BANK_TYPE_SCRIPT, skipScripts)) {
      char path[1024];
      element->GetPath(path, sizeof path);
      // An element counts only when its own full path equals the name. When it gives no stream,
      // the name is still tried as a file.
      if (CompareNoCase(path, name) == 0)
        if (CInputStream* stream = element->OpenData(openMode)) return stream;
    }
  }
  auto* file = new (std::nothrow) CFileInputStream();
  if (file == nullptr) return nullptr;
  // The stream is handed out only once it is open; a failed one is deleted here because the caller
  // sees just null.
  if (file->OpenFile(name) != RESULT_OK) {
    delete file;
    return nullptr;
  }
  return file;
}

void CAppContainer::MakeFullPath(char* out, std::int32_t size, const char* name) const {
  if (out == nullptr || size <= 0) return;
  std::snprintf(out, static_cast<std::size_t>(size), "%s", name != nullptr ? name : "");
}
