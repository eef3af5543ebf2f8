/*
 * Drives a serial device through a terminal descriptor and offers it through Windows-style calls.
 * SerialDeviceOf picks the device for a port name, Prepare claims the line and makes it raw, and
 * Release gives up the claim. Read and Write share Transfer, which alternates between trying the
 * descriptor and waiting in poll until the count, the time limit or an error ends it. The
 * functions in namespace win look up the SerialLine behind a handle and turn its error codes into
 * a BOOL and the last error.
 */
#include "platform/system/serial_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/serial_speed.h"

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;

// Totals beyond this many milliseconds (some 30 years) wait without a limit, so that the
// deadline's arithmetic cannot overflow.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// The code is kept apart from the rate because termios does not promise that B9600 equals 9600; on
// Linux it does not.
struct StandardRate {
  win::DWORD rate;
  speed_t code;
};

// The rates that have a code of their own; the others go through the device's arbitrary speed.
constexpr StandardRate kStandardRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},  {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

win::DWORD PortError(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTTY: return win::ERROR_FILE_NOT_FOUND;
    case EBUSY:
    case EACCES:
    case EPERM: return win::ERROR_ACCESS_DENIED;
    default: return win::ErrorFromErrno(error);
  }
}

}  // namespace

// Accepts COM in either letter case followed by 1 to 9999 without leading zeros, so "COM0",
// "COM01" and "COM1:" are refused. "com3" gives the device named in MARQUEE_COM3, or /dev/ttyS2
// when that is unset or empty.
std::optional<std::string> SerialDeviceOf(const char* name) {
  if (name == nullptr || std::strlen(name) < 4) return std::nullopt;
  if ((name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 'm') return std::nullopt;
  const char* digits = name + 3;
  if (*digits < '1' || *digits > '9') return std::nullopt;
  unsigned long number = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(*p - '0');
    // Checked after each digit, so a long run of digits cannot overflow the number.
    if (number > 9999) return std::nullopt;
  }
  const std::string variable = "MARQUEE_COM" + std::to_string(number);
  if (const char* device = std::getenv(variable.c_str()); device != nullptr && device[0] != '\0') return device;
  return "/dev/ttyS" + std::to_string(number - 1);
}

win::DWORD SerialLine::Prepare() {
  if (!isatty(fd_)) return win::ERROR_FILE_NOT_FOUND;
  // Exclusive mode makes later opens of the terminal fail with EBUSY, except for privileged
  // processes.
  if (ioctl(fd_, TIOCEXCL) != 0) return PortError(errno);
  // Set before the steps that can still fail, so that Release lifts the claim after a failed
  // Prepare too.
  claimed_ = true;
  struct termios line {};
  if (tcgetattr(fd_, &line) != 0) return PortError(errno);
  // Line editing, echo and signal characters must go, and below them newline translation and
  // flow-control characters, or binary bytes such as 0x03, 0x0D and 0x13 would be swallowed or
  // altered.
  line.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  line.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8 | CREAD;
  // With a minimum of 0, an idle line could answer a read with 0 bytes, which Transfer takes for a
  // hang-up.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &line) != 0) return PortError(errno);
  return 0;
}

// The exclusive mark belongs to the terminal, not to this descriptor, so it is lifted only if this
// object set it. The descriptor must still be open; a second call does nothing.
void SerialLine::Release() {
  if (claimed_) ioctl(fd_, TIOCNXCL);
  claimed_ = false;
}

// Copies the whole set under the lock, so a reader never sees half of one set and half of another.
win::COMMTIMEOUTS SerialLine::Timeouts() const {
  std::lock_guard hold(lock_);
  return timeouts_;
}

void SerialLine::SetTimeouts(const win::COMMTIMEOUTS& timeouts) {
  std::lock_guard hold(lock_);
  timeouts_ = timeouts;
}

win::BOOL SerialLine::Read(void* buffer, win::DWORD bytes_to_read, win::DWORD* bytes_read) {
  return Transfer(true, buffer, bytes_to_read, bytes_read);
}

win::BOOL SerialLine::Write(const void* buffer, win::DWORD bytes_to_write, win::DWORD* bytes_written) {
  return Transfer(false, const_cast<void*>(buffer), bytes_to_write, bytes_written);
}

