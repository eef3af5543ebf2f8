// The line speeds of a terminal device beyond the standard rate codes (termios2 with BOTHER),
// kept apart because their kernel header cannot share a file with the C library's termios.
#pragma once

#include <cstdint>

namespace platform::serial_speed {

// The device's output speed in bits per second; false when the device does not answer.
bool Read(int fd, std::uint32_t& rate);
// Sets input and output speed to any rate; false (errno set) when the device refuses it.
bool WriteAny(int fd, std::uint32_t rate);

}  // namespace platform::serial_speed
