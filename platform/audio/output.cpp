/*
 * Connects one registered sound source to an output that either discards the frames or writes them
 * to a WAV file. The source half keeps a function behind its own lock and gives zeros when none is
 * set. The output half is driven by run time: a pump works out how many frames are due by then,
 * pulls the shortfall in chunks and stores it as little-endian samples. Pumping does nothing until
 * the output is open, and closing pulls the last frames before the header gets its final sizes.
 */
#include "platform/audio/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace win::audio {
namespace {

constexpr std::size_t kChannels = 2;

std::mutex& SourceLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

OutputSource& Source() {
  static OutputSource* source = new OutputSource;
  return *source;
}

}  // namespace

void SetOutputSource(OutputSource source) {
  std::lock_guard guard(SourceLock());
  Source() = std::move(source);
}

void PullOutputFrames(std::int16_t* samples, std::size_t frames) {
  OutputSource source;
  {
    std::lock_guard guard(SourceLock());
    // Copied under the lock but called after its release, so a source may itself call
    // SetOutputSource; a source replaced meanwhile can still finish a call.
    source = Source();
  }
  if (source) {
    source(samples, frames);
  } else {
    std::memset(samples, 0, frames * kChannels * sizeof(std::int16_t));
  }
}

}  // namespace win::audio

namespace platform::audio {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::uint32_t kRate = 44100;

struct Output {
  std::mutex lock;
  bool open = false;
  std::FILE* wav = nullptr;  // null for the null output
  std::string path;
  bool failed = false;
  std::uint64_t frames = 0;
};

Output& TheOutput() {
  static Output* output = new Output;
  return *output;
}

void PutLe(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 44-byte header of a PCM WAV file holding frames stereo 16-bit frames.
void WavHeader(std::uint8_t* h, std::uint64_t frames) {
  // Four bytes a frame: 4410 frames give 17640 here and 17676 in the RIFF size, whose 36 counts
  // the header bytes after that field.
  const std::uint32_t data = static_cast<std::uint32_t>(frames * 4);
  std::memcpy(h, "RIFF", 4);
  PutLe(h + 4, 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe(h + 16, 16, 4);
  PutLe(h + 20, 1, 2);
  PutLe(h + 22, 2, 2);
  PutLe(h + 24, kRate, 4);
  PutLe(h + 28, kRate * 4, 4);
  PutLe(h + 32, 4, 2);
  PutLe(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  PutLe(h + 40, data, 4);
}

// The caller holds out.lock, which stays held while the source runs, so a source must not call
// back into this output's functions.
void PumpLocked(Output& out, std::uint64_t run_ms) {
  // Taken from the total run time, so rounding does not add up over many pumps: 1 ms makes 44
  // frames due, 10 ms makes 441 and not 440.
  const std::uint64_t due = run_ms * kRate / 1000;
  std::vector<std::int16_t> samples;
  while (out.frames < due) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, due - out.frames));
    samples.resize(n * 2);
    win::audio::PullOutputFrames(samples.data(), n);
    // After a failed write the frames are still pulled and counted, so the source keeps pace; the
    // close reports the failure.
    if (out.wav && !out.failed) {
      std::uint8_t bytes[kChunk * 4];
      for (std::size_t i = 0; i < n * 2; ++i) PutLe(bytes + i * 2, static_cast<std::uint16_t>(samples[i]), 2);
      if (std::fwrite(bytes, 4, n, out.wav) != n) out.failed = true;
    }
    out.frames += n;
  }
}

}  // namespace

bool OpenAudioOutput(const std::string& spec, std::string* error) {
  Output& out = TheOutput();
  std::lock_guard guard(out.lock);
  if (out.open) {
    *error = "the audio output is open already";
    return false;
  }
  out.frames = 0;
  out.failed = false;
  out.wav = nullptr;
  if (spec == "null") {
    out.open = true;
    return true;
  }
  if (spec.rfind("wav:", 0) == 0 && spec.size() > 4) {
    out.path = spec.substr(4);
    out.wav = std::fopen(out.path.c_str(), "wb");
    if (!out.wav) {
      *error = "cannot write " + out.path + ": " + std::strerror(errno);
      return false;
    }
    // Zero sizes hold the header's place until the close knows the frame count.
    std::uint8_t header[44];
    WavHeader(header, 0);
    if (std::fwrite(header, 1, sizeof header, out.wav) != sizeof header) out.failed = true;
    out.open = true;
    return true;
  }
  *error = "the audio output is null or wav:PATH, not " + spec;
  return false;
}

void PumpAudioOutput(std::uint64_t run_ms) {
  Output& out = TheOutput();
  std::lock_guard guard(out.lock);
  if (out.open) PumpLocked(out, run_ms);
}

bool CloseAudioOutput(std::uint64_t run_ms, std::string* error) {
  Output& out = TheOutput();
  std::lock_guard guard(out.lock);
  if (!out.open) return true;
  PumpLocked(out, run_ms);
  out.open = false;
  if (!out.wav) return true;
  std::uint8_t header[44];
  WavHeader(header, out.frames);
  bool ok = !out.failed && std::fseek(out.wav, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, out.wav) == sizeof header && std::fflush(out.wav) == 0;
  // fclose stands first so that the file is closed even when an earlier step failed.
  ok = std::fclose(out.wav) == 0 && ok;
  out.wav = nullptr;
  if (!ok) *error = "cannot write " + out.path;
  return ok;
}

std::uint64_t AudioFramesOut() {
  Output& out = TheOutput();
  std::lock_guard guard(out.lock);
  return out.frames;
}

bool AudioOutputKeepsFrames() {
  Output& out = TheOutput();
  std::lock_guard guard(out.lock);
  return out.open && out.wav != nullptr;
}

}  // namespace platform::audio
