// The tracker plug-in "npmod32.dll": a module built into the player whose sixteen ModPlug_ entry
// points play tracker modules through libopenmpt, which is opened with dlopen by its soname when
// the module is first loaded (MARQUEE_OPENMPT=off refuses it, for tests).
//
// Players are 32-bit handles (0 = none). Positions, the song length and the largest position are
// milliseconds. A playing player renders into a 44,100 Hz stream of the mixer from its current
// position; with a repeat count of 0 the song ends, and IsPlaying is "rendering and not at the end".
#pragma once

#include <cstdint>

namespace win {
struct HWND__;
}

namespace platform::media {

using ModPlugPlayer = std::uint32_t;

// The entry points' types, as GetProcAddress callers cast them.
using ModPlugCreateFn = ModPlugPlayer (*)();
using ModPlugCreateExFn = ModPlugPlayer (*)(const char* options);
using ModPlugDestroyFn = void (*)(ModPlugPlayer player);
using ModPlugLoadFn = int (*)(ModPlugPlayer player, const char* file_name);
using ModPlugSetWindowFn = void (*)(ModPlugPlayer player, win::HWND__* window);
using ModPlugPlayFn = int (*)(ModPlugPlayer player);
using ModPlugStopFn = void (*)(ModPlugPlayer player);
using ModPlugGetVersionFn = int (*)();
using ModPlugIsReadyFn = int (*)(ModPlugPlayer player);
using ModPlugIsPlayingFn = int (*)(ModPlugPlayer player);
using ModPlugGetMaxPositionFn = int (*)(ModPlugPlayer player);
using ModPlugGetCurrentPositionFn = int (*)(ModPlugPlayer player);
using ModPlugSetCurrentPositionFn = void (*)(ModPlugPlayer player, int position);
using ModPlugCallback = void (*)(ModPlugPlayer player, void* user);
using ModPlugRegisterCallbackFn = void (*)(ModPlugPlayer player, ModPlugCallback callback, void* user);
using ModPlugGetSongLengthFn = int (*)(ModPlugPlayer player);
using ModPlugGetVUMeterFn = int (*)(ModPlugPlayer player);

// Adds "npmod32.dll" to the built-in modules (once; later calls do nothing).
void RegisterModPlugModule();

}  // namespace platform::media
