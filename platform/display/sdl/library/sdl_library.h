// SDL2 for the display back-end and the SDL sound output, loaded the first time a run asks for
// either (see platform/base/lazy_library.h). False when it cannot be; SDL_GetError then says so.
#pragma once

namespace platform::display::sdl {

bool LoadSdl();

}  // namespace platform::display::sdl
