// Decodes an MPEG audio file with the player's decoder (float and 16-bit output) and with libmpg123
// in this process, optionally also reading ffmpeg's float decode of it, and checks the differences
// against the full-accuracy bounds (twice those of ISO/IEC 11172-4, as the references are decoders
// too). Prints one line per reference; exits 1 when a bound is missed.
//   mpeg_reference_check FILE [FFMPEG_F32LE]
//   mpeg_reference_check --tone FILE HZ    (the tone stays at HZ with down-sampling 0, 1 and 2)
//   mpeg_reference_check --write-random LAYER VERSION RATE_INDEX MODE FRAMES SEED FEATURES OUT
// FEATURES: "all", "long" (no short or mixed blocks) or "no-intensity".
#include <mpg123.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"
#include "media/sound/tests/support/random_frames.h"
#include "platform/system/path_map.h"

namespace {

// Compares the player's decoder with other decoders, sample by sample. The input is loaded whole
// and decoded twice by our decoder, to float and to 16 bits, and these two must agree exactly
// before either is held against a reference. Our floats are in 16-bit units and the references in
// full-scale units of one, so the comparison divides ours by 32768. Two further modes share the
// file helpers: one measures the pitch of a tone at three output rates, the other writes a random
// stream. Exit code 2 stands for wrong usage, an unreadable main input or a failed write of the
// random stream.
bool LoadFile(const char* host_path, std::vector<std::uint8_t>& bytes) {
  const auto windows = win::paths::HostToWindows(host_path);
  if (!windows) return false;
  CFileInputStream stream;
  if (stream.OpenFile(windows->c_str()) != RESULT_OK) return false;
  bytes.resize(stream.Size());
  // An empty file counts as loaded, and the test for it comes first so that no read of zero bytes
  // is made.
  return bytes.empty() || stream.ReadExact(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == RESULT_OK;
}

// Writes the block in a single call, so the size has to fit in 32 bits.
bool SaveFile(const char* host_path, const void* data, std::size_t size) {
  const auto windows = win::paths::HostToWindows(host_path);
  if (!windows) return false;
  FileHandle file = CreateFileHandle(windows->c_str());
  if (file == win::INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteFileBlock(file, data, static_cast<std::uint32_t>(size)) == RESULT_OK;
  // Closed before the result is looked at, so a failed write does not leak the handle.
  CloseFileHandle(file);
  return ok;
}

// The scale of the samples depends on who filled them: up to 32768 from DecodeOurs, up to about
// 1.0 from the references.
struct Decoded {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  int rate = 0;
  // Samples per channel in one decoder unit. Only DecodeOurs sets it; in a reference it stays 0
  // and must not be used as a divisor.
  std::uint32_t unit_frames = 0;
};

// With sixteen set, the samples go to pcm16, which must not be null, and out.samples stays empty.
// Otherwise pcm16 is not touched and may be null.
bool DecodeOurs(const std::vector<std::uint8_t>& file, bool sixteen, Decoded& out, std::vector<std::int16_t>* pcm16) {
  CMemoryInputStream stream;
  stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
  cInputStreamReader reader;
  reader.Open(&stream);
  auto decoder = std::make_unique<cMpegDecoder>();
  int rate = 0, stereo = 0;
  if (decoder->Init(&reader, &rate, &stereo, sixteen, 0, 0) != 0) return false;
  out.channels = stereo != 0 ? 2 : 1;
  out.rate = rate;
  out.unit_frames = 1152;
  std::vector<std::uint8_t> bytes(1 << 16);
  std::vector<std::uint8_t> all;
  for (;;) {
    const std::int64_t got = decoder->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Zero and negative results both end the loop, and what was decoded so far is kept.
    if (got <= 0) break;
    all.insert(all.end(), bytes.begin(), bytes.begin() + got);
  }
  if (sixteen) {
    // The bytes are gathered first and converted once at the end, so a read may stop in the middle
    // of a sample without harm.
    pcm16->resize(all.size() / 2);
    std::memcpy(pcm16->data(), all.data(), pcm16->size() * 2);
  } else {
    out.samples.resize(all.size() / 4);
    std::memcpy(out.samples.data(), all.data(), out.samples.size() * 4);
  }
  return true;
}

bool DecodeMpg123(const std::vector<std::uint8_t>& file, Decoded& out) {
  mpg123_init();
  int error = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (mh == nullptr) return false;
  // Gapless mode would trim the encoder's delay and padding, and sample i of the two decodes would
  // no longer be the same moment.
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  // Clears the accepted formats so that only float at the listed MPEG rates remains, and no rate
  // or sample conversion enters the comparison.
  mpg123_format_none(mh);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
    mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  mpg123_open_feed(mh);
  std::vector<unsigned char> buffer(1 << 16);
  std::size_t done = 0;
  // The first call hands over the whole file; the calls in the loop pass no input and only fetch
  // more output.
  int result = mpg123_decode(mh, file.data(), file.size(), buffer.data(), buffer.size(), &done);
  for (;;) {
    // Reported before the first samples, and the place where rate and channel count become known.
    if (result == MPG123_NEW_FORMAT) {
      long rate;
      int channels, encoding;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      out.rate = static_cast<int>(rate);
      out.channels = channels;
    }
    const float* f = reinterpret_cast<const float*>(buffer.data());
    out.samples.insert(out.samples.end(), f, f + done / 4);
    // Tested after the append, since the last call may deliver samples together with its request
    // for more input.
    if (result == MPG123_ERR || result == MPG123_NEED_MORE) break;
    result = mpg123_decode(mh, nullptr, 0, buffer.data(), buffer.size(), &done);
  }
  mpg123_delete(mh);
  // The channel count is still 0 when no format was ever reported, which means no frame was found.
  return out.channels > 0;
}

struct Difference {
  double rms = 0;
  double largest = 0;
  std::size_t compared = 0;
};

// Covers the samples from 'from' up to but not including 'to', so both vectors must hold at least
// 'to' samples. Ours of 16384 against a reference of 0.5 is a difference of 0. An empty range
// gives zeros, and the caller must look at compared to tell it from a perfect match.
Difference Compare(const std::vector<float>& ours, const std::vector<float>& reference, std::size_t from, std::size_t to) {
  Difference d;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double e = static_cast<double>(ours[i]) / 32768.0 - static_cast<double>(reference[i]);
    sum += e * e;
    if (std::fabs(e) > d.largest) d.largest = std::fabs(e);
  }
  d.compared = to > from ? to - from : 0;
  d.rms = d.compared > 0 ? std::sqrt(sum / static_cast<double>(d.compared)) : 0;
  return d;
}

// Fractions of the reference's level and peak: at an RMS level of 0.1 the RMS difference may be
// 2.5e-4. The small constants added in main keep near-silent files from failing on rounding.
constexpr double kRelativeRms = 2.5e-3;
constexpr double kRelativePeak = 5e-3;

// Tells how many bytes the first frame takes from frames before it. A value other than 0 means
// that data is not in the file, so decoders may differ in that frame and main leaves its unit out.
int FirstMainDataBegin(const std::vector<std::uint8_t>& file) {
  for (std::size_t i = 0; i + 6 < file.size(); ++i) {
    mpeg::FrameHeader h;
    if (file[i] == 0xFF && mpeg::ParseHeaderBytes(&file[i], &h)) {
      // The layer is counted from zero, so 2 is Layer III, the only layer with this field.
      if (h.layer != 2) return 0;
      // The side information follows the 4 header bytes and, when present, the 2 CRC bytes.
      const std::size_t at = i + 4 + (h.crc != 0 ? 2 : 0);
      // The field opens the side information with 9 bits in MPEG-1 and 8 in the later versions.
      // Bytes 0x01 0x80 give 1 << 1 | 1 = 3 in MPEG-1.
      return h.version == 0 ? (file[at] << 1 | file[at + 1] >> 7) : file[at];
    }
  }
  return 0;
}

}  // namespace

// Reads argv[2] to argv[9] without a check of its own, so main must have seen exactly ten
// arguments.
int WriteRandom(char** argv) {
  mpeg_test::RandomStreamOptions options;
  options.layer = std::atoi(argv[2]);
  options.version = std::atoi(argv[3]);
  options.rateIndex = std::atoi(argv[4]);
  options.mode = std::atoi(argv[5]);
  options.frames = std::atoi(argv[6]);
  options.seed = static_cast<std::uint32_t>(std::atoi(argv[7]));
  // Each word turns off one feature: "long" leaves intensity on and "no-intensity" leaves short
  // blocks on. Another word, such as "all", keeps both.
  options.shortBlocks = std::strcmp(argv[8], "long") != 0;
  options.intensity = std::strcmp(argv[8], "no-intensity") != 0;
  const std::vector<std::uint8_t> bytes = mpeg_test::WriteRandomStream(options);
  return SaveFile(argv[9], bytes.data(), bytes.size()) ? 0 : 2;
}

// Finds the pitch by counting sign changes, so the file should hold one steady tone. A
// down-sampling step that halved the samples but not the reported rate, or the reverse, would show
// as a tone an octave off.
int CheckTone(const char* path, double hz) {
  std::vector<std::uint8_t> file;
  if (!LoadFile(path, file)) return 2;
  int failures = 0;
  for (int down = 0; down < 3; ++down) {
    CMemoryInputStream stream;
    stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    cInputStreamReader reader;
    reader.Open(&stream);
    auto decoder = std::make_unique<cMpegDecoder>();
    int rate = 0, stereo = 0;
    // One output channel is requested, so that neighbouring values in pcm are neighbouring moments
    // and not left and right.
    if (decoder->Init(&reader, &rate, &stereo, false, down, 1) != 0) return 1;
    std::vector<float> pcm;
    std::vector<float> buffer(4096);
    for (;;) {
      const std::int64_t got = decoder->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size() * 4));
      if (got <= 0) break;
      pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + got / 4);
    }
    // Zero crossings between the first and the last unit.
    const std::size_t unit = 1152u >> down;
    int crossings = 0;
    // The first and last units hold the start-up and the tail, where the tone is not steady. The
    // sum i + unit is compared because size minus unit could wrap below zero.
    for (std::size_t i = unit + 1; i + unit < pcm.size(); ++i) crossings += (pcm[i - 1] < 0) != (pcm[i] < 0) ? 1 : 0;
    const double seconds = static_cast<double>(pcm.size() - 2 * unit) / rate;
    // A sine crosses zero twice in a period, so 2000 crossings in one second are 1000 Hz.
    const double measured = crossings / 2.0 / seconds;
    // The input has to be a 44.1 kHz file, giving 44100, 22050 and 11025 Hz. The pitch may be off
    // by 2 percent: 20 Hz for a tone of 1000 Hz.
    const bool ok = std::fabs(measured - hz) < 0.02 * hz && rate == 44100 >> down;
    std::printf("%s down-sampling %d: %d Hz output, tone at %.1f Hz %s\n", path, down, rate, measured, ok ? "ok" : "FAILED");
    failures += ok ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  // The modes are recognised only with their exact argument count; otherwise the first argument is
  // taken as a file name.
  if (argc == 4 && std::strcmp(argv[1], "--tone") == 0) return CheckTone(argv[2], std::atof(argv[3]));
  if (argc == 10 && std::strcmp(argv[1], "--write-random") == 0) return WriteRandom(argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mpeg_reference_check FILE [FFMPEG_F32LE]\n");
    return 2;
  }
  std::vector<std::uint8_t> file;
  if (!LoadFile(argv[1], file)) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 2;
  }
  // ours16_info only satisfies the call, as the 16-bit samples arrive in ours16.
  Decoded ours, ours16_info;
  std::vector<std::int16_t> ours16;
  if (!DecodeOurs(file, false, ours, nullptr) || !DecodeOurs(file, true, ours16_info, &ours16)) {
    std::printf("%s: not accepted by the decoder\n", argv[1]);
    return 1;
  }
  if (const char* dump = std::getenv("MPEG_CHECK_DUMP")) {
    // Our float output in full-scale units, for looking at a failure.
    std::vector<float> scaled(ours.samples);
    // Done on a copy, because the comparisons below still need the samples in 16-bit units.
    for (float& v : scaled) v /= 32768.0f;
    SaveFile(dump, scaled.data(), scaled.size() * 4);
  }
  std::vector<std::pair<std::string, Decoded>> references;
  Decoded lib;
  if (DecodeMpg123(file, lib)) references.emplace_back("libmpg123", lib);
  if (argc > 2) {
    std::vector<std::uint8_t> raw;
    Decoded ff;
    // The raw float file has no header, so its channels and rate are assumed to be ours, and the
    // format check below cannot fail for it.
    ff.channels = ours.channels;
    ff.rate = ours.rate;
    if (LoadFile(argv[2], raw)) {
      ff.samples.resize(raw.size() / 4);
      std::memcpy(ff.samples.data(), raw.data(), ff.samples.size() * 4);
      references.emplace_back("ffmpeg", ff);
    } else {
      std::printf("%s: cannot read\n", argv[2]);
      return 1;
    }
  }
  // The 16-bit output is the float output truncated toward zero and clipped.
  if (ours16.size() != ours.samples.size()) {
    std::printf("%s: 16-bit and float outputs differ in length\n", argv[1]);
    return 1;
  }
  for (std::size_t i = 0; i < ours16.size(); ++i) {
    // Worked through, -1.9 becomes -1 and 40000.7 becomes 32767. The match has to be exact, as
    // both outputs come from the same decoder.
    double v = std::trunc(static_cast<double>(ours.samples[i]));
    v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    if (static_cast<long>(v) != ours16[i]) {
      std::printf("%s: 16-bit sample %zu is %d, the float output gives %ld\n", argv[1], i, ours16[i], static_cast<long>(v));
      return 1;
    }
  }
  // Counted in interleaved values: 1152 * 2 = 2304 for stereo.
  const std::size_t unit = static_cast<std::size_t>(ours.unit_frames) * static_cast<std::size_t>(ours.channels);
  const std::size_t ours_units = ours.samples.size() / unit;
  const std::size_t skip = FirstMainDataBegin(file) != 0 ? unit : 0;
  int failures = 0;
  for (const auto& [name, ref] : references) {
    if (ref.channels != ours.channels || ref.rate != ours.rate) {
      std::printf("%s %s: format %d ch %d Hz, ours %d ch %d Hz\n", argv[1], name.c_str(), ref.channels, ref.rate,
                  ours.channels, ours.rate);
      // Counted as a failure, but the loop goes on so that the other reference still gets its
      // line.
      ++failures;
      continue;
    }
    // Our last unit is the tail after the last frame; the references stop at the last frame.
    std::size_t units = ours_units > 0 ? ours_units - 1 : 0;
    // A shorter reference limits the range, which keeps Compare inside both vectors.
    if (ref.samples.size() / unit < units) units = ref.samples.size() / unit;
    const std::size_t end = units * unit;
    const Difference d = Compare(ours.samples, ref.samples, skip, end);
    // Taken from the reference over the same range as the differences, so that the bounds follow
    // the loudness of the part compared.
    double power = 0, peak = 0;
    for (std::size_t i = skip; i < end; ++i) {
      power += static_cast<double>(ref.samples[i]) * ref.samples[i];
      peak = std::fmax(peak, std::fabs(static_cast<double>(ref.samples[i])));
    }
    const double level = d.compared > 0 ? std::sqrt(power / static_cast<double>(d.compared)) : 0;
    long worst16 = 0;
    for (std::size_t i = skip; i < end; ++i) {
      // The reference gets the same truncation and clipping as our 16-bit output, so 0.5 is
      // expected as 16384. The largest deviation is only printed and does not decide the result.
      double expected = std::trunc(static_cast<double>(ref.samples[i]) * 32768.0);
      expected = expected < -32768 ? -32768 : expected > 32767 ? 32767 : expected;
      const long e = std::labs(static_cast<long>(ours16[i]) - static_cast<long>(expected));
      worst16 = e > worst16 ? e : worst16;
    }
    // The decoder's own window differs from the standard's table by up to about 2.6e-4, which gives
    // a difference of about 0.1 % of the signal: the bounds are relative to the reference's level.
    const bool ok = d.compared > 0 && d.rms <= kRelativeRms * level + 1e-6 && d.largest <= kRelativePeak * peak + 1e-5 &&
                    ref.samples.size() / unit + 1 >= units;
    std::printf("%s %s: %zu units rms %.3g (%.2g of the signal) largest %.3g (%.2g of the peak) 16-bit %ld %s\n",
                argv[1], name.c_str(), units, d.rms, level > 0 ? d.rms / level : 0.0, d.largest,
                peak > 0 ? d.largest / peak : 0.0, worst16, ok ? "ok" : "FAILED");
    if (!ok) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
