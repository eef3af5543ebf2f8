// CIMusic: the script class Music, one MIDI file per object (an element of the music bank, copied
// to a temporary file, or a file), played through the run's one MCI sequencer device. The end of
// a play arrives as MM_MCINOTIFY at the interpreter's hidden notification window, which drives
// the loops.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"

class CInterpretor;
class CElement;

class CIMusic final : public CIBaseClassImpl {
 public:
  CIMusic(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;

  // The end-of-play logic (notification code as MCI posts it).
  void OnMciNotify(std::uint32_t code);

 private:
  void OpenElement(CElement* element);
  void OpenFile(const char* text);
  void Play();
  void Pause();
  void Resume();

  CInterpretor& m_run;
  std::string m_path;
  std::int32_t m_isTemporary = 0;
  std::int32_t m_playing = 0;
  std::int32_t m_paused = 0;
  std::int32_t m_completed = 0;
  std::int32_t m_loopActive = 0;
  std::int32_t m_loopsLeft = 0;
  std::int32_t m_loopSetting = 0;
  std::int32_t m_loopCountSetting = 0;
};

// The hidden window of the class "KorvMciCallback" that receives the sequencer's notifications
// (the class is registered once per process); null when it cannot be made.
void* CreateMciCallbackWindow(CInterpretor& interpreter);

// Registers the class and installs the notification window's hooks.
void RegisterMusicClass();
