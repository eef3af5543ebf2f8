// MCI over the sequencer: the notifications that command sequences post, in order, and the
// error texts. The mixer is rendered by hand, so MIDI time moves only when a case says so.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/media/mci.h"
#include "platform/media/mmio.h"
#include "platform/system/file_api.h"
#include "platform/base/kernel_object.h"
#include "platform/system/scratch_folder.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"

namespace win {
namespace {

// One note of exactly one second: 480 ticks per quarter, 500,000 us per quarter, 960 ticks.
std::string OneSecondMidi() {
  // The explicit length keeps the NUL bytes, which would otherwise end the string at its first
  // byte. 87 40 is a variable-length delta of 7 * 128 + 64 = 960 ticks, and 07 a1 20 is 500,000.
  const std::string track("\x00\xff\x51\x03\x07\xa1\x20"
                          "\x00\xc0\x00"
                          "\x00\x90\x45\x64"
                          "\x87\x40\x80\x45\x40"
                          "\x00\xff\x2f\x00",
                          23);
  // The last two header bytes, 01 e0, are the 480 ticks per quarter. Only the low byte of the
  // track length is filled in, which is enough for tracks below 256 bytes.
  return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14) + "MTrk" +
         std::string("\x00\x00\x00", 3) + static_cast<char>(track.size()) + track;
}

// An ASSERT leaves only this helper, so the calling test goes on after a failed write.
void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // Qualified because the plain name would find this helper and not the file API.
  ASSERT_TRUE(::win::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(f);
}

// The steps a table row can be built from: commands sent to the device, and stretches of rendering
// that let MIDI time pass.
enum class Op { kPlay, kPlayFrom0, kPlayQuiet, kPlayFailing, kPause, kStop, kStatus, kClose, kRenderToEnd, kRenderHalf };

// A row lists its steps and the complete set of notification codes they must post, in order.
struct Case {
  const char* what;
  std::vector<Op> ops;
  std::vector<WPARAM> codes;
};

// Gives each test a fresh desktop, a one-second MIDI file and a window whose queue collects the
// notifications.
class Mci : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::ResetDesktop();
    ASSERT_TRUE(scratch_.IsReady());
    file_ = scratch_.PathOf("one.mid");
    WriteFile(file_, OneSecondMidi());
    WNDCLASS wc{};
    // The window needs no procedure of its own, since Posted takes the messages straight from the
    // queue.
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "MciTestSink";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "MciTestSink", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Destroyed first, while the desktop that holds the window still exists.
    DestroyWindow(window_);
    platform::headless::ResetDesktop();
  }

  MCIDEVICEID Open() {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = file_.c_str();
    // Sent to device 0 because no device exists yet; the new id comes back in the parameter block.
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    return open.wDeviceID;
  }
  static void Render(int ms) {
    std::vector<std::int16_t> out(2 * 441 * 10);
    // 441 frames are 10 ms at 44,100 Hz, so 1300 ms takes 130 passes. Each pass overwrites the
    // start of the buffer, as the sound itself is not checked.
    for (int i = 0; i < ms / 10; ++i) audio::GetMixer().Render(out.data(), 441);
    // The notifier looks every 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // Empties the queue of notifications as it reads, so that one table row cannot see those of the
  // row before. Each pair is the code and the device id.
  std::vector<std::pair<WPARAM, LPARAM>> Posted() {
    std::vector<std::pair<WPARAM, LPARAM>> got;
    MSG msg;
    while (PeekMessage(&msg, window_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) got.emplace_back(msg.wParam, msg.lParam);
    return got;
  }
  MCIERROR Send(MCIDEVICEID id, UINT message, DWORD flags) {
    // Start and end positions stay zero, so MCI_FROM means from the beginning and MCI_TO asks for
    // an end at 0.
    MCI_PLAY_PARMS parms{};
    // The window is filled in for each command, but a notification is requested only when flags
    // holds MCI_NOTIFY.
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    // Status needs a block of its own, because the query names an item and writes its answer back.
    if (message == MCI_STATUS) {
      MCI_STATUS_PARMS status{};
      status.dwCallback = parms.dwCallback;
      status.dwItem = MCI_STATUS_MODE;
      return mciSendCommandA(id, message, flags | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    }
    return mciSendCommandA(id, message, flags, reinterpret_cast<DWORD_PTR>(&parms));
  }

  win::paths::ScratchFolder scratch_;
  std::string file_;
  HWND window_ = nullptr;
};

// Runs each row on a newly opened device, then checks the posted codes, the device they name and
// that the id is dead after closing.
TEST_F(Mci, NotificationTables) {
  const Case cases[] = {
      {"play to the end", {Op::kPlay, Op::kRenderToEnd}, {MCI_NOTIFY_SUCCESSFUL}},
      {"play then pause", {Op::kPlay, Op::kRenderHalf, Op::kPause, Op::kRenderToEnd}, {MCI_NOTIFY_ABORTED}},
      {"pause then resume to the end",
       {Op::kPlay, Op::kRenderHalf, Op::kPause, Op::kPlay, Op::kRenderToEnd},
       {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUCCESSFUL}},
      {"play then play", {Op::kPlay, Op::kPlayFrom0, Op::kRenderToEnd}, {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUCCESSFUL}},
      {"a quiet play interrupts", {Op::kPlay, Op::kPlayQuiet, Op::kRenderToEnd}, {MCI_NOTIFY_ABORTED}},
      {"play then stop", {Op::kPlay, Op::kStop, Op::kRenderToEnd}, {MCI_NOTIFY_ABORTED}},
      {"a notifying status supersedes", {Op::kPlay, Op::kStatus, Op::kRenderToEnd},
       {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}},  // the status's own reply; the play's end goes unheard
      {"play then close", {Op::kPlay, Op::kClose, Op::kRenderToEnd}, {}},
      {"a play that fails", {Op::kPlayFailing, Op::kRenderToEnd}, {}},
      {"a failing play leaves the pending one", {Op::kPlay, Op::kPlayFailing, Op::kRenderToEnd}, {MCI_NOTIFY_SUCCESSFUL}},
      {"play to the end again", {Op::kPlay, Op::kRenderToEnd}, {MCI_NOTIFY_SUCCESSFUL}},
      {"closed with a notification pending", {Op::kPlay, Op::kRenderHalf, Op::kClose, Op::kRenderToEnd}, {}},
  };
  std::vector<MCIDEVICEID> ids;
  for (const Case& c : cases) {
    const MCIDEVICEID id = Open();
    ids.push_back(id);
    bool open = true;
    for (Op op : c.ops) {
      switch (op) {
        case Op::kPlay: EXPECT_EQ(Send(id, MCI_PLAY, MCI_NOTIFY), 0u) << c.what; break;
        case Op::kPlayFrom0: EXPECT_EQ(Send(id, MCI_PLAY, MCI_NOTIFY | MCI_FROM), 0u) << c.what; break;
        case Op::kPlayQuiet: EXPECT_EQ(Send(id, MCI_PLAY, 0), 0u) << c.what; break;
        // MCI_TO with an end position of 0 is the play that has to be refused. One row shows that
        // it leaves an earlier pending notification in place.
        case Op::kPlayFailing: EXPECT_NE(Send(id, MCI_PLAY, MCI_NOTIFY | MCI_TO), 0u) << c.what; break;
        case Op::kPause: EXPECT_EQ(Send(id, MCI_PAUSE, 0), 0u) << c.what; break;
        case Op::kStop: EXPECT_EQ(Send(id, MCI_STOP, 0), 0u) << c.what; break;
        case Op::kStatus: EXPECT_EQ(Send(id, MCI_STATUS, MCI_NOTIFY), 0u) << c.what; break;
        case Op::kClose:
          EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u) << c.what;
          // Remembered so that the clean-up below does not close the device a second time.
          open = false;
          break;
        // 1300 ms runs past the end of the one-second note, also after a resume from the middle.
        case Op::kRenderToEnd: Render(1300); break;
        case Op::kRenderHalf: Render(500); break;
      }
    }
    std::vector<WPARAM> codes;
    for (const auto& [code, device] : Posted()) {
      codes.push_back(code);
      EXPECT_EQ(device, static_cast<LPARAM>(id)) << c.what;
    }
    // Comparing whole lists catches a wrong order and a surplus message as well as a missing one.
    EXPECT_EQ(codes, c.codes) << c.what;
    if (open) {
      EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
    }
    // The device is closed by now on either path, so its id must be refused.
    EXPECT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), MCIERR_INVALID_DEVICE_ID);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0u);
    EXPECT_NE(ids[i], 0xFFFFFFFFu);
    // Ids must differ even though each device was closed before the next was opened, so a closed
    // id is not handed out again.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

