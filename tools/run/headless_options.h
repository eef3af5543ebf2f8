// marquee-run's options for the headless desktop and the run's clock, input, frames and sound:
//   --desktop WxHxBPP   --clock virtual   --input FILE   --frames DIR   --frame-every MS
//   --end-after MS      --audio-out FILE.wav
#pragma once

#include <cstdint>
#include <string>

struct HeadlessSettings {
  bool desktopGiven = false;
  int width = 1024, height = 768, bits = 32;
  bool virtualClock = false;
  std::string inputFile;
  std::string frames;
  bool frameEveryGiven = false;
  std::uint64_t frameEvery = 0;
  bool endAfterGiven = false;
  std::uint64_t endAfter = 0;
  std::string audioOut;
};

// Takes argv[*i] (with its value, moving *i past it) when it is one of these options: 1 when
// taken, 0 when it is not one of them, -1 when its value is wrong (message says why).
int TakeHeadlessOption(int argc, char** argv, int* i, HeadlessSettings* settings, std::string* message);

// The options together with MARQUEE_VIDEO and MARQUEE_AUDIO: false with a message when they do
// not go together.
bool CheckHeadlessSettings(const HeadlessSettings& settings, std::string* message);

// The usage lines of these options.
const char* HeadlessUsage();
