/*
 * Builds a complete AVI file in memory from an AviVideo and returns its bytes. Small helpers
 * append little-endian numbers and four-letter tags, and Chunk and List wrap bodies that are
 * already finished, so WriteAvi works from the inside out and knows each size before writing it.
 * The stream headers are gathered first, then the frames and their shares of sound are appended to
 * movi while idx1 records where each piece begins, and at the end all of it goes into one RIFF
 * chunk.
 */
#include "platform/media/tests/support/avi_writer.h"

#include <algorithm>

namespace media_test {
namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The size field counts the body alone. An odd body is followed by a zero byte that keeps the next
// chunk on an even offset: 3 bytes of body give 4 + 4 + 3 + 1 = 12 bytes with a size of 3.
std::vector<std::uint8_t> Chunk(const char* tag, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out;
  PutTag(out, tag);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
  return out;
}

std::vector<std::uint8_t> List(const char* type, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> inner;
  PutTag(inner, type);
  inner.insert(inner.end(), body.begin(), body.end());
  return Chunk("LIST", inner);
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& part) {
  out.insert(out.end(), part.begin(), part.end());
}

}  // namespace

std::vector<std::uint8_t> WriteAvi(const AviVideo& v) {
  const auto frames = static_cast<std::uint32_t>(v.frames.size());
  std::uint32_t largest = 0;
  for (const auto& f : v.frames) largest = std::max(largest, static_cast<std::uint32_t>(f.size()));
  const auto width = static_cast<std::uint32_t>(v.width);
  const auto height = static_cast<std::uint32_t>(v.height);

  std::vector<std::uint8_t> avih;
  // The product is 64-bit so that a large scale does not overflow, and a zero rate gives 0 instead
  // of a division by zero. Rate 10 with scale 1 gives 100000.
  const std::uint32_t micro_seconds = v.rate ? static_cast<std::uint32_t>(1000000ull * v.scale / v.rate) : 0;
  const std::uint32_t streams = v.sound.empty() ? 1u : 2u;
  for (std::uint32_t x : {micro_seconds, 0u, 0u, 0x10u, frames, 0u, streams, largest, width, height, 0u, 0u, 0u, 0u}) {
    Put32(avih, x);
  }

  std::vector<std::uint8_t> strh;
  PutTag(strh, "vids");
  // BI_RGB and BI_RLE8 are no codec tags, so for them the handler is 0 and a reader has to go by
  // the compression in strf.
  Put32(strh, v.compression > 3 ? v.compression : 0);
  Put32(strh, 0);
  Put16(strh, 0);
  Put16(strh, 0);
  for (std::uint32_t x : {0u, v.scale, v.rate, 0u, frames, largest, 0xFFFFFFFFu, 0u}) Put32(strh, x);
  for (std::uint32_t x : {0u, 0u, width, height}) Put16(strh, static_cast<std::uint16_t>(x));

  std::vector<std::uint8_t> strf;
  // The 40 covers the fixed fields only; the colour table appended below is not part of it.
  for (std::uint32_t x : {40u, width, height}) Put32(strf, x);
  Put16(strf, 1);
  Put16(strf, static_cast<std::uint16_t>(v.bits));
  const auto colours = static_cast<std::uint32_t>(v.colour_table.size() / 4);
  for (std::uint32_t x : {v.compression, 0u, 0u, 0u, colours, 0u}) Put32(strf, x);
  Append(strf, v.colour_table);

  std::vector<std::uint8_t> strl = Chunk("strh", strh);
  Append(strl, Chunk("strf", strf));
  std::vector<std::uint8_t> hdrl = Chunk("avih", avih);
  Append(hdrl, List("strl", strl));

  // The sound track's share of each frame, in sample frames.
  const std::size_t sound_frames = v.sound.size() / (v.sound_channels ? v.sound_channels : 1);
  const std::uint32_t block = 2u * v.sound_channels;
  if (!v.sound.empty()) {
    std::vector<std::uint8_t> sh;
    PutTag(sh, "auds");
    Put32(sh, 0);
    Put32(sh, 0);
    Put16(sh, 0);
    Put16(sh, 0);
    for (std::uint32_t x : {0u, 1u, v.sound_rate, 0u, static_cast<std::uint32_t>(sound_frames), 0u, 0xFFFFFFFFu, block}) {
      Put32(sh, x);
    }
    for (int i = 0; i < 4; ++i) Put16(sh, 0);
    std::vector<std::uint8_t> sf;
    Put16(sf, 1);  // PCM
    Put16(sf, v.sound_channels);
    Put32(sf, v.sound_rate);
    Put32(sf, v.sound_rate * block);
    Put16(sf, static_cast<std::uint16_t>(block));
    Put16(sf, 16);
    std::vector<std::uint8_t> sl = Chunk("strh", sh);
    Append(sl, Chunk("strf", sf));
    Append(hdrl, List("strl", sl));
  }

  std::vector<std::uint8_t> movi;
  std::vector<std::uint8_t> idx1;
  for (std::size_t i = 0; i < v.frames.size(); ++i) {
    // A key_frames that is not empty needs an entry for every frame, since it is indexed by frame
    // number.
    const bool key = v.key_frames.empty() || v.key_frames[i];
    PutTag(idx1, "00dc");
    Put32(idx1, key ? 0x10 : 0);
    // Taken before the chunk is appended, so it is the offset of the chunk's own tag. The first
    // frame gets 4; a 10-byte frame makes an 18-byte chunk, so the next entry gets 22.
    Put32(idx1, static_cast<std::uint32_t>(4 + movi.size()));  // from the 'movi' tag
    Put32(idx1, static_cast<std::uint32_t>(v.frames[i].size()));
    Append(movi, Chunk("00dc", v.frames[i]));
    if (!v.sound.empty()) {
      // Both ends are computed from the total, so the shares join without gaps and the rounding
      // never loses a sample: 10 sample frames over 4 frames split at 0, 2, 5, 7 and 10.
      const std::size_t from = sound_frames * i / v.frames.size();
      const std::size_t to = sound_frames * (i + 1) / v.frames.size();
      std::vector<std::uint8_t> bytes;
      for (std::size_t k = from * v.sound_channels; k < to * v.sound_channels; ++k) {
        Put16(bytes, static_cast<std::uint16_t>(v.sound[k]));
      }
      PutTag(idx1, "01wb");
      Put32(idx1, 0x10);
      Put32(idx1, static_cast<std::uint32_t>(4 + movi.size()));
      Put32(idx1, static_cast<std::uint32_t>(bytes.size()));
      Append(movi, Chunk("01wb", bytes));
    }
  }
  std::vector<std::uint8_t> body;
  PutTag(body, "AVI ");
  Append(body, List("hdrl", hdrl));
  Append(body, List("movi", movi));
  Append(body, Chunk("idx1", idx1));
  return Chunk("RIFF", body);
}

}  // namespace media_test
