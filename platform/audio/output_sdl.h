// The audio output on an SDL device: 44100 Hz, signed 16-bit stereo in the machine's byte order,
// 1024 frames a callback. SDL's audio thread only pulls frames from the output seam
// (PullOutputFrames); opening and closing happen on the main thread, the one that calls SDL.
#pragma once

#include <cstdint>
#include <string>

namespace platform::audio {

// Opens SDL's default device and starts it. False with SDL's reason when none opens.
bool OpenSdlAudioOutput(std::string* reason);
// Stops and closes the device (nothing when none is open).
void CloseSdlAudioOutput();
bool SdlAudioOutputOpen();
// Frames the device pulled since it opened.
std::uint64_t SdlAudioFramesPulled();

}  // namespace platform::audio
