// The shape of a MIDI file before the synthesiser parses it: an optional RIFF "RMID" wrapper
// around the Standard MIDI File, whose "MThd" header chunk holds at least 6 bytes and whose chunks
// all lie inside the file, with at least as many "MTrk" chunks as the header announces, and every
// event of a track (its data and the lengths of system-exclusive and meta events) inside the track.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::media {

struct MidiBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The Standard MIDI File inside bytes (the "data" chunk of an RMID form, else the bytes
// themselves) when its structure is sound; false otherwise.
bool FindStandardMidi(const std::uint8_t* bytes, std::size_t size, MidiBytes* smf);

}  // namespace platform::media
