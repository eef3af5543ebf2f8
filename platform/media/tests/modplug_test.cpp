// The tracker plug-in as a built-in module: its absence under MARQUEE_OPENMPT=off, a module's
// play, pause and positions through the entry points, and the release of every player with the
// library's last reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/kernel_object.h"
#include "platform/media/modplug.h"
#include "platform/system/file_api.h"
#include "platform/system/module.h"
#include "platform/system/scratch_folder.h"

namespace platform::media {
namespace {

// One pattern of 64 rows; channel 1 starts a looped square wave on row 0.
std::string SquareModule() {
  // The song name takes 20 bytes: 6 letters and 14 zeros.
  std::string m = std::string("square").append(14, '\0');
  // Samples are signed bytes, so this is 16 of +96 followed by 16 of -96, one period of the square
  // wave in 32 bytes.
  const std::string wave = std::string(16, '\x60') + std::string(16, '\xa0');
  // The format has 31 sample headers of 30 bytes, present even for samples without data: 22 bytes
  // of name, then the 8 bytes appended below.
  for (int i = 0; i < 31; ++i) {
    m += std::string(22, '\0');
    // Sample lengths count 16-bit words, so the 32-byte wave has length 16.
    const char words = i == 0 ? 16 : 0;
    // In order: length, finetune, volume, loop start and loop length. The first sample has full
    // volume 64 and loops over its whole length; the others are empty, with a loop length of 1.
    m += std::string{'\0', words, '\0', static_cast<char>(i == 0 ? 64 : 0), '\0', '\0', '\0', i == 0 ? words : '\1'};
  }
  // One position in the song, then an order table of 128 zeros that plays pattern 0. The tag M.K.
  // marks four channels and 31 samples.
  m += std::string{1, 127} + std::string(128, '\0') + "M.K.";
  // A cell is 4 bytes. 01 ac 10 00 holds period 0x1ac (428) and sample number 1, split over the
  // high halves of its first and third bytes, with no effect.
  for (int row = 0; row < 64; ++row)
    for (int ch = 0; ch < 4; ++ch) m += row == 0 && ch == 0 ? std::string("\x01\xac\x10\x00", 4) : std::string(4, '\0');
  // Sample data must follow the pattern directly, as the format stores no offset to it.
  return m + wave;
}

// The plug-in's entry points, looked up by name as a host would do. A successful Load holds one
// library reference, which the test gives back itself with FreeLibrary, as there is no destructor.
struct Api {
  win::HMODULE library = nullptr;
  ModPlugCreateExFn create = nullptr;
  ModPlugLoadFn load = nullptr;
  ModPlugPlayFn play = nullptr;
  ModPlugStopFn stop = nullptr;
  ModPlugIsReadyFn ready = nullptr;
  ModPlugIsPlayingFn playing = nullptr;
  ModPlugGetCurrentPositionFn position = nullptr;
  ModPlugSetCurrentPositionFn seek = nullptr;
  ModPlugGetSongLengthFn length = nullptr;
  ModPlugDestroyFn destroy = nullptr;

  bool Load() {
    RegisterModPlugModule();
    library = win::LoadLibraryA("npmod32.dll");
    if (library == nullptr) return false;
    auto get = [this](const char* name) { return win::GetProcAddress(library, name); };
    // The compiler can't check these casts, so each function type must match what is exported
    // under that name.
    create = reinterpret_cast<ModPlugCreateExFn>(get("ModPlug_CreateEx"));
    load = reinterpret_cast<ModPlugLoadFn>(get("ModPlug_Load"));
    play = reinterpret_cast<ModPlugPlayFn>(get("ModPlug_Play"));
    stop = reinterpret_cast<ModPlugStopFn>(get("ModPlug_Stop"));
    ready = reinterpret_cast<ModPlugIsReadyFn>(get("ModPlug_IsReady"));
    playing = reinterpret_cast<ModPlugIsPlayingFn>(get("ModPlug_IsPlaying"));
    position = reinterpret_cast<ModPlugGetCurrentPositionFn>(get("ModPlug_GetCurrentPosition"));
    seek = reinterpret_cast<ModPlugSetCurrentPositionFn>(get("ModPlug_SetCurrentPosition"));
    length = reinterpret_cast<ModPlugGetSongLengthFn>(get("ModPlug_GetSongLength"));
    destroy = reinterpret_cast<ModPlugDestroyFn>(get("ModPlug_Destroy"));
    return create && load && play && stop && ready && playing && position && seek && length && destroy;
  }
};

// Renders in batches of 441 stereo frames, 10 ms at 44,100 frames a second, and discards the
// sound. A remainder under 10 ms is dropped; 130 ms gives 13 batches, or 5733 frames.
void Render(int ms) {
  std::vector<std::int16_t> out(2 * 441);
  for (int i = 0; i < ms / 10; ++i) win::audio::GetMixer().Render(out.data(), 441);
}

// Returns interleaved left and right samples, two per frame. It moves playback on just as Render
// does, so what it returns is not heard again.
std::vector<std::int16_t> Capture(std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames);
  win::audio::GetMixer().Render(out.data(), frames);
  return out;
}

class ModPlug : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixer is shared by the whole process; the reset here and in TearDown keeps one test's
    // sound out of the next.
    win::audio::GetMixer().ResetForTest();
    path_ = scratch_.PathOf("square.mod");
    const std::string bytes = SquareModule();
    win::HANDLE f = win::CreateFile(path_.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                    win::FILE_ATTRIBUTE_NORMAL, nullptr);
    win::DWORD written = 0;
    win::WriteFile(f, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr);
    win::CloseHandle(f);
  }
  void TearDown() override { win::audio::GetMixer().ResetForTest(); }

  win::paths::ScratchFolder scratch_;
  std::string path_;
};

