// Which display and sound back-ends a run uses, from MARQUEE_VIDEO (sdl or headless; default sdl
// when DISPLAY or WAYLAND_DISPLAY is set, else headless) and MARQUEE_AUDIO (sdl, null or
// wav:PATH; default sdl when the display is sdl and a device opens, else null).
#pragma once

#include <string>

namespace platform::display {

enum class VideoKind { kHeadless, kSdl };

struct VideoChoice {
  VideoKind kind = VideoKind::kHeadless;
  bool named = false;  // set by MARQUEE_VIDEO rather than by default
};

// False with a reason for a value that names no back-end.
bool ChooseVideo(VideoChoice* choice, std::string* error);

// The value of an environment variable, empty when unset.
std::string EnvironmentValue(const char* name);

// Reads a whole file named by a host path; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::string* text);

}  // namespace platform::display
