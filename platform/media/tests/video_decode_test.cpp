// AVI streams and the decompressors against ffmpeg: files made at test time by the ffmpeg program
// from its test pattern, each frame decoded by us into every output it takes and compared with the
// program's own decode of the same file into the same pixel layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/avi_file.h"
#include "platform/media/tests/support/avi_writer.h"
#include "platform/media/video_decompressor.h"
#include "platform/system/path_map.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

// The size and frame count are also spelled out in the ffmpeg command of MakeVideo, so a change
// here must be made there too.
constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kFrames = 12;

// Set by Scratch once the folder really exists. The teardown reads it so that it neither creates a
// folder just to delete it nor removes a path that was never made.
bool g_scratch_made = false;

// The folder is made on the first call and shared by all tests of the run, which lets MakeVideo
// and Reference reuse files. mkdtemp writes the final name over the X's, so the template must be a
// writable array.
fs::path Scratch() {
  static fs::path folder = [] {
    char name[] = "/tmp/marquee-video-test-XXXXXX";
    g_scratch_made = mkdtemp(name) != nullptr;
    return fs::path(name);
  }();
  return folder;
}

class RemoveScratch : public ::testing::Environment {
 public:
  void TearDown() override {
    if (g_scratch_made) fs::remove_all(Scratch());
  }
};
// Registering from a namespace-scope initializer gets the environment in before the tests run
// without a main of our own. GoogleTest takes ownership and deletes the object.
const auto* const g_remove_scratch = ::testing::AddGlobalTestEnvironment(new RemoveScratch);

// True only when the shell reports exit status 0, so a missing program counts as a failure like
// any other. The command is passed on as it is, so the file names put into it must not need
// quoting.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A file that cannot be opened gives an empty vector; callers notice through their checks of the
// size.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WindowsName(const fs::path& path) { return paths::HostToWindows(path.string()).value(); }

// A 12-frame 10 fps AVI of the moving test pattern; key frames every 4 frames where the codec
// has a choice.
fs::path MakeVideo(const std::string& name, const std::string& codec_options) {
  // The file is found again by name alone, and the options are not looked at when it exists. Tests
  // that share a name such as "raw24" must therefore pass the same options.
  const fs::path file = Scratch() / (name + ".avi");
  if (!fs::exists(file)) {
    // With -bf 0 there are no B-frames, so the stored order is the display order and sample n is
    // picture n. A -g of 4 puts the key frames at 0, 4 and 8.
    const bool made = RunTool("ffmpeg -y -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 12 " + codec_options +
                          " -g 4 -bf 0 " + file.string());
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(made) << name;
  }
  return file;
}

// One pixel layout described twice, as a bitmap header states it and as ffmpeg names it, so that
// the two decodes can be compared byte by byte.
struct Output {
  const char* name;
  WORD bits;
  DWORD compression;
  DWORD masks[3];
  const char* ffmpeg_format;
  int bytes_per_pixel;
};