TEST_F(Mci, ModesFollowPlayPauseAndTheEnd) {
  const MCIDEVICEID id = Open();
  auto mode = [&] {
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    // Asks without MCI_NOTIFY, so reading the mode does not disturb any notification.
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    return status.dwReturn;
  };
  EXPECT_EQ(mode(), MCI_MODE_STOP);
  Send(id, MCI_PLAY, 0);
  EXPECT_EQ(mode(), MCI_MODE_PLAY);
  Send(id, MCI_PAUSE, 0);
  EXPECT_EQ(mode(), MCI_MODE_PAUSE);
  Send(id, MCI_PLAY, 0);
  // Nothing was rendered before the pause, so the full second is still to play and 1300 ms covers
  // it.
  Render(1300);
  // Reaching the end puts the device back in stop mode without a stop command.
  EXPECT_EQ(mode(), MCI_MODE_STOP);
  mciSendCommandA(id, MCI_CLOSE, 0, 0);
}

TEST_F(Mci, OpenFailures) {
  const std::string bad = scratch_.PathOf("bad.mid");
  // The whole file is 45 bytes. Cut at 30 it keeps the 14-byte header, the 8-byte track header and
  // 8 of the 23 track bytes that header promises.
  WriteFile(bad, OneSecondMidi().substr(0, 30));
  // One open that must fail, with the exact error expected. The flags say which of the two strings
  // count as given.
  struct OpenCase {
    const char* type;
    const char* element;
    DWORD flags;
    MCIERROR error;
  } cases[] = {
      {"sequencer", nullptr, MCI_OPEN_TYPE, MCIERR_FILENAME_REQUIRED},
      {"sequencer", "C:\\no\\such\\file.mid", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, MCIERR_FILE_NOT_FOUND},
      {"sequencer", bad.c_str(), MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, MCIERR_INVALID_FILE},
      {"waveaudio", file_.c_str(), MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, MCIERR_INVALID_DEVICE_NAME},
      {nullptr, file_.c_str(), MCI_OPEN_ELEMENT, MCIERR_DEVICE_TYPE_REQUIRED},
  };
  for (const OpenCase& c : cases) {
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = c.type;
    open.lpstrElementName = c.element;
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, c.flags, reinterpret_cast<DWORD_PTR>(&open)), c.error) << c.error;
  }
  EXPECT_EQ(mciSendCommandA(12345678, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST(MciErrorText, KnownAndUnknownNumbers) {
  char text[128] = "x";
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_INVALID_DEVICE_ID, text, sizeof text));
  EXPECT_STRNE(text, "");
  // Number 0 has no text: the call fails and also clears the message left by the call before.
  EXPECT_FALSE(mciGetErrorStringA(0, text, sizeof text));
  EXPECT_STREQ(text, "");
  char small[5];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, small, sizeof small));
  // Five bytes hold four characters and the NUL, so a text that is too long is cut and the call
  // still succeeds.
  EXPECT_EQ(std::string(small).size(), 4u);
}

