/*
 * Plays the registered source on an SDL audio device. Opening loads SDL, starts its audio
 * subsystem and unpauses the device; from then on SDL's thread calls back for frames, which are
 * passed through and counted. A nonzero device id marks the output as open, which makes a second
 * open or close harmless. The counter is atomic because the callback thread adds to it while
 * others read it.
 */
#include "platform/audio/output_sdl.h"

#include <SDL.h>

#include <atomic>

#include "platform/audio/output.h"
#include "platform/display/sdl/library/sdl_library.h"

namespace platform::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFramesPerCallback = 1024;

SDL_AudioDeviceID g_device = 0;
std::atomic<std::uint64_t> g_pulled{0};

void Pull(void*, Uint8* stream, int length) {
  // SDL gives the length in bytes: 4096 of them are 1024 frames.
  const std::size_t frames = static_cast<std::size_t>(length) / (kChannels * sizeof(std::int16_t));
  win::audio::PullOutputFrames(reinterpret_cast<std::int16_t*>(stream), frames);
  g_pulled.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace

bool OpenSdlAudioOutput(std::string* reason) {
  if (g_device != 0) return true;
  if (!platform::display::sdl::LoadSdl()) { *reason = SDL_GetError(); return false; }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *reason = SDL_GetError();
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kFramesPerCallback;
  wanted.callback = &Pull;
  SDL_AudioSpec got{};
  // SDL converts to whatever the device plays.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (g_device == 0) {
    *reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens a device paused, so this reset comes before the first callback can count.
  g_pulled = 0;
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void CloseSdlAudioOutput() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutputOpen() { return g_device != 0; }

std::uint64_t SdlAudioFramesPulled() { return g_pulled.load(std::memory_order_relaxed); }

}  // namespace platform::audio
