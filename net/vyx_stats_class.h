// CIVyxStats: the script class VyxStats, a snapshot of a traffic statistics record. Values that
// depend on the clock are computed when a member is called, from the copied times.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "net/vyx_stats.h"

class CInterpretor;

class CIVyxStats final : public CIBaseClassImpl {
 public:
  CIVyxStats(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  // New VyxStats makes nothing: its objects come only from GetStats members.
  void Construct() override {}
  bool IsAlive() override { return GetReferenceCount() > 0; }

  // A snapshot of the record; error 15 when it cannot be made.
  static CIVyxStats* Make(CInterpretor& interpreter, const CVyxStats& record);

 private:
  CInterpretor& m_run;
  CVyxStats m_record;
};

// The value of member id of a record at now (milliseconds of the layer clock).
std::int32_t VyxStatsValue(const CVyxStats& record, std::int32_t member_id, std::int64_t now);

void RegisterVyxStatsClass();
