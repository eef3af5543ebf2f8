// FluidSynth, opened the first time the sequencer makes its synthesiser. Every FluidSynth function
// the back-ends call is defined here under its own name and declaration and forwards to the
// library; until it is loaded (and when it cannot be) each answers as the library does when it
// fails.
#include <cstddef>

#include <fluidsynth.h>

#include "platform/base/lazy_library.h"
#include "platform/media/media_libraries.h"

#ifndef FLUIDSYNTH_SONAME
#error "the soname of FluidSynth comes from the build (platform/media/CMakeLists.txt)"
#endif

namespace platform::media {
namespace {

enum File : std::size_t { kFluidSynth };

constexpr LazyLibraryFile kFiles[] = {{FLUIDSYNTH_SONAME, "MARQUEE_SONAME_FLUIDSYNTH"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_FLUIDSYNTH_CALLS(F) \
  F(kFluidSynth, void, delete_fluid_player, (fluid_player_t* player), (player), void()) \
  F(kFluidSynth, void, delete_fluid_settings, (fluid_settings_t* settings), (settings), void()) \
  F(kFluidSynth, int, fluid_player_add_mem, (fluid_player_t* player, const void* buffer, size_t len), (player, buffer, len), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_player_get_current_tick, (fluid_player_t* player), (player), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_player_get_status, (fluid_player_t* player), (player), FLUID_PLAYER_DONE) \
  F(kFluidSynth, int, fluid_player_get_total_ticks, (fluid_player_t* player), (player), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_player_play, (fluid_player_t* player), (player), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_player_stop, (fluid_player_t* player), (player), FLUID_FAILED) \
  F(kFluidSynth, fluid_log_function_t, fluid_set_log_function, (int level, fluid_log_function_t fun, void* data), (level, fun, data), nullptr) \
  F(kFluidSynth, int, fluid_settings_setint, (fluid_settings_t* settings, const char* name, int val), (settings, name, val), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_settings_setnum, (fluid_settings_t* settings, const char* name, double val), (settings, name, val), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_settings_setstr, (fluid_settings_t* settings, const char* name, const char* str), (settings, name, str), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_synth_all_notes_off, (fluid_synth_t* synth, int chan), (synth, chan), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_synth_all_sounds_off, (fluid_synth_t* synth, int chan), (synth, chan), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_synth_sfload, (fluid_synth_t* synth, const char* filename, int reset_presets), (synth, filename, reset_presets), FLUID_FAILED) \
  F(kFluidSynth, int, fluid_synth_write_float, (fluid_synth_t* synth, int len, void* lout, int loff, int lincr, void* rout, int roff, int rincr), (synth, len, lout, loff, lincr, rout, roff, rincr), FLUID_FAILED) \
  F(kFluidSynth, fluid_player_t*, new_fluid_player, (fluid_synth_t* synth), (synth), nullptr) \
  F(kFluidSynth, fluid_settings_t*, new_fluid_settings, (), (), nullptr) \
  F(kFluidSynth, fluid_synth_t*, new_fluid_synth, (fluid_settings_t* settings), (settings), nullptr)

struct Calls {
  MARQUEE_FLUIDSYNTH_CALLS(MARQUEE_LAZY_SLOT)
};

Calls g_calls;

bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_FLUIDSYNTH_CALLS(MARQUEE_LAZY_BIND); }

constinit LazyLibrarySet g_fluidsynth(kFiles, &BindCalls);

}  // namespace

bool LoadFluidSynth() { return g_fluidsynth.Load(); }

}  // namespace platform::media

// fluidsynth.h declares its functions with default visibility.
#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(, platform::media::g_fluidsynth, platform::media::g_calls, result, name, parameters, arguments, failed)
MARQUEE_FLUIDSYNTH_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
