// SDL2, opened the first time a run asks for SDL's display or sound device: a headless run never
// loads it. Every SDL function the display back-end and the SDL sound output call is defined here
// under its own name and declaration and forwards to the library; until it is loaded (and when it
// cannot be) each answers as SDL does when it fails, and SDL_GetError says why. As every SDL call,
// the first (and so the load) happens on the main thread.
#include <cstddef>

#include <SDL.h>

#include "platform/base/lazy_library.h"
#include "platform/display/sdl/library/sdl_library.h"

#ifndef SDL2_2_0_SONAME
#error "the soname of SDL2 comes from the build (platform/display/sdl/library/CMakeLists.txt)"
#endif

namespace platform::display::sdl {
namespace {

// Unscoped on purpose of use: kSdl turns into a std::size_t by itself and is the index of its
// entry in kFiles. The first column of the call table names a file this way, so the enumerators
// and the entries of kFiles have to stay in the same order.
enum File : std::size_t { kSdl };

// The set takes this array by name, so it needs static storage. SDL2_2_0_SONAME has to be a string
// literal: the SDL_GetError row of the table joins it to the words after it at compile time, which
// gives one constant text that needs no memory and no library to answer.
constexpr LazyLibraryFile kFiles[] = {{SDL2_2_0_SONAME, "MARQUEE_SONAME_SDL2"}};

// F(file, result, name, (parameters), (arguments), answer when not loaded)
#define MARQUEE_SDL_CALLS(F) \
  F(kSdl, void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void()) \
  F(kSdl, int, SDL_ConvertPixels, (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst, int dst_pitch), (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch), -1) \
  F(kSdl, SDL_Cursor*, SDL_CreateColorCursor, (SDL_Surface* surface, int hot_x, int hot_y), (surface, hot_x, hot_y), nullptr) \
  F(kSdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom, (void* pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format), nullptr) \
  F(kSdl, SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags), nullptr) \
  F(kSdl, SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id), nullptr) \
  F(kSdl, SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h), nullptr) \
  F(kSdl, SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags), nullptr) \
  F(kSdl, SDL_Window*, SDL_CreateWindowFrom, (const void* data), (data), nullptr) \
  F(kSdl, void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer), void()) \
  F(kSdl, void, SDL_DestroyTexture, (SDL_Texture* texture), (texture), void()) \
  F(kSdl, void, SDL_DestroyWindow, (SDL_Window* window), (window), void()) \
  F(kSdl, void, SDL_FreeCursor, (SDL_Cursor* cursor), (cursor), void()) \
  F(kSdl, void, SDL_FreeSurface, (SDL_Surface* surface), (surface), void()) \
  F(kSdl, char*, SDL_GetClipboardText, (), (), nullptr) \
  F(kSdl, const char*, SDL_GetCurrentVideoDriver, (), (), nullptr) \
  F(kSdl, int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1) \
  F(kSdl, int, SDL_GetDisplayMode, (int displayIndex, int modeIndex, SDL_DisplayMode* mode), (displayIndex, modeIndex, mode), -1) \
  F(kSdl, const char*, SDL_GetError, (), (), SDL2_2_0_SONAME " could not be loaded") \
  F(kSdl, SDL_Keymod, SDL_GetModState, (), (), KMOD_NONE) \
  F(kSdl, int, SDL_GetNumDisplayModes, (int displayIndex), (displayIndex), -1) \
  F(kSdl, int, SDL_GetNumVideoDisplays, (), (), -1) \
  F(kSdl, int, SDL_GetRendererInfo, (SDL_Renderer* renderer, SDL_RendererInfo* info), (renderer, info), -1) \
  F(kSdl, Uint64, SDL_GetTicks64, (), (), Uint64{0}) \
  F(kSdl, SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id), nullptr) \
  F(kSdl, SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window), nullptr) \
  F(kSdl, SDL_bool, SDL_HasClipboardText, (), (), SDL_FALSE) \
  F(kSdl, void, SDL_HideWindow, (SDL_Window* window), (window), void()) \
  F(kSdl, int, SDL_InitSubSystem, (Uint32 flags), (flags), -1) \
  F(kSdl, int, SDL_LockSurface, (SDL_Surface* surface), (surface), -1) \
  F(kSdl, int, SDL_LockTexture, (SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch), (texture, rect, pixels, pitch), -1) \
  F(kSdl, SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes), SDL_AudioDeviceID{0}) \
  F(kSdl, void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on), void()) \
  F(kSdl, int, SDL_PollEvent, (SDL_Event* event), (event), 0) \
  F(kSdl, int, SDL_PushEvent, (SDL_Event* event), (event), -1) \
  F(kSdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags), void()) \
  F(kSdl, void, SDL_RaiseWindow, (SDL_Window* window), (window), void()) \
  F(kSdl, Uint32, SDL_RegisterEvents, (int numevents), (numevents), static_cast<Uint32>(-1)) \
  F(kSdl, int, SDL_RenderCopy, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect), (renderer, texture, srcrect, dstrect), -1) \
  F(kSdl, void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer), void()) \
  F(kSdl, int, SDL_SetClipboardText, (const char* text), (text), -1) \
  F(kSdl, void, SDL_SetCursor, (SDL_Cursor* cursor), (cursor), void()) \
  F(kSdl, SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE) \
  F(kSdl, void, SDL_SetWindowIcon, (SDL_Window* window, SDL_Surface* icon), (window, icon), void()) \
  F(kSdl, void, SDL_SetWindowKeyboardGrab, (SDL_Window* window, SDL_bool grabbed), (window, grabbed), void()) \
  F(kSdl, void, SDL_SetWindowPosition, (SDL_Window* window, int x, int y), (window, x, y), void()) \
  F(kSdl, void, SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h), void()) \
  F(kSdl, void, SDL_SetWindowTitle, (SDL_Window* window, const char* title), (window, title), void()) \
  F(kSdl, int, SDL_ShowCursor, (int toggle), (toggle), -1) \
  F(kSdl, void, SDL_ShowWindow, (SDL_Window* window), (window), void()) \
  F(kSdl, void, SDL_UnionRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result), (A, B, result), void()) \
  F(kSdl, void, SDL_UnlockSurface, (SDL_Surface* surface), (surface), void()) \
  F(kSdl, void, SDL_UnlockTexture, (SDL_Texture* texture), (texture), void()) \
  F(kSdl, int, SDL_UpdateTexture, (SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch), (texture, rect, pixels, pitch), -1) \
  F(kSdl, int, SDL_UpdateWindowSurfaceRects, (SDL_Window* window, const SDL_Rect* rects, int numrects), (window, rects, numrects), -1) \
  F(kSdl, int, SDL_WarpMouseGlobal, (int x, int y), (x, y), -1) \
  F(kSdl, void, SDL_free, (void* mem), (mem), void())

