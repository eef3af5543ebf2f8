/*
 * Picks the video back-end from environment variables, and reads whole host files into memory.
 */
#include "platform/display/video_choice.h"

#include <cstdio>
#include <cstdlib>

namespace platform::display {

// Maps an unset variable to an empty text, so ChooseVideo treats unset and set-but-empty alike.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool ChooseVideo(VideoChoice* choice, std::string* error) {
  const std::string value = EnvironmentValue("MARQUEE_VIDEO");
  if (value.empty()) {
    choice->named = false;
    const bool display = !EnvironmentValue("DISPLAY").empty() || !EnvironmentValue("WAYLAND_DISPLAY").empty();
    choice->kind = display ? VideoKind::kSdl : VideoKind::kHeadless;
    return true;
  }
  choice->named = true;
  if (value == "sdl") {
    choice->kind = VideoKind::kSdl;
  } else if (value == "headless") {
    choice->kind = VideoKind::kHeadless;
  } else {
    *error = "MARQUEE_VIDEO is sdl or headless, not " + value;
    return false;
  }
  return true;
}

bool ReadHostFile(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  // Asked before fclose, after which the stream may not be used. A read that breaks off midway
  // returns false but leaves the bytes read so far in text.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace platform::display
