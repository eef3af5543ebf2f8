/*
 * Starts a single FluidSynth synth and plays it through the mixer as a stream. Get builds the
 * engine once and puts its channel on the mixer; from then on a pull by the mixer reaches
 * RenderLocked through SynthStream, which takes the engine's lock first. Other code that calls the
 * synth has to hold that same lock, and has to let go of it before calling the mixer.
 */
#include "platform/media/synth_engine.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/media/media_libraries.h"

#ifndef MARQUEE_DEFAULT_SOUNDFONT
#define MARQUEE_DEFAULT_SOUNDFONT ""
#endif

namespace platform::media {
namespace {

class SynthStream final : public win::audio::StreamSource {
 public:
  explicit SynthStream(SynthEngine* engine) : engine_(engine) {}
  std::size_t Pull(float* out, std::size_t frames) override {
    std::lock_guard guard(engine_->lock());
    engine_->RenderLocked(out, frames);
    return frames;
  }

 private:
  SynthEngine* engine_;
};

}  // namespace

const char* DefaultSoundFontPath() { return MARQUEE_DEFAULT_SOUNDFONT; }

SynthEngine* SynthEngine::Get() {
  static SynthEngine* engine = [] {
    auto* e = new SynthEngine;
    // A failed start is remembered as null, so later calls return null without trying again.
    if (!e->Start()) {
      delete e;
      return static_cast<SynthEngine*>(nullptr);
    }
    return e;
  }();
  if (engine != nullptr) {
    // The stream stays registered for the process (tests that reset the mixer get it back here).
    static SynthStream* source = new SynthStream(engine);
    static win::audio::StreamChannel* channel = new win::audio::StreamChannel(source, win::audio::kOutputRate);
    win::audio::GetMixer().Add(channel);
    win::audio::GetMixer().Start(channel);
  }
  return engine;
}

bool SynthEngine::Start() {
  if (!LoadFluidSynth()) return false;
  fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
  fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  settings_ = new_fluid_settings();
  if (settings_ == nullptr) return false;
  fluid_settings_setnum(settings_, "synth.sample-rate", win::audio::kOutputRate);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  fluid_settings_setstr(settings_, "player.timing-source", "sample");
  fluid_settings_setint(settings_, "synth.lock-memory", 0);
  synth_ = new_fluid_synth(settings_);
  if (synth_ == nullptr) {
    // Freed here because deleting the engine does not release the settings.
    delete_fluid_settings(settings_);
    settings_ = nullptr;
    return false;
  }
  const char* chosen = std::getenv("MARQUEE_SOUNDFONT");
  // A variable that is set but empty still wins over the default and leaves the engine without a
  // font.
  const std::string font = chosen != nullptr ? chosen : DefaultSoundFontPath();
  if (!font.empty()) {
    const int id = fluid_synth_sfload(synth_, font.c_str(), 1);
    font_id_ = id == FLUID_FAILED ? -1 : id;
  }
  return true;
}

void SynthEngine::RenderLocked(float* out, std::size_t frames) {
  while (frames > 0) {
    const int n = static_cast<int>(frames > 4096 ? 4096 : frames);
    // Both channels share one buffer: left fills indices 0, 2, 4 and right 1, 3, 5. A request for
    // 10,000 frames is rendered as 4096, 4096 and 1808.
    if (fluid_synth_write_float(synth_, n, out, 0, 2, out, 1, 2) != FLUID_OK) {
      for (int i = 0; i < 2 * n; ++i) out[i] = 0.0f;
    }
    out += 2 * n;
    frames -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform::media