// A 16-bit BI_RGB bitmap means 5-5-5, so only 5-6-5 has to give masks. The first entry also serves
// the refusal test as an output known to be accepted, so it should stay a plain one.
const Output kOutputs[] = {
    {"bgr24", 24, BI_RGB, {}, "bgr24", 3},
    {"bgra", 32, BI_RGB, {}, "bgra", 4},
    {"rgb555", 16, BI_RGB, {}, "rgb555le", 2},
    {"rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, "rgb565le", 2},
};

// The reference frames: ffmpeg's decode into `format`, top row first, rows packed.
std::vector<std::uint8_t> Reference(const fs::path& video, const std::string& format) {
  // The name holds both the video and the format, so each pair is decoded by ffmpeg once and the
  // later orientations and orders reuse the result.
  const fs::path raw = Scratch() / (video.stem().string() + "." + format + ".raw");
  if (!fs::exists(raw)) {
    EXPECT_TRUE(RunTool("ffmpeg -y -i " + video.string() + " -f rawvideo -pix_fmt " + format + " " + raw.string()));
  }
  return ReadAll(raw);
}

// The decompressor is handed a pointer to the header and finds the masks or the palette right
// behind it, so extra must directly follow header. Its 256 entries hold a full 8-bit palette.
struct OutputFormat {
  BITMAPINFOHEADER header{};
  DWORD extra[256]{};
};

OutputFormat MakeOutput(const Output& o, bool bottom_up) {
  OutputFormat f;
  f.header.biSize = sizeof(BITMAPINFOHEADER);
  f.header.biWidth = kWidth;
  // The sign of biHeight carries the row order: positive is bottom row first, negative is top row
  // first.
  f.header.biHeight = bottom_up ? kHeight : -kHeight;
  f.header.biPlanes = 1;
  f.header.biBitCount = o.bits;
  f.header.biCompression = o.compression;
  // Copied for every output; where the layout has no masks this writes zeros over zeros.
  std::memcpy(f.extra, o.masks, sizeof(o.masks));
  return f;
}

// Rows are rounded up to whole 32-bit units. At 32 pixels and 24 bits that is (768 + 31) / 32 = 24
// units, or 96 bytes, which is the pixel data exactly; no layout here has padding at this width.
int Pitch(int bits) { return ((kWidth * bits + 31) / 32) * 4; }

// The picture in `bits` as packed rows, top row first.
std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& bits, int bits_per_pixel, int bytes_per_pixel,
                                 bool bottom_up) {
  std::vector<std::uint8_t> rows;
  const int pitch = Pitch(bits_per_pixel);
  for (int y = 0; y < kHeight; ++y) {
    // In a bottom-up picture of 24 rows, the top row y = 0 is stored as row 23.
    const int stored = bottom_up ? kHeight - 1 - y : y;
    rows.insert(rows.end(), bits.begin() + stored * pitch, bits.begin() + stored * pitch + kWidth * bytes_per_pixel);
  }
  return rows;
}

// Holds an open stream with its format, its info and a buffer for one frame, and releases the
// stream at the end of the scope. Callers must check result before using the rest, since a failed
// open leaves the format and the buffer empty.
class OpenVideo {
 public:
  explicit OpenVideo(const fs::path& file) {
    const std::string name = WindowsName(file);
    result = AVIStreamOpenFromFileA(&stream, name.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr);
    if (result != AVIERR_OK) return;
    LONG size = 0;
    // The first call has no buffer and only asks for the size, which depends on whether a colour
    // table follows the header. The second call fetches the bytes.
    AVIStreamReadFormat(stream, 0, nullptr, &size);
    format.resize(static_cast<std::size_t>(size));
    result = AVIStreamReadFormat(stream, 0, format.data(), &size);
    AVIStreamInfoA(stream, &info, sizeof(info));
    // At least one byte, so that data() is not null: AVIStreamRead takes a null buffer as a
    // question about the size and would report success without reading.
    buffer.resize(std::max<std::size_t>(info.dwSuggestedBufferSize, 1));
  }
  ~OpenVideo() {
    if (stream) AVIStreamRelease(stream);
  }
  // Points into format, so it is valid only while the object lives and format is left alone. A
  // colour table, where there is one, follows the header in the same memory.
  const BITMAPINFOHEADER* In() const { return reinterpret_cast<const BITMAPINFOHEADER*>(format.data()); }
  // Each read replaces the previous frame in buffer. Success with no sample delivered is treated
  // as a failure too.
  bool Read(LONG frame) {
    LONG bytes = 0;
    LONG samples = 0;
    return AVIStreamRead(stream, frame, 1, buffer.data(), static_cast<LONG>(buffer.size()), &bytes, &samples) ==
               AVIERR_OK &&
           samples == 1;
  }

  PAVISTREAM stream = nullptr;
  AVIHRESULT result = -1;
  std::vector<std::uint8_t> format;
  AVISTREAMINFOA info{};
  std::vector<std::uint8_t> buffer;
};

// The name serves as the file name in the scratch folder and as the suffix of the test name, so it
// must be unique and made of letters, digits or underscores.
struct Source {
  const char* name;
  const char* options;
  int tolerance;  // per channel byte: YUV sources convert with rounding of their own
};

// GoogleTest finds this overload by argument lookup and prints the name for a parameter instead of
// its raw bytes.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

