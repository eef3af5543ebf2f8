// CIMODPlayer: the script class MODPlayer, one tracker-module player per object through the
// plug-in "npmod32.dll", which the first object of the process loads and the last one releases.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"

class CInterpretor;

class CIMODPlayer final : public CIBaseClassImpl {
 public:
  CIMODPlayer(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;

 private:
  // Stops the player and loads the named module (nothing for a null name); the load result.
  std::int32_t Load(const char* name);
  void Release();

  CInterpretor& m_run;
  std::string m_fileName;
  std::int32_t m_paused = 0;
  std::uint32_t m_player = 0;
  void* m_window = nullptr;
  bool m_counted = false;
};

// 1 when the plug-in library can be loaded (it is released again at once).
std::int32_t IsModPlugInstalled();

void RegisterMODPlayerClass();
