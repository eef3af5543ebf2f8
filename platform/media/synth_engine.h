// The process's one MIDI synthesiser: a FluidSynth synth at 44,100 Hz rendered as a stream of the
// mixer, so that MIDI time follows the mixed frames (players take their timing from the samples
// rendered, not from a clock of their own, and FluidSynth starts no audio driver or threads).
//
// The General MIDI font is loaded once, at the first use: MARQUEE_SOUNDFONT when set, else the
// font found when the player was configured. Without a font players still run, silently.
#pragma once

#include <cstddef>
#include <mutex>

struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_hashtable_t;

namespace platform::media {

class SynthEngine {
 public:
  // The engine, started on first use (null when FluidSynth cannot make a synth).
  static SynthEngine* Get();

  // Held while calling into the synth or its players; the mixer's pull takes it too, so it is
  // never held while calling the mixer.
  std::mutex& lock() { return lock_; }
  _fluid_synth_t* synth() const { return synth_; }
  bool has_font() const { return font_id_ >= 0; }

  // Renders frames stereo frames into out (interleaved floats); for benchmarks and the mixer.
  void RenderLocked(float* out, std::size_t frames);

 private:
  SynthEngine() = default;
  bool Start();

  std::mutex lock_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  int font_id_ = -1;
};

// The font file the build found (empty when none).
const char* DefaultSoundFontPath();

}  // namespace platform::media
