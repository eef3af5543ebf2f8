// The structure check in front of the synthesiser, over files built byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/media/midi_file.h"

namespace platform::media {
namespace {

// Writes the most significant byte first, the order in which a Standard MIDI File stores its chunk
// lengths. Each cast keeps the low eight bits of the shifted value, so 400 becomes 00 00 01 90.
std::string Big32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Least significant byte first, as RIFF stores its sizes: 12 becomes 0c 00 00 00.
std::string Little32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Delta time 0, then the end-of-track meta event with length 0. The count of 4 is needed because
// the text starts with a zero byte, where a plain C string would end.
const std::string kTrackBody("\x00\xff\x2f\x00", 4);

std::string Header(std::uint32_t length, std::uint16_t tracks) {
  std::string h = "MThd" + Big32(length) + std::string("\x00\x00", 2) +
                  std::string{static_cast<char>(tracks >> 8), static_cast<char>(tracks)} + std::string("\x01\xe0", 2);
  // A header longer than 6 bytes is filled up with zeros. The length must be at least 6, since the
  // unsigned subtraction would wrap below that; the table spells out its 5-byte header without
  // this helper.
  return h + std::string(length - 6, '\0');
}
// The length counts the body alone, not the 8 bytes of tag and length: kTrackBody gives a length
// of 4 and a chunk of 12 bytes.
std::string Track(const std::string& body) { return "MTrk" + Big32(static_cast<std::uint32_t>(body.size())) + body; }
std::string Rmid(const std::string& smf) {
  std::string body = "RMID" + std::string("data") + Little32(static_cast<std::uint32_t>(smf.size())) + smf;
  // RIFF chunks are padded to an even length. The pad byte counts in the outer RIFF size but not
  // in the size of the data chunk.
  if (smf.size() & 1) body += '\0';
  return "RIFF" + Little32(static_cast<std::uint32_t>(body.size())) + body;
}

struct Case {
  const char* what;
  std::string bytes;
  bool accepted;
};

TEST(MidiFile, StructureCheck) {
  const std::string good = Header(6, 1) + Track(kTrackBody);
  // In the RMID case with an extra chunk, the outer size adds 4 for the form, 10 for INFO (8 of
  // header, 1 byte, 1 pad) and 8 for the data header. In the running status case the bytes 40 00
  // after delta 10 reuse the status 90. The overlong meta event's length f9 ff ff 7f decodes to
  // 255,852,543.
  const Case cases[] = {
      {"plain file", good, true},
      {"longer header", Header(10, 1) + Track(kTrackBody), true},
      {"unknown chunk kept", Header(6, 1) + "XFIH" + Big32(2) + "ab" + Track(kTrackBody), true},
      {"two tracks", Header(6, 2) + Track(kTrackBody) + Track(kTrackBody), true},
      {"RMID wrapper", Rmid(good), true},
      {"RMID with a chunk before its data", "RIFF" + Little32(static_cast<std::uint32_t>(4 + 10 + 8 + good.size())) + "RMIDINFO" +
                                               Little32(1) + "x" + std::string(1, '\0') + "data" +
                                               Little32(static_cast<std::uint32_t>(good.size())) + good,
       true},
      {"header of 5 bytes", "MThd" + Big32(5) + std::string(5, '\0') + Track(kTrackBody), false},
      {"no MThd", "MTrk" + Big32(4) + kTrackBody, false},
      {"track past the end", Header(6, 1) + "MTrk" + Big32(400) + kTrackBody, false},
      {"partial chunk header", good + "MT", false},
      {"fewer tracks than announced", Header(6, 3) + Track(kTrackBody), false},
      {"no tracks announced", Header(6, 0), false},
      {"RIFF of another form", "RIFF" + Little32(4) + "WAVE", false},
      {"RMID without data", "RIFF" + Little32(4) + "RMID", false},
      {"RMID data past the end", "RIFF" + Little32(12) + "RMIDdata" + Little32(100), false},
      {"RIFF size shorter than its form", "RIFF" + Little32(3) + "RMIDdata" + Little32(45) + "MThd" + Big32(0), false},
      {"empty", "", false},
      {"running status", Header(6, 1) + Track(std::string("\x00\x90\x40\x40\x10\x40\x00\x00\xff\x2f\x00", 11)), true},
      {"running status without a status", Header(6, 1) + Track(std::string("\x00\x40\x40\x00\xff\x2f\x00", 7)), false},
      {"meta longer than its track", Header(6, 1) + Track(std::string("\x00\xff\x51\xf9\xff\xff\x7f\x00", 8)), false},
      {"system exclusive past the track", Header(6, 1) + Track(std::string("\x00\xf0\x05\x01\x02", 5)), false},
      {"channel message cut short", Header(6, 1) + Track(std::string("\x00\x90\x40", 3)), false},
      {"delta time of five bytes", Header(6, 1) + Track(std::string("\x81\x81\x81\x81\x01\xff\x2f\x00", 8)), false},
      {"a status the file may not hold", Header(6, 1) + Track(std::string("\x00\xf8\x00\xff\x2f\x00", 6)), false},
  };
  for (const Case& c : cases) {
    MidiBytes smf;
    EXPECT_EQ(FindStandardMidi(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &smf), c.accepted)
        << c.what;
  }
  MidiBytes smf;
  const std::string wrapped = Rmid(good);
  ASSERT_TRUE(FindStandardMidi(reinterpret_cast<const std::uint8_t*>(wrapped.data()), wrapped.size(), &smf));
  // The result must be the inner file exactly, without the wrapper's headers.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(smf.data), smf.size), good);
}

}  // namespace
}  // namespace platform::media
