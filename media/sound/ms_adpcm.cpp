/*
 * Validates a Microsoft ADPCM format record and decodes its blocks to 8-bit or 16-bit PCM.
 * ReadMsAdpcmFormat must succeed first, because DecodeMsAdpcm relies on the limits it checked.
 * Each block restarts from its own header, which seeds one ChannelCoder per channel, so decoding
 * can begin at any block boundary. Header samples go through the bounds-checked Writer, whereas
 * the codes go through DecodeCodes, whose count is cut to fit beforehand.
 */
#include "media/sound/ms_adpcm.h"

#include <cstring>

namespace {

// Damaged or random data can grow the step without bound; it is held where the next product still
// fits 32 bits (far beyond the 16-bit range, so no sample changes).
constexpr int kMostDelta = 0x7FFFFFFF / 768;
// Step factors in 1/256, indexed by the raw nibble: with a step of 100, code 0 shrinks it to 89
// and code 8 triples it to 300.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

inline std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Writer {
  std::uint8_t* out;
  std::uint32_t capacity;
  std::uint32_t written;
  bool eight;
  // Returns false before writing anything if the whole sample does not fit, so a 16-bit sample is
  // not split.
  bool Put(int sample) {
    if (eight) {
      if (written + 1 > capacity) return false;
      // 8-bit PCM is unsigned: 0 becomes 128, -32768 becomes 0 and 32767 becomes 255.
      out[written++] = static_cast<std::uint8_t>((sample >> 8) - 128);
    } else {
      if (written + 2 > capacity) return false;
      out[written++] = static_cast<std::uint8_t>(sample & 0xFF);
      out[written++] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    }
    return true;
  }
};

}  // namespace

// Fields are stored before they are checked, so after a return of 0 the contents of f must not be
// used.
int ReadMsAdpcmFormat(const std::uint8_t* record, std::uint32_t size, MsAdpcmFormat* f) {
  if (size < 18) return 0;
  f->channels = U16(record + 2);
  f->blockAlign = U16(record + 12);
  const std::uint16_t extra = U16(record + 16);
  if (f->channels < 1 || f->channels > 2) return 0;
  // A block header takes 7 bytes per channel: a predictor byte, a 16-bit step and two 16-bit
  // samples.
  if (f->blockAlign < 7u * f->channels || f->blockAlign > 16384) return 0;
  if (extra < 4 || size < 18u + extra) return 0;
  f->samplesPerBlock = U16(record + 18);
  f->coefficientCount = U16(record + 20);
  // Together with the size check above, this keeps the coefficient loop inside the record. A
  // predictor index is one byte, so it could not reach more than 256 pairs.
  if (f->coefficientCount > 256 || extra < 4u + 4u * f->coefficientCount) return 0;
  // Two samples from the header plus one per nibble: a mono block of 256 bytes holds at most 249 *
  // 2 + 2 = 500.
  const std::uint32_t most = (f->blockAlign - 7u * f->channels) * 2u / f->channels + 2u;
  if (f->samplesPerBlock < 2 || f->samplesPerBlock > most) return 0;
  for (std::uint32_t i = 0; i < f->coefficientCount; ++i) {
    f->coefficients[i][0] = I16(record + 22 + 4 * i);
    f->coefficients[i][1] = I16(record + 24 + 4 * i);
  }
  return 1;
}

