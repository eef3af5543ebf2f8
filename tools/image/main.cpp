// marquee-image: the player's image codec as a command.
//
//   marquee-image info FILE
//   marquee-image convert IN OUT [--depth N] [--frame K] [--mask MASK.pgm]
//   marquee-image --help
//
// info prints the format, size, depth, mask flag and frames with their delays; convert decodes IN
// through the codec and writes OUT with the writer its extension names (bmp, png, jpg/jpeg, anm),
// at the depth asked for. An anm output receives every frame of an animation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/file_handles.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/file_output_stream.h"
#include "graphics/surface/palette.h"
#include "player/imagefiles/anm_filter.h"
#include "player/imagefiles/filter_list.h"
#include "player/imagefiles/image_codec.h"
#include "player/imagefiles/image_filter.h"
#include "player/imagefiles/image_result.h"

namespace {

constexpr const char* kUsage =
    "usage: marquee-image info FILE\n"
    "       marquee-image convert IN OUT [--depth N] [--frame K] [--mask MASK.pgm]\n";

int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 1;
}

int Help() {
  std::printf("%s", kUsage);
  std::printf(
      "info prints the format, size, depth, mask flag and frames with their delays of an image\n"
      "file; convert decodes IN with the player's image codec and writes OUT with the writer its\n"
      "extension names (bmp, png, jpg/jpeg, anm), at depth N, from frame K, and the mask into\n"
      "MASK.pgm. Exit status: 0 done, 1 bad command line, 2 a file is refused.\n");
  return 0;
}

int Fail(const char* what, const char* file, int code) {
  std::fprintf(stderr, "marquee-image: %s %s: result %d\n", what, file, code);
  return 2;
}

