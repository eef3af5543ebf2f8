// The CD audio device.
#include "platform/media/mci_device.h"

namespace platform::media {

std::unique_ptr<MciDevice> OpenCdAudio(win::MCIERROR* error) {
  *error = win::MCIERR_DEVICE_NOT_READY;
  return nullptr;
}

}  // namespace platform::media
