// Movie files for the movie library's tests, made once per test program by the ffmpeg program in a
// scratch folder, and ffmpeg's own decode of them as the reference frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/media/movie_engine.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace movie_test {

inline bool RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline win::paths::ScratchFolder& Scratch() {
  static win::paths::ScratchFolder folder;
  return folder;
}

inline std::string HostOf(const std::string& windows_path) {
  win::paths::HostPath host;
  win::paths::ResolveToHost(windows_path, host);
  return host.path;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Windows path of a file made (once) by running ffmpeg with `arguments` and the output path.
inline std::string Made(const std::string& name, const std::string& arguments) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const std::string path = Scratch().PathOf(name);
  const bool ok = RunTool("ffmpeg -nostdin -y " + arguments + " " + HostOf(path));
  EXPECT_TRUE(ok) << name;
  made[name] = path;
  return path;
}

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The animation movie: 20 frames at 10 fps of the moving test pattern, QuickTime Animation, with
// or without a 44.1 kHz PCM sound track of 2 s.
inline std::string AnimationMovie(bool with_sound) {
  const std::string video = "-f lavfi -i testsrc=size=64x48:rate=10";
  const std::string coded = " -frames:v 20 -c:v qtrle";
  if (!with_sound) return Made("anim.mov", video + coded);
  return Made("anim_sound.mov",
              video + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2" + coded + " -c:a pcm_s16le");
}

// A second movie with other pictures: 10 frames at 10 fps of the other test pattern.
inline std::string OtherMovie() {
  return Made("other.mov", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 10 -c:v qtrle");
}

// ffmpeg's decode of a file into top-down BGRA frames.
inline std::vector<std::vector<std::uint8_t>> ReferenceFrames(const std::string& windows_path, int width, int height) {
  static std::map<std::string, std::vector<std::vector<std::uint8_t>>> cache;
  auto it = cache.find(windows_path);
  if (it != cache.end()) return it->second;
  const std::string raw = HostOf(windows_path) + ".bgra";
  EXPECT_TRUE(RunTool("ffmpeg -nostdin -y -i " + HostOf(windows_path) + " -f rawvideo -pix_fmt bgra " + raw));
  const std::vector<std::uint8_t> all = ReadAll(raw);
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at + size <= all.size(); at += size) frames.emplace_back(all.begin() + at, all.begin() + at + size);
  cache[windows_path] = frames;
  return frames;
}

inline void MakeSpec(const std::string& path, qt::FSSpec* spec, qt::OSErr* error = nullptr) {
  unsigned char name[256];
  name[0] = static_cast<unsigned char>(std::min<std::size_t>(path.size(), 255));
  std::copy_n(path.begin(), name[0], name + 1);
  const qt::OSErr e = qt::FSMakeFSSpec(0, 0, name, spec);
  if (error) *error = e;
}

// Opens a movie as the movie class does; null with the library's error.
inline qt::Movie OpenMovie(const std::string& path, qt::OSErr* error = nullptr) {
  qt::FSSpec spec{};
  MakeSpec(path, &spec);
  std::int16_t file = 0;
  qt::OSErr e = qt::OpenMovieFile(&spec, &file, qt::fsRdPerm);
  qt::Movie movie = nullptr;
  if (e == qt::noErr) {
    e = qt::NewMovieFromFile(&movie, file, nullptr, nullptr, qt::newMovieActive, nullptr);
    qt::CloseMovieFile(file);
  }
  if (error) *error = e;
  return movie;
}

}  // namespace movie_test
