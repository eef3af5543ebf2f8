// Classes that hold a name and nothing more: GameInput, which refuses to be made, and FFDevice,
// an empty force-feedback device; and the counted attachment of the process-memory statistics
// that every interpreter thread takes first and gives back last.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"

class CInterpretor;

class CIGameInput final : public CIBaseClassImpl {
 public:
  CIGameInput(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  void Destroy() override;
  void Construct() override;
  std::int32_t Create() override;

 private:
  CInterpretor& m_run;
};

class CIFFDevice final : public CIBaseClassImpl {
 public:
  CIFFDevice(CInterpretor& interpreter, const ClassDescriptor* descriptor);
  void CallMember(std::int32_t) override {}
  void Destroy() override { DestroyPlainObject(); }
  // Makes nothing: the object stays not valid.
  void Construct() override {}
  bool OnObjectDeleted(CIBaseClassImpl* object) override;

 private:
  std::int32_t m_device = 0;
  CIBaseClassImpl* m_owner = nullptr;
};

// 1; the first attachment of the process starts the statistics, the matching last detachment
// ends them. Any thread may call them.
std::int32_t AttachMemoryStatistics();
std::int32_t DetachMemoryStatistics();
// The attachments not yet given back (tests).
std::int32_t MemoryStatisticsUseCount();

void RegisterPlaceholderClasses();