// One member for each row of the table. The struct, BindCalls and the forwarding functions all
// expand the same rows, so a new SDL function is added by one row and the three cannot disagree
// about its name or signature.
struct Calls {
  // The rows follow each other with no separator between them, so the slot macro has to end each
  // declaration itself.
  MARQUEE_SDL_CALLS(MARQUEE_LAZY_SLOT)
};

// Static storage, so it is zeroed before any code of the program runs. The forwarders at the end
// read it, while BindCalls is the step that belongs to loading; nothing else here touches it.
Calls g_calls;

// The rows are pasted straight after true, so each expansion continues that one expression and the
// result is a single yes or no for the whole table. The set gets this function's address and calls
// it as part of loading; it is not meant to be called directly.
bool BindCalls(LazyLibrarySet& set) { return true MARQUEE_SDL_CALLS(MARQUEE_LAZY_BIND); }

// constinit makes the compiler refuse any initialisation at run time. An SDL function called from
// another file's static initialiser therefore finds a complete set here, whatever order the files
// are initialised in. The constructor keeps to the file list and the binder's address, and the
// load itself waits for LoadSdl or a forwarded call.
constinit LazyLibrarySet g_sdl(kFiles, &BindCalls);

}  // namespace

// SdlDisplay::Open calls this before any other SDL function and on false passes on SDL_GetError's
// text, which is then the fixed answer of the table. It may be called for each device that wants
// SDL, as they share the one set.
bool LoadSdl() { return g_sdl.Load(); }

}  // namespace platform::display::sdl

// SDL's headers declare its functions with default visibility.
#define MARQUEE_FORWARD(file, result, name, parameters, arguments, failed)                                      \
  MARQUEE_LAZY_FORWARD(, platform::display::sdl::g_sdl, platform::display::sdl::g_calls, result, name, parameters, \
                       arguments, failed)
MARQUEE_SDL_CALLS(MARQUEE_FORWARD)
#undef MARQUEE_FORWARD