TEST_F(ModPlug, AbsentWhenTurnedOff) {
  RegisterModPlugModule();
  // The module is already registered here, so its absence must come from the variable being
  // consulted at load time. The variable is process-wide and has to be unset again for the other
  // tests.
  setenv("MARQUEE_OPENMPT", "off", 1);
  EXPECT_EQ(win::LoadLibraryA("npmod32.dll"), nullptr);
  unsetenv("MARQUEE_OPENMPT");
}

TEST_F(ModPlug, PlaysPausesAndSeeksInMilliseconds) {
  Api api;
  ASSERT_TRUE(api.Load());
  const ModPlugPlayer player = api.create("");
  ASSERT_NE(player, 0u);
  EXPECT_EQ(api.play(player), 0);  // nothing loaded
  EXPECT_EQ(api.load(player, path_.c_str()), 1);
  EXPECT_EQ(api.length(player), 7680);  // 64 rows of 6 ticks at 125 bpm
  EXPECT_EQ(api.play(player), 1);
  EXPECT_EQ(api.playing(player), 1);
  Render(500);
  // The position may run ahead of the 500 ms rendered, but by less than one tick of 20 ms.
  const int at = api.position(player);
  EXPECT_GE(at, 500);
  EXPECT_LT(at, 520);
  api.stop(player);
  EXPECT_EQ(api.playing(player), 0);
  // Rendering goes on while the player is stopped, and its position must stand still.
  Render(500);
  EXPECT_EQ(api.position(player), at);
  api.seek(player, 0);
  EXPECT_EQ(api.position(player), 0);
  api.play(player);
  // 8000 ms is more than the 7680 ms of the song, so playback passes the end. The song must stop
  // there although its sample loops.
  Render(8000);
  EXPECT_EQ(api.playing(player), 0);  // the song ended
  EXPECT_EQ(api.load(player, scratch_.PathOf("missing.mod").c_str()), 0);
  // A failed load also drops the song loaded before, so the player is no longer ready.
  EXPECT_EQ(api.ready(player), 0);
  api.destroy(player);
  // A destroyed player's handle can still be asked about, and answers 0.
  EXPECT_EQ(api.ready(player), 0);
  win::FreeLibrary(api.library);
}

// What follows a seek to 0 or a fresh load is the song's opening, sample for sample, whether the
// player was playing or stopped: nothing it had rendered before is heard.
TEST_F(ModPlug, ASeekOrALoadIsHeardFromTheNewPositionAtOnce) {
  Api api;
  ASSERT_TRUE(api.Load());
  const ModPlugPlayer player = api.create("");
  ASSERT_EQ(api.load(player, path_.c_str()), 1);
  ASSERT_EQ(api.play(player), 1);
  const std::vector<std::int16_t> opening = Capture(1000);
  // If the opening were silent, the comparisons below would pass without proving anything.
  ASSERT_NE(opening, std::vector<std::int16_t>(opening.size(), 0));
  const struct {
    const char* name;
    bool stopped;
    bool reload;
  } cases[] = {{"seek while playing", false, false}, {"seek while stopped", true, false}, {"load while stopped", true, true}};
  for (const auto& c : cases) {
    Render(130);  // leaves the stream in the middle of a batch
    // A further 37 frames move playback off the 441-frame boundary, to 6770 frames from the start.
    Capture(37);
    if (c.stopped) api.stop(player);
    if (c.reload) {
      ASSERT_EQ(api.load(player, path_.c_str()), 1);
    } else {
      api.seek(player, 0);
    }
    // Play comes after the seek or load, so the first frames rendered must already be from the new
    // position.
    if (c.stopped) api.play(player);
    EXPECT_EQ(Capture(1000), opening) << c.name;
  }
  api.destroy(player);
  win::FreeLibrary(api.library);
}

TEST_F(ModPlug, PlayersGoWithTheLastReference) {
  Api first, second;
  ASSERT_TRUE(first.Load());
  ASSERT_TRUE(second.Load());
  EXPECT_EQ(first.library, second.library);
  const ModPlugPlayer player = first.create("");
  ASSERT_EQ(first.load(player, path_.c_str()), 1);
  win::FreeLibrary(first.library);
  // The player was created through the first table but answers through the second: players belong
  // to the library, not to the reference used to make them.
  EXPECT_EQ(second.ready(player), 1);  // still loaded
  win::FreeLibrary(second.library);
  Api again;
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.ready(player), 0);  // released with the library
  const ModPlugPlayer fresh = again.create("");
  // The new player gets another number, so the old handle can't reach it by accident.
  EXPECT_NE(fresh, player);
  again.destroy(fresh);
  win::FreeLibrary(again.library);
}

}  // namespace
}  // namespace platform::media