class DecodeAgainstFfmpeg : public ::testing::TestWithParam<Source> {};

// Decodes the frames in `order` into every output and orientation, comparing each with the
// reference frame.
void CheckFrames(const Source& source, const std::vector<LONG>& order) {
  const fs::path file = MakeVideo(source.name, source.options);
  for (const Output& o : kOutputs) {
    const std::vector<std::uint8_t> reference = Reference(file, o.ffmpeg_format);
    const std::size_t frame_bytes = static_cast<std::size_t>(kWidth * kHeight * o.bytes_per_pixel);
    // Stops before the pointer arithmetic below if ffmpeg delivered too little. For bgr24 a frame
    // is 32 * 24 * 3 = 2304 bytes and the file 27648.
    ASSERT_EQ(reference.size(), frame_bytes * kFrames) << o.name;
    for (bool bottom_up : {true, false}) {
      SCOPED_TRACE(std::string(o.name) + (bottom_up ? " bottom-up" : " top-down"));
      // A new stream and a new decompressor for each orientation, so that nothing decoded in an
      // earlier pass can help this one.
      OpenVideo video(file);
      ASSERT_EQ(video.result, AVIERR_OK);
      OutputFormat out = MakeOutput(o, bottom_up);
      HIC ic = ICLocate(ICTYPE_VIDEO, video.info.fccHandler, video.In(), &out.header, ICMODE_DECOMPRESS);
      ASSERT_NE(ic, nullptr);
      ASSERT_EQ(ICSendMessage(ic, ICM_DECOMPRESS_BEGIN, reinterpret_cast<UINT_PTR>(video.In()),
                              reinterpret_cast<UINT_PTR>(&out.header)),
                ICERR_OK);
      // One picture buffer serves the whole order and is not cleared between frames, so anything
      // wrongly left over from the frame before shows up as a difference.
      std::vector<std::uint8_t> bits(static_cast<std::size_t>(Pitch(o.bits) * kHeight));
      for (LONG frame : order) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(video.Read(frame));
        ASSERT_EQ(ICDecompress(ic, 0, video.In(), video.buffer.data(), &out.header, bits.data()),
                  static_cast<DWORD>(ICERR_OK));
        const std::vector<std::uint8_t> got = Packed(bits, o.bits, o.bytes_per_pixel, bottom_up);
        const std::uint8_t* want = reference.data() + frame_bytes * static_cast<std::size_t>(frame);
        int worst = 0;
        // The largest difference of any byte decides, so a single bad pixel fails the frame
        // however good the others are.
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
        // One step in a channel can change both bytes by much more. In 5-5-5, green 8 is 0x0100
        // and green 7 is 0x00E0: the low bytes differ by 224, the channel by 1. With tolerance 0
        // the bytes must be equal anyway, so the byte result stands.
        if (o.bits == 16 && source.tolerance > 0) {
          // 5-bit channels: compare channel values, not the bytes they share.
          worst = 0;
          for (std::size_t i = 0; i < got.size(); i += 2) {
            const int a = got[i] | (got[i + 1] << 8);
            const int b = want[i] | (want[i + 1] << 8);
            for (int shift : {0, 5, 11}) worst = std::max(worst, std::abs(((a >> shift) & 0x1F) - ((b >> shift) & 0x1F)));
          }
        }
        ASSERT_LE(worst, source.tolerance);
      }
      ICSendMessage(ic, ICM_DECOMPRESS_END, 0, 0);
      EXPECT_EQ(ICClose(ic), ICERR_OK);
    }
  }
}

TEST_P(DecodeAgainstFfmpeg, EveryFrameInOrder) {
  std::vector<LONG> order;
  for (LONG f = 0; f < kFrames; ++f) order.push_back(f);
  CheckFrames(GetParam(), order);
}

// With key frames at 0, 4 and 8, frame 6 is asked for without 4 and 5 having been read, 7 just
// continues, 2 goes back before the current group, 11 jumps over a key frame, 0 is a key frame
// itself, and 9 and 10 resume inside the last group.
TEST_P(DecodeAgainstFfmpeg, SeeksDecodeFromTheKeyFrame) {
  CheckFrames(GetParam(), {6, 7, 2, 11, 0, 9, 10});
}