namespace {

// One code of one channel: the prediction from the last two samples, the new step.
struct ChannelCoder {
  int c1, c2, delta, s1, s2;
  inline int Decode(int code) {
    // The nibble is two's complement: 15 is -1 and 8 is -8.
    const int signed_code = code >= 8 ? code - 16 : code;
    // Coefficients are in 1/256, so the pair 256, 0 repeats the last sample. The sum is 64-bit
    // because two products of 16-bit extremes reach 2^31.
    std::int64_t predicted = ((static_cast<std::int64_t>(s1) * c1 + static_cast<std::int64_t>(s2) * c2) >> 8) +
                             signed_code * delta;
    if (predicted > 32767) predicted = 32767;
    if (predicted < -32768) predicted = -32768;
    s2 = s1;
    s1 = static_cast<int>(predicted);
    // Computed after the prediction, which still needs the old step. The floor of 16 keeps the
    // step from shrinking to 0, where it would stay.
    const int next = (delta * kAdaptation[code]) >> 8;
    delta = next < 16 ? 16 : (next > kMostDelta ? kMostDelta : next);
    return s1;
  }
};

template <bool Eight>
inline void Store(std::uint8_t*& out, int sample) {
  if constexpr (Eight) {
    *out++ = static_cast<std::uint8_t>((sample >> 8) - 128);
  } else {
    out[0] = static_cast<std::uint8_t>(sample & 0xFF);
    out[1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
    out += 2;
  }
}

// count codes of a block from its code bytes: high nibble first, channels interleaved.
template <int Channels, bool Eight>
void DecodeCodes(const std::uint8_t* codes, std::uint32_t count, ChannelCoder* coders, std::uint8_t*& out) {
  std::uint32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    const int byte = codes[n / 2];
    Store<Eight>(out, coders[0].Decode(byte >> 4));
    // In mono, Channels - 1 is 0 and the same coder takes both nibbles; in stereo the low nibble
    // belongs to the right channel.
    Store<Eight>(out, coders[Channels - 1].Decode(byte & 0x0F));
  }
  // An odd count leaves one code, in the high nibble of the next byte.
  if (n < count) Store<Eight>(out, coders[0].Decode(codes[n / 2] >> 4));
}

}  // namespace

// Returns the bytes written. A predictor outside the coefficient table ends the call with 0, even
// if earlier blocks are already in output.
std::uint32_t DecodeMsAdpcm(const MsAdpcmFormat& f, const std::uint8_t* input, const WaveFormat& native,
                            std::uint8_t* output, std::uint32_t input_bytes, std::uint32_t capacity) {
  const int channels = f.channels;
  if (channels < 1 || channels > 2 || f.blockAlign == 0) return 0;
  const bool eight = native.bitsPerSample == 8;
  const std::uint32_t sample_bytes = eight ? 1 : 2;
  Writer w{output, capacity, 0, eight};
  const std::uint32_t header = 7u * channels;
  // A tail shorter than a block header is ignored.
  for (std::uint32_t block = 0; block + header <= input_bytes; block += f.blockAlign) {
    const std::uint8_t* p = input + block;
    const std::uint32_t block_bytes = input_bytes - block < f.blockAlign ? input_bytes - block : f.blockAlign;
    ChannelCoder coders[2];
    for (int c = 0; c < channels; ++c) {
      const int predictor = p[c];
      if (predictor >= f.coefficientCount) return 0;
      // The header groups fields by kind, not by channel: in stereo, predictors are at 0, steps at
      // 2, newer samples at 6 and older ones at 10.
      coders[c] = ChannelCoder{f.coefficients[predictor][0], f.coefficients[predictor][1], I16(p + channels + 2 * c),
                               I16(p + 3 * channels + 2 * c), I16(p + 5 * channels + 2 * c)};
    }
    // s2 is the older sample, so it is played before s1.
    for (int c = 0; c < channels; ++c)
      if (!w.Put(coders[c].s2)) return w.written;
    for (int c = 0; c < channels; ++c)
      if (!w.Put(coders[c].s1)) return w.written;
    // The codes the block holds, as far as the input and the output go.
    const std::uint32_t codes = (static_cast<std::uint32_t>(f.samplesPerBlock) - 2u) * channels;
    std::uint32_t count = codes;
    count = count < (block_bytes - header) * 2 ? count : (block_bytes - header) * 2;
    // DecodeCodes does no bounds checks, so the remaining room, counted in samples, has to limit
    // count here.
    const std::uint32_t room = (capacity - w.written) / sample_bytes;
    count = count < room ? count : room;
    std::uint8_t* out = output + w.written;
    if (channels == 1) {
      eight ? DecodeCodes<1, true>(p + header, count, coders, out) : DecodeCodes<1, false>(p + header, count, coders, out);
    } else {
      eight ? DecodeCodes<2, true>(p + header, count, coders, out) : DecodeCodes<2, false>(p + header, count, coders, out);
    }
    w.written = static_cast<std::uint32_t>(out - output);
    if (count < codes) return w.written;  // the input or the output ran out inside the block
  }
  return w.written;
}
