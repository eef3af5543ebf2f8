// CISharedLibrary: the script class SharedLibrary, which loads a shared object from a file or
// from an element of the binary bank and calls its exported functions with integer, real, text
// and Binary arguments that a signature text describes. A library taken from a bank is copied to
// the temporary folder first, and the copy goes again when the library is unloaded.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"
#include "platform/system/module.h"

class CInterpretor;

class CISharedLibrary final : public CIBaseClassImpl {
 public:
  CISharedLibrary(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  void Construct() override;

 private:
  std::int32_t Load();
  std::int32_t LoadFromBank(class CElement* element);
  void Unload();
  std::int32_t CallFunction();

  CInterpretor& m_run;
  win::HMODULE m_module = nullptr;
  std::string m_tempPath;
};

void RegisterSharedLibraryClass();
