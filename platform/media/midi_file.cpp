/*
 * Checks that a byte buffer holds a well-formed Standard MIDI File and tells where it lies.
 * FindStandardMidi unwraps a RIFF form if there is one, CheckSmf walks the chunks and CheckTrack
 * walks the events of each track. Lengths read from the data are compared with the bytes left
 * before the position moves, so a bad length ends the check instead of leading past the end.
 * Nothing is copied.
 */
#include "platform/media/midi_file.h"

#include <cstring>

namespace platform::media {
namespace {

std::uint32_t Big32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Little32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// A variable-length quantity of at most four bytes inside [at, end); false when it runs out.
bool ReadVlq(const std::uint8_t* p, std::size_t end, std::size_t& at, std::uint32_t& value) {
  // The bytes 81 48 give (1 << 7) | 0x48 = 200. A fourth byte that still has its top bit set
  // fails.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return false;
    const std::uint8_t b = p[at++];
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// Every event of a track lies inside it: delta times, statuses (running status only after a
// channel message), and the data of channel, system-exclusive and meta events.
bool CheckTrack(const std::uint8_t* p, std::size_t begin, std::size_t end) {
  std::size_t at = begin;
  std::uint8_t running = 0;
  while (at < end) {
    std::uint32_t delta;
    if (!ReadVlq(p, end, at, delta) || at >= end) return false;
    std::uint8_t status = p[at];
    if (status < 0x80) {
      if (running == 0) return false;
      // at stays put, as the byte just looked at is the first data byte.
      status = running;
    } else {
      ++at;
    }
    if (status < 0xF0) {
      running = status;
      // Statuses 0xC0 to 0xDF carry one data byte, the other channel messages two.
      const std::size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
      if (end - at < data) return false;
      at += data;
      continue;
    }
    running = 0;
    if (status == 0xFF) {
      if (at >= end) return false;
      ++at;  // the meta type
    } else if (status != 0xF0 && status != 0xF7) {
      return false;
    }
    std::uint32_t length;
    if (!ReadVlq(p, end, at, length) || length > end - at) return false;
    at += length;
  }
  return true;
}

bool CheckSmf(const std::uint8_t* p, std::size_t size) {
  if (size < 14 || std::memcmp(p, "MThd", 4) != 0) return false;
  const std::uint64_t header = Big32(p + 4);
  if (header < 6 || header > size - 8) return false;
  const std::uint32_t tracks = (std::uint32_t{p[10]} << 8) | p[11];
  if (tracks == 0) return false;
  std::uint32_t track_chunks = 0;
  std::size_t at = 8 + static_cast<std::size_t>(header);
  while (at < size) {
    if (size - at < 8) return false;
    const std::uint64_t length = Big32(p + at + 4);
    if (length > size - at - 8) return false;
    if (std::memcmp(p + at, "MTrk", 4) == 0) {
      if (!CheckTrack(p, at + 8, at + 8 + static_cast<std::size_t>(length))) return false;
      ++track_chunks;
    }
    at += 8 + static_cast<std::size_t>(length);
  }
  // More tracks than announced are accepted; chunks of other kinds were stepped over uncounted.
  return track_chunks >= tracks;
}

}  // namespace

bool FindStandardMidi(const std::uint8_t* bytes, std::size_t size, MidiBytes* smf) {
  if (bytes == nullptr) return false;
  if (size >= 4 && std::memcmp(bytes, "RIFF", 4) == 0) {
    if (size < 12 || std::memcmp(bytes + 8, "RMID", 4) != 0) return false;
    std::uint64_t end = 8 + std::uint64_t{Little32(bytes + 4)};
    // A RIFF size larger than the buffer is cut to the buffer.
    if (end > size) end = size;
    if (end < 12) return false;  // a RIFF size too short to hold even its form type
    std::size_t at = 12;
    // at never exceeds end here, so the unsigned difference cannot wrap.
    while (end - at >= 8) {
      const std::uint64_t length = Little32(bytes + at + 4);
      if (length > end - at - 8) return false;
      if (std::memcmp(bytes + at, "data", 4) == 0) {
        if (!CheckSmf(bytes + at + 8, static_cast<std::size_t>(length))) return false;
        // Points into bytes, which must outlive smf; smf is written only on success.
        smf->data = bytes + at + 8;
        smf->size = static_cast<std::size_t>(length);
        return true;
      }
      // RIFF chunks are padded to an even length: a length of 5 moves on by 14.
      at += 8 + static_cast<std::size_t>(length) + (length & 1);
      if (at > end) return false;
    }
    return false;
  }
  if (!CheckSmf(bytes, size)) return false;
  smf->data = bytes;
  smf->size = size;
  return true;
}

}  // namespace platform::media
