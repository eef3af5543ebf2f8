/*
 * Gives scripts a frozen copy of a traffic record. Make copies the record into a new object;
 * CallMember later has VyxStatsValue look the member up in that copy and stores the integer in the
 * result cell. Traffic after the copy does not show, but the clock goes on: the runtime and the
 * rates over a running span are worked out from the copied times and the moment of the call.
 */
#include "net/vyx_stats_class.h"

#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/vyxstats_members.h"

namespace {

CIBaseClassImpl* MakeVyxStatsObject(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIVyxStats(interpreter, descriptor);
}

}  // namespace

// With 9000 bytes in, GetInThroughput gives 3000 when asked 3 seconds after startTime and 1000
// when the same copy is asked after 9 seconds. An id outside the list matches no case and gives 0.
std::int32_t VyxStatsValue(const CVyxStats& r, std::int32_t member_id, std::int64_t now) {
  using M = VyxStatsMember;
  switch (static_cast<M>(member_id)) {
    case M::GetInPacketCount: return r.inBlocks;
    case M::GetOutPacketCount: return r.outBlocks;
    case M::GetPacketCount: return r.PacketCount();
    case M::GetInBytes: return r.inBytes;
    case M::GetOutBytes: return r.outBytes;
    case M::GetTotalBytes: return r.TotalBytes();
    case M::GetLastInPacketSize: return r.lastInSize;
    case M::GetLastOutPacketSize: return r.lastOutSize;
    case M::GetLastPacketSize: return r.LastPacketSize();
    case M::GetBiggestInPacket: return r.biggestIn;
    case M::GetBiggestOutPacket: return r.biggestOut;
    case M::GetBiggestPacket: return r.BiggestPacket();
    case M::GetSmallestInPacket: return r.smallestIn;
    case M::GetSmallestOutPacket: return r.smallestOut;
    case M::GetSmallestPacket: return r.SmallestPacket();
    case M::GetInThroughput: return r.InThroughput(now);
    case M::GetOutThroughput: return r.OutThroughput(now);
    case M::GetThroughput: return r.Throughput(now);
    case M::GetHighestInThroughput: return r.highestInReading;
    case M::GetHighestOutThroughput: return r.highestOutReading;
    case M::GetHighestThroughput: return r.HighestReading();
    case M::GetLowestInThroughput: return r.lowestInReading;
    case M::GetLowestOutThroughput: return r.lowestOutReading;
    case M::GetLowestThroughput: return r.LowestReading();
    case M::GetLastInThroughputReading: return r.lastInReading;
    case M::GetLastOutThroughputReading: return r.lastOutReading;
    case M::GetLastThroughputReading: return r.LastThroughputReading();
    case M::GetCurrentInThroughputReading: return r.CurrentInReading(now);
    case M::GetCurrentOutThroughputReading: return r.CurrentOutReading(now);
    case M::GetCurrentThroughputReading: return r.CurrentReading(now);
    case M::GetRuntime: return r.Runtime(now);
    case M::GetAverageInPacketSize: return r.AverageInPacketSize();
    case M::GetAverageOutPacketSize: return r.AverageOutPacketSize();
    case M::GetAveragePacketSize: return r.AveragePacketSize();
  }
  return 0;
}

// The interpreter is held by reference, so it has to outlive the object. m_record begins as a
// fresh record with no traffic until Make overwrites it.
CIVyxStats::CIVyxStats(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

CIVyxStats* CIVyxStats::Make(CInterpretor& interpreter, const CVyxStats& record) {
  auto* stats = new (std::nothrow) CIVyxStats(interpreter, interpreter.GetClassDescriptor(kClassVyxStats));
  // The next line uses stats, so this depends on RaiseError not returning.
  if (stats == nullptr) interpreter.RaiseError(ScriptError::NO_MEMORY);
  stats->m_record = record;
  stats->Create();
  return stats;
}

void CIVyxStats::Destroy() {
  // The base class cleans up while the object still exists. Deletion comes last, and the caller
  // must not touch the object afterwards.
  CIBaseClassImpl::Destroy();
  delete this;
}

void CIVyxStats::CallMember(std::int32_t member_id) {
  m_run.ResultCell()->SetInt(VyxStatsValue(m_record, member_id, CVyxStats::Now()));
}

void RegisterVyxStatsClass() {
  ScriptClassEntry entry;
  entry.create = &MakeVyxStatsObject;
  RegisterScriptClass(kClassVyxStats, entry);
}
