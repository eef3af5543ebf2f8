// espeak-ng, opened the first time the voice-text server starts its speech engine. Every espeak-ng
// function the back-ends call is defined here under its own name and declaration and forwards to
// the library; until it is loaded (and when it cannot be) each answers as the library does when
// it fails.
#include <cstddef>

#include <espeak-ng/speak_lib.h>

#include "platform/base/lazy_library.h"
#include "platform/media/media_libraries.h"

#ifndef ESPEAK_NG_SONAME
#error "the soname of espeak-ng comes from the build (platform/media/CMakeLists.txt)"
#endif

namespace platform::media {
namespace {

enum File : std::size_t { kEspeak };

constexpr LazyLibraryFile kFiles[] = {{ESPEAK_NG_SONAME, "MARQUEE_SONAME_ESPEAK_NG"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_ESPEAK_CALLS(F) \
  F(kEspeak, int, espeak_Initialize, (espeak_AUDIO_OUTPUT output, int buflength, const char* path, int options), (output, buflength, path, options), EE_INTERNAL_ERROR) \
  F(kEspeak, void, espeak_SetSynthCallback, (t_espeak_callback* SynthCallback), (SynthCallback), void()) \
  F(kEspeak, espeak_ERROR, espeak_SetVoiceByName, (const char* name), (name), EE_INTERNAL_ERROR) \
  F(kEspeak, espeak_ERROR, espeak_Synth, (const void* text, size_t size, unsigned int position, espeak_POSITION_TYPE position_type, unsigned int end_position, unsigned int flags, unsigned int* unique_identifier, void* user_data), (text, size, position, position_type, end_position, flags, unique_identifier, user_data), EE_INTERNAL_ERROR)

struct Calls {
  MARQUEE_ESPEAK_CALLS(MARQUEE_LAZY_SLOT)
};

Calls g_calls;

bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_ESPEAK_CALLS(MARQUEE_LAZY_BIND); }

constinit LazyLibrarySet g_espeak(kFiles, &BindCalls);

}  // namespace

bool LoadEspeak() { return g_espeak.Load(); }

}  // namespace platform::media

#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed) \
  MARQUEE_LAZY_FORWARD(MARQUEE_LAZY_HIDDEN, platform::media::g_espeak, platform::media::g_calls, result, name, parameters, arguments, failed)
MARQUEE_ESPEAK_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
