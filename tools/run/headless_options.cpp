/*
 * Reads the headless options from the command line and checks that they agree with each other and
 * with the environment. The caller offers each argument to TakeHeadlessOption, which fills
 * HeadlessSettings, and calls CheckHeadlessSettings once all are read, since options may come in
 * any order. Failures put their text in message and leave printing and the exit status to the
 * caller.
 */
#include "tools/run/headless_options.h"

#include <charconv>
#include <cstring>

#include "platform/display/input_script.h"
#include "platform/display/video_choice.h"

namespace {

// Accepts 1 to 12 digits and nothing else: from_chars takes no sign or space for an unsigned type,
// and at == end refuses "5s". Twelve digits always fit in 64 bits.
bool ReadMs(const char* text, std::uint64_t* value) {
  const char* end = text + std::strlen(text);
  if (text == end || end - text > 12) return false;
  auto [at, ec] = std::from_chars(text, end, *value);
  return ec == std::errc() && at == end;
}

}  // namespace

int TakeHeadlessOption(int argc, char** argv, int* i, HeadlessSettings* s, std::string* message) {
  const std::string option = argv[*i];
  static const char* const kWithValue[] = {"--desktop", "--clock", "--input", "--frames",
                                           "--frame-every", "--end-after", "--audio-out"};
  bool known = false;
  for (const char* name : kWithValue) known = known || option == name;
  if (!known) return 0;
  if (*i + 1 >= argc) {
    *message = option + " needs a value";
    return -1;
  }
  // Leaves *i on the value, not after it; the caller's loop increment steps to the next argument.
  const char* value = argv[++*i];
  if (option == "--desktop") {
    if (!platform::display::ParseDesktopSize(value, &s->width, &s->height, &s->bits, message)) return -1;
    s->desktopGiven = true;
  } else if (option == "--clock") {
    if (std::strcmp(value, "virtual") != 0) {
      *message = "--clock takes virtual";
      return -1;
    }
    s->virtualClock = true;
  } else if (option == "--input") {
    s->inputFile = value;
  } else if (option == "--frames") {
    if (!*value) {
      *message = "--frames needs a folder";
      return -1;
    }
    s->frames = value;
  } else if (option == "--frame-every") {
    if (!ReadMs(value, &s->frameEvery) || s->frameEvery == 0) {
      *message = "--frame-every takes a number of milliseconds above 0";
      return -1;
    }
    s->frameEveryGiven = true;
  } else if (option == "--end-after") {
    // Unlike --frame-every, 0 is accepted here, so endAfterGiven is what tells it from an absent
    // option.
    if (!ReadMs(value, &s->endAfter)) {
      *message = "--end-after takes a number of milliseconds";
      return -1;
    }
    s->endAfterGiven = true;
  } else {
    // Only --audio-out is left here. A name added to kWithValue needs its own branch above, or its
    // value would become the sound file.
    if (!*value) {
      *message = "--audio-out needs a file";
      return -1;
    }
    s->audioOut = value;
  }
  return 1;
}

bool CheckHeadlessSettings(const HeadlessSettings& s, std::string* message) {
  if (s.frameEveryGiven && s.frames.empty()) {
    *message = "--frame-every needs --frames";
    return false;
  }
  platform::display::VideoChoice video;
  if (!platform::display::ChooseVideo(&video, message)) return false;
  // Only an SDL display named explicitly conflicts; otherwise main switches to the headless
  // desktop for these options.
  if (video.named && video.kind == platform::display::VideoKind::kSdl && (s.desktopGiven || s.virtualClock)) {
    *message = std::string(s.desktopGiven ? "--desktop" : "--clock virtual") + " needs the headless desktop, not MARQUEE_VIDEO=sdl";
    return false;
  }
  const std::string audio = platform::display::EnvironmentValue("MARQUEE_AUDIO");
  // --audio-out replaces MARQUEE_AUDIO, so the variable is checked only without it.
  if (s.audioOut.empty() && s.virtualClock && audio == "sdl") {
    *message = "MARQUEE_AUDIO=sdl does not go with --clock virtual";
    return false;
  }
  // rfind from position 0 is a prefix test: "wav:a.wav" passes, "xwav:a" does not.
  if (s.audioOut.empty() && !audio.empty() && audio != "sdl" && audio != "null" && audio.rfind("wav:", 0) != 0) {
    *message = "MARQUEE_AUDIO is sdl, null or wav:PATH, not " + audio;
    return false;
  }
  return true;
}

const char* HeadlessUsage() {
  return "       options: --desktop WxHxBPP, --clock virtual, --input FILE, --frames DIR,\n"
         "                --frame-every MS, --end-after MS, --audio-out FILE.wav\n";
}