std::string TagText(std::uint32_t tag) {
  std::string text;
  // The lowest byte is the first character: 0x20504D42 gives "BMP " and, once the trailing space
  // is cut, "BMP".
  for (int i = 0; i < 4; ++i) text += static_cast<char>((tag >> (8 * i)) & 0xFF);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Extension(std::string_view name) {
  // Only the part after the last dot counts: "photo.old.PNG" gives "png". A name without a dot
  // gives an empty text, which Convert refuses.
  std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// A decoded image in memory, rows top first, pitch rounded to 4 bytes.
struct Picture {
  int width = 0, height = 0, depth = 0, pitch = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> mask;
  void Allocate(int w, int h, int d) {
    width = w;
    height = h;
    depth = d;
    // (d + 1) / 8 is the bytes per pixel, and the added 1 makes 15 bits take 2 bytes like 16. A
    // row of 5 pixels at 24 bits needs 15 bytes and gets a pitch of 16.
    pitch = ((w * ((d + 1) / 8)) + 3) & ~3;
    pixels.assign(static_cast<std::size_t>(pitch) * h, 0);
    // The mask has one byte per pixel and no row padding, unlike the pixels; WritePgm relies on
    // that when it writes it in one piece. It starts at 255 throughout, which is what stays where
    // no mask is decoded into it.
    mask.assign(static_cast<std::size_t>(w) * h, 0xFF);
  }
};

// An opened input image with all that its codec needs. The codec is given pointers to the registry
// and the stream, so it is declared after them and destroyed before them.
struct Source {
  CFltList registry;
  CFileInputStream stream;
  CImageCodec codec{&registry};
  int Open(const char* name) {
    // The registry is filled before the codec that uses it opens anything. Failures of the first
    // two steps are turned into codec result codes, so callers handle one kind of number.
    if (registry.Init(nullptr) != 0) return IMAGE_NO_MEMORY;
    if (stream.OpenFile(name) != 0) return IMAGE_NO_STREAM;
    return codec.Open(&stream);
  }
};

int Info(const char* name) {
  Source source;
  if (int r = source.Open(name); r != IMAGE_OK) return Fail("cannot read", name, r);
  CImageCodec& codec = source.codec;
  std::printf("format: %s\n", TagText(codec.Filter()->Tag()).c_str());
  std::printf("width: %d\nheight: %d\ndepth: %d\n", codec.Width(), codec.Height(), codec.BitsPerPixel());
  std::printf("mask: %s\n", codec.HasMask() ? "yes" : "no");
  std::printf("frames: %d\n", codec.FrameCount());
  std::string delays;
  if (codec.Filter()->IsAnimation()) {
    // The delay of a frame is known once it has been read.
    Picture picture;
    picture.Allocate(codec.Width(), codec.Height(), codec.BitsPerPixel());
    for (int frame = 0; frame < codec.FrameCount(); ++frame) {
      // The pixels are decoded only to learn the delays. A failure here ends with status 2
      // although the lines above have already been printed.
      int r = codec.ReadFrame(picture.pixels.data(), picture.width, picture.height, picture.pitch, 0, nullptr,
                              nullptr);
      if (r != IMAGE_OK) return Fail("cannot decode", name, r);
      // The delay is looked up under the codec's current frame, not under the loop counter. A
      // space goes before each delay but the first.
      delays += (frame ? " " : "") + std::to_string(codec.FrameDelay(codec.CurrentFrame()));
    }
    std::printf("play count: %d\nloop frame: %d\n", codec.DefaultPlayCount(), codec.DefaultLoopFrame());
  } else {
    delays = std::to_string(codec.FrameDelay(0));
  }
  std::printf("delays: %s\n", delays.c_str());
  return 0;
}

// The palette for an 8-bit output: the image's own (widened to 256 entries), else the default one.
win::LOGPALETTE OutputPalette(CImageCodec& codec) {
  win::LOGPALETTE palette = BuiltInDefaultPalette();
  if (const win::LOGPALETTE* own = codec.Palette()) {
    // Works on a copy, so the codec's own palette keeps its entry count.
    palette = *own;
    palette.palNumEntries = 256;
  }
  return palette;
}

// A file created for writing through a buffered output stream; closed when it goes.
struct OutputFile {
  FileHandle file = win::INVALID_HANDLE_VALUE;
  CFileOutputStream stream;
  bool Create(const char* name) {
    // The handle is kept before SetHandle is tried, so the destructor closes the file even when
    // that fails.
    file = CreateFileHandle(name);
    return file != win::INVALID_HANDLE_VALUE && stream.SetHandle(file, 65536) == 0;
  }
  ~OutputFile() {
    // The flush must come before the close, since buffered bytes still need the handle. Its result
    // is lost here, so the writers below call Flush themselves when they have to report an error.
    stream.Flush();
    CloseFileHandle(file);
  }
};

int WritePgm(const char* name, const Picture& picture) {
  OutputFile file;
  if (!file.Create(name)) return IMAGE_CANNOT_CREATE;
  CFileOutputStream& out = file.stream;
  // A binary PGM: for a mask of 4 by 2 the header is "P5", "4 2" and "255" on lines of their own,
  // 11 bytes, and 8 mask bytes follow.
  std::string header = "P5\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  if (out.Write(header.data(), static_cast<std::uint32_t>(header.size())) != 0 ||
      out.Write(picture.mask.data(), static_cast<std::uint32_t>(picture.mask.size())) != 0 || out.Flush() != 0) {
    return IMAGE_WRITE_FAILED;
  }
  return IMAGE_OK;
}

// Writes the input as an ANM file, one frame after another through a single writer. A still image
// becomes an animation of one frame.
int WriteAnimation(const char* name, CImageCodec& codec, int depth, const win::LOGPALETTE* palette) {
  OutputFile file;
  if (!file.Create(name)) return IMAGE_CANNOT_CREATE;
  CFileOutputStream& out = file.stream;
  CAnmFlt writer;
  const bool animated = codec.Filter()->IsAnimation() != 0;
  const int frames = animated ? codec.FrameCount() : 1;
  Picture current, previous;
  current.Allocate(codec.Width(), codec.Height(), depth);
  // The first frame is read before BeginAnimation because that call wants its delay, which is
  // known only after the read.
  int r = codec.ReadFrame(current.pixels.data(), current.width, current.height, current.pitch, depth, palette, nullptr);
  if (r != IMAGE_OK) return r;
  const int first_delay = codec.FrameDelay(animated ? codec.CurrentFrame() : 0);
  r = writer.BeginAnimation(out, current.width, current.height, depth, frames, first_delay, codec.DefaultPlayCount(),
                            codec.DefaultLoopFrame(), codec.Filter()->UserData(), codec.Filter()->UserDataSize());
  for (int frame = 0; r == IMAGE_OK && frame < frames; ++frame) {
    // Frame 0 is already decoded, so reading goes on from frame 1. The old picture is saved before
    // the read overwrites it, because the writer is given both; for the first frame it gets null
    // instead.
    if (frame > 0) {
      previous = current;
      r = codec.ReadFrame(current.pixels.data(), current.width, current.height, current.pitch, depth, palette, nullptr);
      if (r != IMAGE_OK) break;
    }
    const int delay = codec.FrameDelay(animated ? codec.CurrentFrame() : 0);
    r = writer.WriteAnimationFrame(out, frame > 0 ? previous.pixels.data() : nullptr, current.pixels.data(),
                                   current.width, current.height, current.pitch, 0, palette, delay, kAnmFrameUnchanged);
  }
  if (r == IMAGE_OK) writer.FinishWriting(out);
  // Buffered bytes may fail only when they reach the file, so success is reported only after this
  // flush.
  if (r == IMAGE_OK && out.Flush() != 0) r = IMAGE_WRITE_FAILED;
  return r;
}

int Convert(int argc, char** argv) {
  if (argc < 4) return Usage();
  const char* in_name = argv[2];
  const char* out_name = argv[3];
  int depth = 0, frame = 0;
  const char* mask_name = nullptr;
  for (int i = 4; i < argc; ++i) {
    std::string_view option = argv[i];
    // Each option takes a value, so a last word standing alone is a usage error.
    if (i + 1 >= argc) return Usage();
    if (option == "--depth") {
      depth = std::atoi(argv[++i]);
    } else if (option == "--frame") {
      frame = std::atoi(argv[++i]);
    } else if (option == "--mask") {
      mask_name = argv[++i];
    } else {
      return Usage();
    }
  }
  // The output name is judged before any file is opened, so an unknown extension ends with status
  // 1 and touches nothing.
  const std::string ext = Extension(out_name);
  std::uint32_t tag;
  if (ext == "bmp") {
    tag = FormatTag('B', 'M', 'P', ' ');
  } else if (ext == "png") {
    tag = FormatTag('P', 'N', 'G', ' ');
  } else if (ext == "jpg" || ext == "jpeg") {
    tag = FormatTag('J', 'P', 'E', 'G');
  } else if (ext == "anm") {
    tag = FormatTag('A', 'N', 'M', ' ');
  } else {
    std::fprintf(stderr, "marquee-image: no writer for %s\n", out_name);
    return 1;
  }

  Source source;
  if (int r = source.Open(in_name); r != IMAGE_OK) return Fail("cannot read", in_name, r);
  CImageCodec& codec = source.codec;
  if (depth == 0) {
    // The image's own depth where the writer takes it, else 24 bits.
    depth = codec.BitsPerPixel();
    // JPEG output is always 24 bits and PNG keeps only 8, so a 16-bit image becomes a 24-bit PNG;
    // BMP and ANM keep the image's depth. A depth given on the command line skips this choice.
    if (ext == "jpg" || ext == "jpeg" || (ext == "png" && depth != 8)) depth = 24;
  }
  win::LOGPALETTE palette = OutputPalette(codec);
  const win::LOGPALETTE* output_palette = depth == 8 ? &palette : nullptr;

  if (tag == FormatTag('A', 'N', 'M', ' ')) {
    // Checked before the output file is created, so a refused depth leaves an existing file as it
    // was.
    if (!IsPixelDepth(depth)) return Fail("cannot write depth", out_name, IMAGE_DEPTH_NOT_WRITABLE);
    int r = WriteAnimation(out_name, codec, depth, output_palette);
    return r == IMAGE_OK ? 0 : Fail("cannot write", out_name, r);
  }

  Picture picture;
  // Must precede Allocate, which computes buffer sizes from the depth.
  if (!IsPixelDepth(depth)) return Fail("cannot write depth", out_name, IMAGE_DEPTH_NOT_WRITABLE);
  picture.Allocate(codec.Width(), codec.Height(), depth);
  // The first frame is read even when a later one is asked for; SeekFrame then gets the same
  // buffer and pitch. A frame of 0 or below keeps the first.
  int r = codec.ReadFrame(picture.pixels.data(), picture.width, picture.height, picture.pitch, depth, output_palette,
                          picture.mask.data());
  if (r == IMAGE_OK && frame > 0) r = codec.SeekFrame(picture.pixels.data(), picture.pitch, frame);
  if (r != IMAGE_OK) return Fail("cannot decode", in_name, r);
  if (mask_name != nullptr) {
    // The mask goes out before the image, so when it fails OUT is not written.
    if (int m = WritePgm(mask_name, picture); m != IMAGE_OK) return Fail("cannot write", mask_name, m);
  }
  // A second codec does the writing and shares the registry that Source::Open filled, so 'source'
  // must live until Save returns.
  CImageCodec writer(&source.registry);
  writer.UseFormat(tag);
  r = writer.Save(out_name, picture.pixels.data(), picture.width, picture.height, depth, picture.pitch, output_palette,
                  0);
  return r == IMAGE_OK ? 0 : Fail("cannot write", out_name, r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return Help();
  if (argc >= 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
  // Convert counts its own arguments and prints the usage when IN or OUT is lacking.
  if (argc >= 2 && std::strcmp(argv[1], "convert") == 0) return Convert(argc, argv);
  return Usage();
}
