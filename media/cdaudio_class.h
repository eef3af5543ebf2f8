// CICDAudio: the script class CDAudio, which plays the audio tracks of the CD through the MCI CD
// audio device, opened by the first member that needs it and closed with the object. MCI failures
// stay in the last error; no member raises.
#pragma once

#include <cstdint>

#include "engine/values/object_base.h"
#include "platform/media/mci.h"

class CInterpretor;

class CICDAudio final : public CIBaseClassImpl {
 public:
  CICDAudio(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }

 private:
  bool Open();
  bool Send(win::UINT message, win::DWORD flags, void* params);
  bool SetFormat(win::DWORD format);
  bool StatusOf(win::DWORD item, std::uint32_t* value, std::int32_t track = -1);
  bool PlayFrom(win::DWORD from);
  std::int32_t IntArgument(bool* missing);

  CInterpretor& m_run;
  win::MCI_OPEN_PARMS m_openParms{};
  win::MCI_SET_PARMS m_setParms{};
  win::MCI_PLAY_PARMS m_playParms{};
  win::MCI_STATUS_PARMS m_statusParms{};
  win::MCIERROR m_lastError = 0;
  std::int32_t m_opened = 0;
  std::int32_t m_paused = 0;
  std::int32_t m_pausePosition = 0;
};

void RegisterCDAudioClass();