// Moves up to 'count' bytes and reports in 'moved' how many went through, on failure as well. It
// relies on a non-blocking descriptor, since a blocking one would wait inside read or write past
// the deadline. The time limits are copied once, so SetTimeouts affects later transfers only.
win::BOOL SerialLine::Transfer(bool reading, void* buffer, win::DWORD count, win::DWORD* moved) {
  const win::COMMTIMEOUTS limits = Timeouts();
  const std::uint64_t multiplier = reading ? limits.ReadTotalTimeoutMultiplier : limits.WriteTotalTimeoutMultiplier;
  const std::uint64_t constant = reading ? limits.ReadTotalTimeoutConstant : limits.WriteTotalTimeoutConstant;
  // Reading 10 bytes with multiplier 2 and constant 50 allows 70 ms for the whole transfer. Even
  // the largest 32-bit inputs fit in 64 bits.
  const std::uint64_t total_ms = static_cast<std::uint64_t>(count) * multiplier + constant;
  // Multiplier and constant both zero mean no limit, not an immediate return.
  const bool limited = (multiplier != 0 || constant != 0) && total_ms < kLongestWaitMs;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(limited ? total_ms : 0);

  auto* bytes = static_cast<unsigned char*>(buffer);
  win::DWORD done = 0;
  auto finish = [&](win::BOOL ok) {
    if (moved != nullptr) *moved = done;
    return ok;
  };
  while (done < count) {
    const ssize_t n = reading ? read(fd_, bytes + done, count - done) : write(fd_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<win::DWORD>(n);
      continue;
    }
    if (n == 0) {
      // A raw line without data answers EAGAIN: an end of input means the far end hung up.
      win::SetLastError(win::ERROR_IO_DEVICE);
      return finish(win::FALSE);
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      win::SetLastErrorFromErrno(errno);
      return finish(win::FALSE);
    }
    int wait_ms = -1;
    if (limited) {
      // Rounded up, because a remaining 0.4 ms cut to 0 would make poll return at once and the
      // loop spin. The deadline is looked at only after a try found nothing, so bytes already
      // waiting are still taken.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
      if (left <= 0) return finish(win::TRUE);  // time-out: a short transfer
      wait_ms = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    struct pollfd watch {fd_, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
    const int ready = poll(&watch, 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      win::SetLastErrorFromErrno(errno);
      return finish(win::FALSE);
    }
    // poll reports hang-up and error without being asked. If data is ready as well, the loop goes
    // on and reads it first; without this check it would spin on a dead line.
    if (ready > 0 && (watch.revents & watch.events) == 0) {
      // Hung up or failed without anything to transfer: the device is gone.
      win::SetLastError(win::ERROR_IO_DEVICE);
      return finish(win::FALSE);
    }
  }
  return finish(win::TRUE);
}

win::DWORD SerialLine::GetBaudRate(win::DWORD& rate) const {
  std::uint32_t speed = 0;
  if (!serial_speed::Read(fd_, speed)) return PortError(errno);
  rate = speed;
  return 0;
}

// Sets both directions to one rate. A rate in the table, such as 9600, goes through termios and
// keeps the other line settings; one outside it, such as 31250, goes to WriteAny.
win::DWORD SerialLine::SetBaudRate(win::DWORD rate) {
  // In termios a speed of zero means hanging up, so it is not passed on as a rate.
  if (rate == 0) return win::ERROR_INVALID_PARAMETER;
  for (const StandardRate& standard : kStandardRates) {
    if (standard.rate != rate) continue;
    struct termios line {};
    if (tcgetattr(fd_, &line) != 0) return PortError(errno);
    if (cfsetspeed(&line, standard.code) != 0 || tcsetattr(fd_, TCSANOW, &line) != 0) {
      return errno == EINVAL ? win::ERROR_INVALID_PARAMETER : PortError(errno);
    }
    return 0;
  }
  if (!serial_speed::WriteAny(fd_, rate)) return errno == EINVAL ? win::ERROR_INVALID_PARAMETER : PortError(errno);
  return 0;
}

}  // namespace platform

namespace win {
namespace {

// The shared pointer keeps the SerialLine alive for the length of the call, even if its handle is
// closed meanwhile. On failure the last error is already set, so callers just return FALSE.
std::shared_ptr<platform::SerialLine> PortOf(HANDLE file) {
  std::shared_ptr<platform::SerialLine> line = platform::SerialLineOf(file);
  if (!line) SetLastError(ERROR_INVALID_HANDLE);
  return line;
}

// Success leaves the last error as it was.
BOOL Answer(DWORD error) {
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL GetCommState(HANDLE file, DCB* dcb) {
  std::shared_ptr<platform::SerialLine> line = PortOf(file);
  if (!line) return FALSE;
  if (dcb == nullptr) return Answer(ERROR_INVALID_PARAMETER);
  DWORD rate = 0;
  // The rate is asked from the device before dcb is touched, so a failure leaves the caller's
  // structure unchanged.
  if (DWORD error = line->GetBaudRate(rate); error != 0) return Answer(error);
  dcb->DCBlength = sizeof(DCB);
  dcb->BaudRate = rate;
  return TRUE;
}

BOOL SetCommState(HANDLE file, DCB* dcb) {
  std::shared_ptr<platform::SerialLine> line = PortOf(file);
  if (!line) return FALSE;
  if (dcb == nullptr) return Answer(ERROR_INVALID_PARAMETER);
  return Answer(line->SetBaudRate(dcb->BaudRate));
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  std::shared_ptr<platform::SerialLine> line = PortOf(file);
  if (!line) return FALSE;
  if (timeouts == nullptr) return Answer(ERROR_INVALID_PARAMETER);
  *timeouts = line->Timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  std::shared_ptr<platform::SerialLine> line = PortOf(file);
  if (!line) return FALSE;
  if (timeouts == nullptr) return Answer(ERROR_INVALID_PARAMETER);
  line->SetTimeouts(*timeouts);
  return TRUE;
}

}  // namespace win
