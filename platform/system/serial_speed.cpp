/*
 * Gets and sets a terminal's speed as a plain number through the kernel's termios2 calls. A write
 * first fetches the current settings, so that all but the speed stays as it was.
 */
#include "platform/system/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform::serial_speed {

bool Read(int fd, std::uint32_t& rate) {
  struct termios2 line {};
  if (ioctl(fd, TCGETS2, &line) != 0) return false;
  rate = line.c_ospeed;
  return true;
}

bool WriteAny(int fd, std::uint32_t rate) {
  struct termios2 line {};
  if (ioctl(fd, TCGETS2, &line) != 0) return false;
  // The old rate code must go first: BOTHER merged into leftover code bits would select another
  // standard rate.
  line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  line.c_ospeed = rate;
  line.c_ispeed = rate;
  if (ioctl(fd, TCSETS2, &line) != 0) return false;
  return true;
}

}  // namespace platform::serial_speed