TEST(Mmio, FindsTheRiffFormAndReads) {
  win::paths::ScratchFolder scratch;
  const std::string path = scratch.PathOf("a.rmi");
  // 20 bytes in all. The size field, low byte first, is 12: the 4-byte form type plus the 8-byte
  // header of an empty data chunk.
  WriteFile(path, std::string("RIFF\x0c\x00\x00\x00RMIDdata\x00\x00\x00\x00", 20));
  HMMIO m = mmioOpenA(path.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(m, nullptr);
  MMCKINFO form{};
  form.fccType = mmioFOURCC('R', 'M', 'I', 'D');
  EXPECT_EQ(mmioDescend(m, &form, nullptr, MMIO_FINDRIFF), 0u);
  EXPECT_EQ(form.cksize, 12u);
  // The offset points at the form type, just after the 4-byte id and 4-byte size.
  EXPECT_EQ(form.dwDataOffset, 8u);
  char four[4];
  // Descending leaves the position after the form type, at byte 12, so the next read gives the id
  // of the inner chunk.
  EXPECT_EQ(mmioRead(m, four, 4), 4);
  EXPECT_EQ(std::string(four, 4), "data");
  // Back to the start, so that the next search meets the RIFF header again and fails on the form
  // type alone.
  EXPECT_EQ(mmioSeek(m, 0, 0), 0);
  form.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  EXPECT_EQ(mmioDescend(m, &form, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(m, 0), 0u);
  EXPECT_EQ(mmioOpenA(scratch.PathOf("none").c_str(), nullptr, MMIO_READ), nullptr);
}

}  // namespace
}  // namespace win