// The tolerance is 0 where the decoded values are fully determined; mpeg4 is stored as YUV, and
// its conversion to RGB may round differently by 1.
INSTANTIATE_TEST_SUITE_P(Codecs, DecodeAgainstFfmpeg,
                         ::testing::Values(Source{"raw24", "-c:v rawvideo -pix_fmt bgr24", 0},
                                           Source{"raw32", "-c:v rawvideo -pix_fmt bgra", 0},
                                           Source{"video1", "-c:v msvideo1", 0},
                                           Source{"cinepak", "-c:v cinepak", 0},
                                           Source{"mpeg4", "-c:v mpeg4 -q:v 4", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AviStream, DescribesTheStreamAsItsHeadersSay) {
  OpenVideo video(MakeVideo("raw24", "-c:v rawvideo -pix_fmt bgr24"));
  ASSERT_EQ(video.result, AVIERR_OK);
  // Exactly the header: a 24-bit stream has no colour table behind it.
  ASSERT_EQ(video.format.size(), sizeof(BITMAPINFOHEADER));
  const BITMAPINFOHEADER* h = video.In();
  EXPECT_EQ(h->biWidth, kWidth);
  EXPECT_EQ(h->biHeight, kHeight);
  EXPECT_EQ(h->biBitCount, 24);
  EXPECT_EQ(h->biCompression, BI_RGB);
  EXPECT_EQ(h->biSizeImage, static_cast<DWORD>(Pitch(24) * kHeight));
  EXPECT_EQ(AVIStreamLength(video.stream), kFrames);
  EXPECT_EQ(video.info.fccType, streamtypeVIDEO);
  // Only the quotient is checked, since 10/1 and 1000/100 describe the same speed.
  EXPECT_EQ(video.info.dwRate / video.info.dwScale, 10u);
  EXPECT_EQ(video.info.dwLength, static_cast<DWORD>(kFrames));
  EXPECT_GE(video.info.dwSuggestedBufferSize, static_cast<DWORD>(Pitch(24) * kHeight));
  EXPECT_EQ(video.info.rcFrame.right, kWidth);
  EXPECT_EQ(video.info.rcFrame.bottom, kHeight);

  LONG bytes = 0;
  // A null buffer asks for the size of frame 3, here 96 * 24 = 2304 bytes; the count of samples
  // may be left out.
  EXPECT_EQ(AVIStreamRead(video.stream, 3, 1, nullptr, 0, &bytes, nullptr), AVIERR_OK);
  EXPECT_EQ(bytes, Pitch(24) * kHeight);
  std::vector<std::uint8_t> small(16);
  // 16 bytes cannot hold the 2304 of the frame, and the call must say so instead of delivering a
  // part.
  EXPECT_EQ(AVIStreamRead(video.stream, 3, 1, small.data(), 16, &bytes, nullptr), AVIERR_BUFFERTOOSMALL);
  // Frames count from 0, so kFrames is the first position past the end.
  EXPECT_NE(AVIStreamRead(video.stream, kFrames, 1, video.buffer.data(), static_cast<LONG>(video.buffer.size()),
                          &bytes, nullptr),
            AVIERR_OK);
  LONG size = 8;
  std::uint8_t tiny[8];
  EXPECT_EQ(AVIStreamReadFormat(video.stream, 0, tiny, &size), AVIERR_BUFFERTOOSMALL);
  // Even when it fails, the call returns the size it needs, so a caller can allocate 40 bytes and
  // try again.
  EXPECT_EQ(size, static_cast<LONG>(sizeof(BITMAPINFOHEADER)));
}

TEST(AviStream, APalettizedStreamCarriesItsColourTableAndDecodesToIndices) {
  const fs::path file = MakeVideo("pal8", "-c:v rawvideo -pix_fmt pal8");
  OpenVideo video(file);
  ASSERT_EQ(video.result, AVIERR_OK);
  const BITMAPINFOHEADER* h = video.In();
  ASSERT_EQ(h->biBitCount, 8);
  ASSERT_EQ(h->biClrUsed, 256u);
  ASSERT_EQ(video.format.size(), sizeof(BITMAPINFOHEADER) + 1024);

  // ffmpeg's pal8 frames are the indices followed by the palette as 32-bit ARGB.
  const std::vector<std::uint8_t> reference = Reference(file, "pal8");
  // 768 bytes of indices plus 256 palette entries of 4 bytes make 1792 bytes a frame.
  const std::size_t frame_bytes = kWidth * kHeight + 1024;
  ASSERT_EQ(reference.size(), frame_bytes * kFrames);
  const std::uint8_t* table = video.format.data() + sizeof(BITMAPINFOHEADER);
  const std::uint8_t* palette = reference.data() + kWidth * kHeight;
  // The fourth byte is left out: it is alpha in ffmpeg's palette and reserved in a bitmap's colour
  // table, so the two need not agree.
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[4 * i], palette[4 * i]);          // blue
    EXPECT_EQ(table[4 * i + 1], palette[4 * i + 1]);  // green
    EXPECT_EQ(table[4 * i + 2], palette[4 * i + 2]);  // red
  }

  OutputFormat out = MakeOutput({"pal8", 8, BI_RGB, {}, "pal8", 1}, true);
  HIC ic = ICLocate(ICTYPE_VIDEO, video.info.fccHandler, video.In(), &out.header, ICMODE_DECOMPRESS);
  ASSERT_NE(ic, nullptr);
  ASSERT_EQ(ICSendMessage(ic, ICM_DECOMPRESS_BEGIN, reinterpret_cast<UINT_PTR>(video.In()),
                          reinterpret_cast<UINT_PTR>(&out.header)),
            ICERR_OK);
  // The decompressor writes the palette behind the output header, that is into out.extra, where it
  // must equal the stream's own table.
  EXPECT_EQ(ICSendMessage(ic, ICM_DECOMPRESS_GET_PALETTE, reinterpret_cast<UINT_PTR>(video.In()),
                          reinterpret_cast<UINT_PTR>(&out.header)),
            ICERR_OK);
  EXPECT_EQ(std::memcmp(out.extra, table, 1024), 0);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(Pitch(8) * kHeight));
  for (LONG frame : {0, 5, 1}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(video.Read(frame));
    ASSERT_EQ(ICDecompress(ic, 0, video.In(), video.buffer.data(), &out.header, bits.data()),
              static_cast<DWORD>(ICERR_OK));
    const std::vector<std::uint8_t> got = Packed(bits, 8, 1, true);
    // Compares got.size() = 768 bytes, so the palette after the reference indices stays out of it.
    EXPECT_EQ(std::memcmp(got.data(), reference.data() + frame_bytes * static_cast<std::size_t>(frame), got.size()), 0);
  }
  ICClose(ic);
}

