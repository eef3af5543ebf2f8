// What the MCI core asks of one open device. Commands arrive with the core's lock held, one at a
// time; Poll is called by the core's notifier thread while the device says it is running.
#pragma once

#include <memory>

#include "platform/media/mci.h"

namespace platform::media {

enum class PollResult { kNothing, kEnded, kFailed };

class MciDevice {
 public:
  virtual ~MciDevice() = default;
  // Every command but MCI_OPEN and MCI_CLOSE; params is the command's block (never null here).
  virtual win::MCIERROR Command(win::UINT message, win::DWORD flags, win::DWORD_PTR params) = 0;
  // While true the notifier polls the device about every 10 ms of the platform clock.
  virtual bool Running() = 0;
  // kEnded once when a play ended by itself, kFailed once when it stopped on an error.
  virtual PollResult Poll() = 0;
};

// Device factories (sequencer.cpp, cd_audio.cpp); null with the error set when the open fails.
std::unique_ptr<MciDevice> OpenSequencer(const char* element, win::MCIERROR* error);
std::unique_ptr<MciDevice> OpenCdAudio(win::MCIERROR* error);

}  // namespace platform::media
