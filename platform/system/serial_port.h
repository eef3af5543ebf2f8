// Serial ports as the Windows communications functions serve them. CreateFile of "COMn" (n from 1,
// any letter case) opens the host device named by the environment variable MARQUEE_COM<n> when it
// is set, else /dev/ttyS<n-1>; any other name that reaches a terminal device through the path map
// (a pty's slave, say) is a port as well. A port is opened exclusively: a second open in this
// process fails with ERROR_SHARING_VIOLATION, and other programs are kept out of the device while
// it is open. The line is made raw at open, as a Windows port is: no line editing, echo, signal
// characters, CR/LF translation, software flow control or stripping of the eighth bit; parity, stop
// bits and hardware handshake stay as the system has them.
//
// ReadFile and WriteFile on a port wait for the transfer until its total time-out: n bytes get
// n x multiplier + constant milliseconds (both 0: no limit). At the deadline they succeed with the
// bytes that moved so far, as Windows answers a time-out. Interval time-outs are kept but unused.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace win {

inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_14400 = 14400;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_56000 = 56000;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;
inline constexpr DWORD CBR_128000 = 128000;
inline constexpr DWORD CBR_256000 = 256000;

// The line settings that the player reads and changes: the baud rate.
struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
};

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

// The port's current settings; FALSE with ERROR_INVALID_HANDLE for a handle that is not a port.
BOOL GetCommState(HANDLE file, DCB* dcb);
// Applies the settings: any positive baud rate the device takes (ERROR_INVALID_PARAMETER for 0 or
// one the device refuses).
BOOL SetCommState(HANDLE file, DCB* dcb);
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);

}  // namespace win

namespace platform {

// The host device of a port name "COMn", or nothing when the name is not one.
std::optional<std::string> SerialDeviceOf(const char* name);

// The line of one open port: its descriptor (owned by the file handle) and its time-outs.
class SerialLine {
 public:
  explicit SerialLine(int fd) : fd_(fd) {}
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Claims the device for this process and makes the line raw; 0 or a Windows error.
  win::DWORD Prepare();
  // Lets the device go again before its descriptor closes.
  void Release();

  win::BOOL Read(void* buffer, win::DWORD bytes_to_read, win::DWORD* bytes_read);
  win::BOOL Write(const void* buffer, win::DWORD bytes_to_write, win::DWORD* bytes_written);

  win::COMMTIMEOUTS Timeouts() const;
  void SetTimeouts(const win::COMMTIMEOUTS& timeouts);

  // 0 or a Windows error.
  win::DWORD GetBaudRate(win::DWORD& rate) const;
  win::DWORD SetBaudRate(win::DWORD rate);

 private:
  win::BOOL Transfer(bool reading, void* buffer, win::DWORD count, win::DWORD* moved);

  int fd_;
  bool claimed_ = false;
  mutable std::mutex lock_;  // guards the time-outs
  win::COMMTIMEOUTS timeouts_{};
};

// The line of a file handle that is an open port, or null; it keeps the handle's descriptor open
// while it is held.
std::shared_ptr<SerialLine> SerialLineOf(win::HANDLE handle);

}  // namespace platform
