// CIIni: the script class Ini, which reads and writes the values of one INI file through the
// private-profile functions. The object only remembers the file name: every call goes to the
// file, so there is no cache and nothing to flush. A name without a folder names a file in the
// Windows folder.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"

class CInterpretor;

class CIIni final : public CIBaseClassImpl {
 public:
  CIIni(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  bool IsAlive() override { return GetReferenceCount() > 0; }

 private:
  void OpenFile(std::int32_t index);
  // The text of an argument, or null when it is missing or empty.
  const char* PresentText(std::int32_t index);

  CInterpretor& m_run;
  std::string m_file;  // empty: no file
};

void RegisterIniClass();