TEST(Decompressor, RefusesOutputsItCannotWrite) {
  OpenVideo video(MakeVideo("raw24", "-c:v rawvideo -pix_fmt bgr24"));
  ASSERT_EQ(video.result, AVIERR_OK);
  struct Case {
    const char* name;
    LONG width;
    WORD bits;
    DWORD compression;
  };
  for (const Case& c : {Case{"another width", kWidth * 2, 24, BI_RGB}, Case{"8 bits of a true-colour stream", kWidth, 8, BI_RGB},
                        Case{"4 bits", kWidth, 4, BI_RGB}, Case{"a compressed output", kWidth, 24, BI_RLE8},
                        Case{"16 bits with other masks", kWidth, 16, BI_BITFIELDS}}) {
    SCOPED_TRACE(c.name);
    // Starts from an output that is accepted elsewhere and changes only the fields of the case, so
    // a refusal comes from those fields.
    OutputFormat out = MakeOutput(kOutputs[0], true);
    out.header.biWidth = c.width;
    out.header.biBitCount = c.bits;
    out.header.biCompression = c.compression;
    // Matters only to the BI_BITFIELDS case, where it makes the first mask 0x00FF and leaves the
    // other two 0.
    out.extra[0] = 0x00FF;
    EXPECT_EQ(ICLocate(ICTYPE_VIDEO, video.info.fccHandler, video.In(), &out.header, ICMODE_DECOMPRESS), nullptr);
  }
  // The output is good again, so the refusals that follow are due to the wrong codec type and then
  // to a compression that has no decompressor.
  OutputFormat out = MakeOutput(kOutputs[0], true);
  EXPECT_EQ(ICLocate(mmioFOURCC('a', 'u', 'd', 'c'), 0, video.In(), &out.header, ICMODE_DECOMPRESS), nullptr);
  BITMAPINFOHEADER unknown = *video.In();
  unknown.biCompression = mmioFOURCC('Q', 'Q', 'Q', 'Q');
  EXPECT_EQ(ICLocate(ICTYPE_VIDEO, unknown.biCompression, &unknown, &out.header, ICMODE_DECOMPRESS), nullptr);
  EXPECT_EQ(ICSendMessage(nullptr, ICM_DECOMPRESS_BEGIN, 0, 0), ICERR_BADHANDLE);
}

