// The audio output seam: where the mixed sound of a run goes. The output pulls stereo 16-bit
// frames at 44100 Hz from one registered source (the mixer) and sends them to a back-end:
//   null      discards them at the clock's pace
//   wav:PATH  writes a 16-bit stereo 44100 Hz WAV file whose header holds the final sizes once the
//             output closes; it holds floor(run ms x 44100 / 1000) frames of the run
// Without a source the output pulls silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace win::audio {

// Fills frames stereo frames (left, right interleaved: 2 x frames values) of the output. Called on
// whichever thread drives the output, never with a lock of the layer held; it must only compute
// (no waits on the run's threads).
using OutputSource = std::function<void(std::int16_t* samples, std::size_t frames)>;

// Registers the source (an empty function: silence again). Safe from any thread.
void SetOutputSource(OutputSource source);
// What the back-ends call: frames from the source, or silence without one.
void PullOutputFrames(std::int16_t* samples, std::size_t frames);

}  // namespace win::audio

namespace platform::audio {

// Opens the output named "null" or "wav:PATH" (a host path). False with a reason otherwise.
bool OpenAudioOutput(const std::string& spec, std::string* error);
// Pulls the frames due by run time ms (floor(ms x 44100 / 1000) in all) and passes them on.
void PumpAudioOutput(std::uint64_t run_ms);
// Pulls up to run_ms, finishes the file and closes the output. False when the file could not be
// written.
bool CloseAudioOutput(std::uint64_t run_ms, std::string* error);
// Frames passed on since the output opened.
std::uint64_t AudioFramesOut();
// Whether an open output keeps what it is given (a capture file): otherwise nothing needs the
// frames rendered ahead of its pulls.
bool AudioOutputKeepsFrames();

}  // namespace platform::audio
