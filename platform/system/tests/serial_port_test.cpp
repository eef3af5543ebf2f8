/*
 * Exercises serial ports through the Windows file and communications calls, with a pseudo-terminal
 * in place of the cable. An environment variable per port number points COMn at a device, so it
 * has to be set before the port is opened, and each test removes the ones it set because they
 * belong to the whole process. The port handle is the player's side, the pair's master acts as the
 * far end, and the pair's own slave descriptor lets a test look at the line settings from outside.
 * Name mapping and failed opens are tested without the pair.
 */
#include "platform/system/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/system/file_api.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"
#include "pty_pair.h"

namespace {

using serial_test::PtyPair;

// Opens with no sharing and only if the port exists. On failure the caller gets
// INVALID_HANDLE_VALUE and can read the reason from GetLastError.
win::HANDLE OpenPort(const char* name) {
  return win::CreateFile(name, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
}

TEST(SerialDeviceOf, NamesPortsAndTheirDevices) {
  unsetenv("MARQUEE_COM1");
  setenv("MARQUEE_COM12", "/dev/pts/77", 1);
  setenv("MARQUEE_COM3", "", 1);
  struct Case {
    const char* name;
    // Without an override COMn is /dev/ttyS(n-1), so COM10 gives ttyS9; the empty override of COM3
    // counts as none. Zero, a leading zero, trailing letters and a folder in front all make it
    // something other than a port name.
    const char* device;  // null: not a port name
  } const cases[] = {
      {"COM1", "/dev/ttyS0"}, {"com12", "/dev/pts/77"}, {"Com3", "/dev/ttyS2"}, {"COM10", "/dev/ttyS9"},
      {"COM0", nullptr},      {"COM", nullptr},         {"COMx", nullptr},      {"COM1a", nullptr},
      {"LPT1", nullptr},      {"C:\\COM1", nullptr},    {"COM01", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto device = platform::SerialDeviceOf(c.name);
    if (c.device == nullptr) {
      EXPECT_FALSE(device.has_value());
    } else {
      ASSERT_TRUE(device.has_value());
      EXPECT_EQ(*device, c.device);
    }
  }
  unsetenv("MARQUEE_COM12");
  unsetenv("MARQUEE_COM3");
}

// Opens COM2 on a fresh pair for each test. A test that closes port_ itself must store
// INVALID_HANDLE_VALUE or a new handle there, because TearDown closes whatever it finds.
class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.IsReady());
    setenv("MARQUEE_COM2", pty_.SlaveName().c_str(), 1);
    port_ = OpenPort("COM2");
    ASSERT_NE(port_, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  }
  // Runs even when SetUp stopped early, hence the check. The pair is a member and is destroyed
  // later, so the port closes while its line still exists.
  void TearDown() override {
    if (port_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(port_);
    unsetenv("MARQUEE_COM2");
  }

  // Total time allowed is multiplier times the bytes asked for, plus the constant, in
  // milliseconds. By the Windows rule a multiplier and constant that are both 0 mean no total
  // limit, so the default write_constant lets writes wait.
  void SetTimeouts(win::DWORD read_multiplier, win::DWORD read_constant, win::DWORD write_constant = 0) {
    win::COMMTIMEOUTS t;
    t.ReadTotalTimeoutMultiplier = read_multiplier;
    t.ReadTotalTimeoutConstant = read_constant;
    t.WriteTotalTimeoutConstant = write_constant;
    ASSERT_TRUE(win::SetCommTimeouts(port_, &t));
  }

  PtyPair pty_;
  win::HANDLE port_ = win::INVALID_HANDLE_VALUE;
};

TEST_F(SerialPort, EveryByteCrossesUnchangedBothWaysWithoutEcho) {
  // These are bytes a terminal in its usual mode would translate or act on: CR and LF, interrupt
  // (03), end of file (04), flow control (11 and 13) and erase (7F). 80 and FF would suffer if the
  // eighth bit were stripped.
  const std::vector<std::uint8_t> bytes = {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x1A, 0x04, 0x7F, 0x00, 0xFF, 0x80};
  // The one-second limit turns a lost byte into a failed comparison instead of a hang.
  SetTimeouts(0, 1000);
  win::DWORD moved = 0;
  ASSERT_TRUE(win::WriteFile(port_, bytes.data(), static_cast<win::DWORD>(bytes.size()), &moved, nullptr));
  EXPECT_EQ(moved, bytes.size());
  EXPECT_EQ(pty_.Drain(), bytes);

  ASSERT_TRUE(pty_.Send(bytes));
  std::vector<std::uint8_t> got(bytes.size());
  ASSERT_TRUE(win::ReadFile(port_, got.data(), static_cast<win::DWORD>(got.size()), &moved, nullptr));
  EXPECT_EQ(moved, bytes.size());
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(pty_.Drain(50).empty()) << "the line echoed what it received";
}

TEST_F(SerialPort, IsOpenedExclusivelyAndLetGoAtClose) {
  int exclusive = 0;
  // The exclusive flag belongs to the line and not to a descriptor, so it can be read through the
  // test's own slave.
  ASSERT_EQ(ioctl(pty_.Slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // The same device by its path is the same port.
  const std::string windows_path = "C:" + pty_.SlaveName();
  for (const char* name : {"COM2", windows_path.c_str()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenPort(name), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
  }
  ASSERT_TRUE(win::CloseHandle(port_));
  // Marked as closed at once, so that a failure further down does not make TearDown close the
  // handle twice.
  port_ = win::INVALID_HANDLE_VALUE;
  // The test's slave keeps the line alive after the close, so the flag would stay set if closing
  // the port did not clear it.
  ASSERT_EQ(ioctl(pty_.Slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  port_ = OpenPort(windows_path.c_str());
  ASSERT_NE(port_, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  EXPECT_TRUE(platform::SerialLineOf(port_) != nullptr);
}

TEST_F(SerialPort, LineIsRawButKeepsParityStopBitsAndHandshake) {
  struct termios line {};
  // Line settings are shared by all descriptors of a terminal, so this shows what opening the port
  // has set.
  ASSERT_EQ(tcgetattr(pty_.Slave(), &line), 0);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

  // Settings made outside stay through a reopen (a pty keeps no parity of its own).
  line.c_cflag |= CSTOPB | CRTSCTS;
  // Set from outside while the port is open. The reopen that follows may switch off only what raw
  // mode requires and has to leave these two flags alone.
  ASSERT_EQ(tcsetattr(pty_.Slave(), TCSANOW, &line), 0);
  ASSERT_TRUE(win::CloseHandle(port_));
  port_ = OpenPort("COM2");
  ASSERT_NE(port_, win::INVALID_HANDLE_VALUE);
  ASSERT_EQ(tcgetattr(pty_.Slave(), &line), 0);
  EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
}

TEST_F(SerialPort, ReadsAndWritesEndShortAtTheirDeadline) {
  SetTimeouts(0, 100, 100);
  ASSERT_TRUE(pty_.Send({1, 2}));
  std::uint8_t got[4] = {};
  // 99 is a count no 4-byte read can return, so a call that leaves it untouched is noticed.
  win::DWORD moved = 99;
  // Two of four bytes have come when the 100 ms are over. That is a success with a short count,
  // and the next read, with nothing waiting, is a success with 0.
  ASSERT_TRUE(win::ReadFile(port_, got, 4, &moved, nullptr));
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(got[1], 2);
  ASSERT_TRUE(win::ReadFile(port_, got, 4, &moved, nullptr));
  EXPECT_EQ(moved, 0u);

  // Nobody reads the far end: the line's buffers fill and the write stops at its deadline.
  const std::vector<std::uint8_t> block(1 << 20, 0x55);
  ASSERT_TRUE(win::WriteFile(port_, block.data(), static_cast<win::DWORD>(block.size()), &moved, nullptr));
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, block.size());
}

TEST_F(SerialPort, DeadlinesAreWorkedOutIn64Bits) {
  // 2 x 0x80000001 ms wraps to 2 ms in 32 bits; the read must still be waiting for its second byte
  // when it comes.
  SetTimeouts(0x80000001u, 0);
  ASSERT_TRUE(pty_.Send({1}));
  std::uint8_t got[2] = {};
  win::DWORD moved = 0;
  win::BOOL ok = win::FALSE;
  // The read blocks, so it needs its own thread while this one plays the far end.
  std::thread reader([&] { ok = win::ReadFile(port_, got, 2, &moved, nullptr); });
  // 300 ms is far beyond the wrapped limit of 2 ms, so a read with the wrong deadline would
  // already have returned with one byte.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(pty_.Send({2}));
  // The results are written by the other thread and may be looked at only after the join.
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(got[1], 2);
}

TEST_F(SerialPort, TimeoutsReadBack) {
  win::COMMTIMEOUTS set;
  // Five different numbers, so that two fields mixed up on the way in or out would show.
  set.ReadIntervalTimeout = 1;
  set.ReadTotalTimeoutMultiplier = 2;
  set.ReadTotalTimeoutConstant = 3;
  set.WriteTotalTimeoutMultiplier = 4;
  set.WriteTotalTimeoutConstant = 5;
  ASSERT_TRUE(win::SetCommTimeouts(port_, &set));
  win::COMMTIMEOUTS got;
  ASSERT_TRUE(win::GetCommTimeouts(port_, &got));
  EXPECT_EQ(got.ReadIntervalTimeout, 1u);
  EXPECT_EQ(got.ReadTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(got.ReadTotalTimeoutConstant, 3u);
  EXPECT_EQ(got.WriteTotalTimeoutMultiplier, 4u);
  EXPECT_EQ(got.WriteTotalTimeoutConstant, 5u);
}

TEST_F(SerialPort, EveryPlayerRateReadsBack) {
  const win::DWORD rates[] = {win::CBR_110,   win::CBR_300,   win::CBR_600,    win::CBR_1200,   win::CBR_2400,
                              win::CBR_4800,  win::CBR_9600,  win::CBR_14400,  win::CBR_19200,  win::CBR_38400,
                              win::CBR_56000, win::CBR_57600, win::CBR_115200, win::CBR_128000, win::CBR_256000};
  // Each rate is changed in the state just read, so the other settings stay as they are. 14400,
  // 56000, 128000 and 256000 have no termios speed constant on Linux, yet the exact number must
  // come back and not a nearby one.
  for (win::DWORD rate : rates) {
    SCOPED_TRACE(rate);
    win::DCB dcb;
    ASSERT_TRUE(win::GetCommState(port_, &dcb));
    dcb.BaudRate = rate;
    ASSERT_TRUE(win::SetCommState(port_, &dcb)) << win::GetLastError();
    win::DCB back;
    ASSERT_TRUE(win::GetCommState(port_, &back));
    EXPECT_EQ(back.BaudRate, rate);
  }
  // A rate of 0 is refused as a bad parameter; in termios speed 0 means hanging up the line.
  win::DCB zero;
  zero.BaudRate = 0;
  EXPECT_FALSE(win::SetCommState(port_, &zero));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST_F(SerialPort, AHungUpLineFailsTransfers) {
  SetTimeouts(0, 2000);
  pty_.CloseMaster();
  // The master is gone: the slave reports the hang-up at once instead of waiting out 2 s.
  std::uint8_t byte = 0;
  win::DWORD moved = 0;
  // A hang-up must return false. A deadline also moves 0 bytes but returns true, so the return
  // value is all that tells the two apart.
  EXPECT_FALSE(win::ReadFile(port_, &byte, 1, &moved, nullptr));
  EXPECT_EQ(moved, 0u);
}

TEST(SerialPortOpen, FailuresAnswerWindowsCodes) {
  win::paths::ScratchFolder scratch;
  ASSERT_TRUE(scratch.IsReady());
  win::paths::HostPath folder;
  // The overrides take host paths while CreateFile takes Windows paths, so the scratch folder is
  // needed in both forms.
  ASSERT_EQ(win::paths::ResolveToHost(scratch.Path(), folder), 0u);
  const std::string plain = folder.path + "/plain";
  win::HANDLE made = win::CreateFile((std::string(scratch.Path()) + "\\plain").c_str(), win::GENERIC_WRITE, 0, nullptr,
                                     win::CREATE_NEW, 0, nullptr);
  ASSERT_NE(made, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(made);

  // Three ways of not being a port: a path that does not exist, a regular file, and a character
  // device that is not a terminal. All three are answered as a port that is not there.
  setenv("MARQUEE_COM5", (folder.path + "/missing").c_str(), 1);
  setenv("MARQUEE_COM6", plain.c_str(), 1);
  setenv("MARQUEE_COM7", "/dev/null", 1);
  for (const char* name : {"COM5", "COM6", "COM7"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenPort(name), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  }
  // A port can only be opened, not created. The disposition decides the error here, although COM7
  // still points at a device that was refused above.
  EXPECT_EQ(win::CreateFile("COM7", win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr),
            win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  unsetenv("MARQUEE_COM5");
  unsetenv("MARQUEE_COM6");
  unsetenv("MARQUEE_COM7");

  // The communications functions want a port.
  win::HANDLE file = win::CreateFile((std::string(scratch.Path()) + "\\plain").c_str(), win::GENERIC_READ, 0, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  win::DCB dcb;
  // The handle is valid and open but belongs to a plain file, and the calls answer that with the
  // invalid-handle code.
  EXPECT_FALSE(win::GetCommState(file, &dcb));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  win::COMMTIMEOUTS timeouts;
  EXPECT_FALSE(win::SetCommTimeouts(file, &timeouts));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  win::CloseHandle(file);
}

}  // namespace