TEST(AviStream, OpeningFailsForWhatIsNoVideo) {
  const fs::path text = Scratch() / "not-a-video.avi";
  // Begins with the RIFF tag but has no AVI form behind it, so a check of the first four bytes
  // alone would be fooled. The temporary stream is closed at the end of the statement, before the
  // file is opened below.
  std::ofstream(text) << "RIFF this is not";
  const fs::path sound = Scratch() / "sound.avi";
  // A proper AVI with a sound stream only, so the container parses and it is the search for a
  // video stream that must fail.
  ASSERT_TRUE(RunTool("ffmpeg -y -f lavfi -i sine=duration=0.2 -c:a pcm_s16le " + sound.string()));
  // 307 characters, longer than the 260 of MAX_PATH.
  const std::string long_name = "C:\\" + std::string(300, 'a') + ".avi";
  for (const std::string& name :
       {WindowsName(Scratch() / "missing.avi"), WindowsName(text), WindowsName(sound), long_name}) {
    SCOPED_TRACE(name.substr(0, 60));
    // Starts as a non-null value to prove that a failed open sets the pointer to null itself.
    PAVISTREAM stream = reinterpret_cast<PAVISTREAM>(1);
    EXPECT_NE(AVIStreamOpenFromFileA(&stream, name.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    EXPECT_EQ(stream, nullptr);
  }
  const std::string good = WindowsName(MakeVideo("raw24", "-c:v rawvideo -pix_fmt bgr24"));
  PAVISTREAM stream = nullptr;
  // The file is good but has a single video stream, number 0, so asking for number 1 must fail.
  EXPECT_NE(AVIStreamOpenFromFileA(&stream, good.c_str(), streamtypeVIDEO, 1, OF_READ, nullptr), AVIERR_OK);
}

}  // namespace

namespace {

// An AVI written by our own writer: a 16 x 8 Microsoft RLE 8-bit stream of four key frames with a
// palette of its own, frame f showing index (x / 4 + y + f) at (x, y).
constexpr int kRleWidth = 16;
constexpr int kRleHeight = 8;
constexpr int kRleFrames = 4;

// The largest value is 3 + 7 + 3 = 13. Each frame is one index higher than the one before at every
// pixel, so showing the wrong frame cannot go unnoticed.
int RleIndex(int f, int x, int y) { return (x / 4 + y + f) % 256; }

std::vector<std::uint8_t> RleFrame(int f) {
  std::vector<std::uint8_t> out;
  for (int y = kRleHeight - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < kRleWidth; x += 4) {
      // A run is a count and an index, and the index is constant over four pixels because of x /
      // 4. The first row stored for frame 0 is y = 7: 4 7, 4 8, 4 9, 4 10, then 0 0.
      out.push_back(4);
      out.push_back(static_cast<std::uint8_t>(RleIndex(f, x, y)));
    }
    out.push_back(0);
    out.push_back(y == 0 ? 1 : 0);  // end of line, end of the picture after the top row
  }
  return out;
}

// The three channels follow different formulas, so swapped channels are caught: entry 10 has red
// 245, green 70 and blue 10.
std::uint8_t PaletteRed(int i) { return static_cast<std::uint8_t>(255 - i); }
std::uint8_t PaletteGreen(int i) { return static_cast<std::uint8_t>(i * 7); }
std::uint8_t PaletteBlue(int i) { return static_cast<std::uint8_t>(i); }

fs::path WriteRleVideo() {
  media_test::AviVideo v;
  v.width = kRleWidth;
  v.height = kRleHeight;
  v.bits = 8;
  // The writer stores handler 0 for this compression, so the decompressor has to be found from the
  // stream's format.
  v.compression = BI_RLE8;
  for (int i = 0; i < 256; ++i) {
    v.colour_table.insert(v.colour_table.end(), {PaletteBlue(i), PaletteGreen(i), PaletteRed(i), 0});
  }
  for (int f = 0; f < kRleFrames; ++f) v.frames.push_back(RleFrame(f));
  const std::vector<std::uint8_t> file = media_test::WriteAvi(v);
  const fs::path path = Scratch() / "rle8.avi";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

TEST(AviStream, MicrosoftRleFramesDecodeToTheirIndicesAndColours) {
  OpenVideo video(WriteRleVideo());
  ASSERT_EQ(video.result, AVIERR_OK);
  const BITMAPINFOHEADER* in = video.In();
  ASSERT_EQ(in->biCompression, BI_RLE8);
  ASSERT_EQ(in->biClrUsed, 256u);
  ASSERT_EQ(AVIStreamLength(video.stream), kRleFrames);
  EXPECT_EQ(video.info.dwRate / video.info.dwScale, 10u);

  struct Layout {
    WORD bits;
    int bytes;
  };
  // The 8-bit output must keep the indices as they are, while the 24-bit one must look each of
  // them up in the stream's palette.
  for (const Layout& layout : {Layout{8, 1}, Layout{24, 3}}) {
    SCOPED_TRACE(layout.bits);
    OutputFormat out;
    // Takes size and orientation from the stream, then replaces the fields that would still
    // describe RLE data.
    out.header = *in;
    out.header.biCompression = BI_RGB;
    out.header.biBitCount = layout.bits;
    out.header.biClrUsed = 0;
    HIC ic = ICLocate(ICTYPE_VIDEO, video.info.fccHandler, in, &out.header, ICMODE_DECOMPRESS);
    ASSERT_NE(ic, nullptr);
    ASSERT_EQ(ICSendMessage(ic, ICM_DECOMPRESS_BEGIN, reinterpret_cast<UINT_PTR>(in), reinterpret_cast<UINT_PTR>(&out.header)),
              ICERR_OK);
    const int pitch = ((kRleWidth * layout.bits + 31) / 32) * 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(pitch * kRleHeight));
    for (LONG frame : {0, 3, 1, 2}) {
      SCOPED_TRACE(frame);
      ASSERT_TRUE(video.Read(frame));
      ASSERT_EQ(ICDecompress(ic, 0, in, video.buffer.data(), &out.header, bits.data()), static_cast<DWORD>(ICERR_OK));
      for (int y = 0; y < kRleHeight; ++y) {
        for (int x = 0; x < kRleWidth; ++x) {
          // The height is positive, so picture row y lies at stored row 7 - y. The pitch is 16
          // bytes for 8 bits and 48 for 24.
          const std::uint8_t* p = bits.data() + (kRleHeight - 1 - y) * pitch + x * layout.bytes;
          const int i = RleIndex(static_cast<int>(frame), x, y);
          if (layout.bits == 8) {
            ASSERT_EQ(p[0], i) << x << "," << y;
          } else {
            ASSERT_EQ(p[0], PaletteBlue(i)) << x << "," << y;
            ASSERT_EQ(p[1], PaletteGreen(i));
            ASSERT_EQ(p[2], PaletteRed(i));
          }
        }
      }
    }
    ICClose(ic);
  }
}

// Raw 24-bit frames of our own writer, rows padded to four bytes, stored bottom-up (a positive
// height) and top-down (a negative one): after the first frame the decompressor converts straight
// from the bytes read, which must give the picture of every frame in any order.
constexpr int kRawWidth = 33;  // 99 bytes of pixels, 100 a row
constexpr int kRawHeight = 5;
constexpr int kRawFrames = 4;

// Red is the low byte and blue the third, and the frame number enters all three, so a mixed-up
// frame, row or column changes the colour. Frame 1 at (2, 3) has red 52, green 121 and blue 34.
std::uint32_t RawColour(int frame, int x, int y) {
  return static_cast<std::uint32_t>((frame * 50 + x) & 0xFF) | static_cast<std::uint32_t>((y * 40 + frame) & 0xFF) << 8 |
         static_cast<std::uint32_t>((x * 7 + y * 3 + frame * 11) & 0xFF) << 16;
}

TEST(AviStream, RawFramesWithPaddedRowsInEitherOrderDecodeToTheirPictures) {
  for (const bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top-down file" : "bottom-up file");
    media_test::AviVideo v;
    v.width = kRawWidth;
    // The writer takes a negative height and stores its two's complement bits, which is how a
    // bitmap header marks top-down rows.
    v.height = top_down ? -kRawHeight : kRawHeight;
    for (int f = 0; f < kRawFrames; ++f) {
      // Our writer's frames are bottom row first: a top-down file stores the picture turned over.
      v.frames.push_back(media_test::Rgb24Frame(kRawWidth, kRawHeight, [&](int x, int y) {
        // Rgb24Frame puts its row 4 first in memory. For a top-down file that row asks for picture
        // row 0, so the top of the picture is stored first.
        return RawColour(f, x, top_down ? kRawHeight - 1 - y : y);
      }));
    }
    const std::vector<std::uint8_t> file = media_test::WriteAvi(v);
    const fs::path path = Scratch() / (top_down ? "raw_top_down.avi" : "raw_bottom_up.avi");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    OpenVideo video(path);
    ASSERT_EQ(video.result, AVIERR_OK);
    const BITMAPINFOHEADER* in = video.In();
    for (const bool out_bottom_up : {true, false}) {
      SCOPED_TRACE(out_bottom_up ? "into bottom-up rows" : "into top-down rows");
      OutputFormat out;
      out.header = *in;
      // Set apart from the file's own order, so that the four combinations cover both copying rows
      // straight and turning them over.
      out.header.biHeight = out_bottom_up ? kRawHeight : -kRawHeight;
      out.header.biBitCount = 32;
      out.header.biCompression = BI_RGB;
      HIC ic = ICLocate(ICTYPE_VIDEO, video.info.fccHandler, in, &out.header, ICMODE_DECOMPRESS);
      ASSERT_NE(ic, nullptr);
      ASSERT_EQ(ICSendMessage(ic, ICM_DECOMPRESS_BEGIN, reinterpret_cast<UINT_PTR>(in), reinterpret_cast<UINT_PTR>(&out.header)),
                ICERR_OK);
      // 32-bit rows need no padding: 33 pixels take 132 bytes. Only the rows read from the file
      // are padded.
      std::vector<std::uint8_t> bits(static_cast<std::size_t>(kRawWidth * 4 * kRawHeight));
      // Goes forward, skips, goes back and ends on frame 0 again, which by then is no longer the
      // first frame decoded but must give the same picture.
      for (LONG frame : {0, 1, 3, 2, 0}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(video.Read(frame));
        ASSERT_EQ(ICDecompress(ic, 0, in, video.buffer.data(), &out.header, bits.data()), static_cast<DWORD>(ICERR_OK));
        for (int y = 0; y < kRawHeight; ++y) {
          const int stored = out_bottom_up ? kRawHeight - 1 - y : y;
          for (int x = 0; x < kRawWidth; ++x) {
            const std::uint8_t* p = bits.data() + (stored * kRawWidth + x) * 4;
            const std::uint32_t c = RawColour(static_cast<int>(frame), x, y);
            ASSERT_EQ(p[0], static_cast<std::uint8_t>(c >> 16)) << x << "," << y;
            ASSERT_EQ(p[1], static_cast<std::uint8_t>(c >> 8)) << x << "," << y;
            ASSERT_EQ(p[2], static_cast<std::uint8_t>(c)) << x << "," << y;
            // The file has no alpha, so the decompressor must fill the fourth byte with 255
            // itself.
            ASSERT_EQ(p[3], 0xFF) << x << "," << y;
          }
        }
      }
      ICClose(ic);
    }
  }
}

}  // namespace
