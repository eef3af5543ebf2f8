/*
 * These tests check the audio output from opening to closing, reading the finished WAV back byte
 * by byte. Output length follows the millisecond position given to pump and close at 44100 frames
 * a second, and each frame takes 4 bytes, two 16-bit samples.
 */
#include "platform/audio/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platform::audio {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Assembles the bytes lowest first; the top byte is widened to unsigned before shifting so that
  // it cannot reach an int's sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(AudioOutput, AWavOfARunHoldsItsFramesOfSilenceWithTheFinalSizes) {
  const std::string path = TempPath("output_silence.wav");
  std::string error;
  ASSERT_TRUE(OpenAudioOutput("wav:" + path, &error)) << error;
  EXPECT_TRUE(AudioOutputKeepsFrames());
  PumpAudioOutput(700);
  ASSERT_TRUE(CloseAudioOutput(1500, &error)) << error;
  const auto b = ReadAll(path);
  // 1500 ms at 44100 frames a second is 66150 frames after a 44-byte header; the earlier pump to
  // 700 adds nothing, as positions are absolute.
  ASSERT_EQ(b.size(), 44u + 66150u * 4);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes, hence 36 rather than 44.
  EXPECT_EQ(Le32(b, 4), 36u + 66150u * 4);
  EXPECT_EQ(Le32(b, 24), 44100u);
  EXPECT_EQ(Le32(b, 40), 66150u * 4);
  for (std::size_t i = 44; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
  std::remove(path.c_str());
}

TEST(AudioOutput, TheRegisteredSourceFillsTheOutputInOrder) {
  const std::string path = TempPath("output_source.wav");
  std::int16_t next = 0;
  win::audio::SetOutputSource([&](std::int16_t* samples, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      samples[i * 2] = next;
      samples[i * 2 + 1] = static_cast<std::int16_t>(-next);
      ++next;
    }
  });
  std::string error;
  ASSERT_TRUE(OpenAudioOutput("wav:" + path, &error)) << error;
  ASSERT_TRUE(CloseAudioOutput(10, &error));  // 441 frames
  // The source captures next by reference, so it is unregistered before that local goes away.
  win::audio::SetOutputSource(nullptr);
  const auto b = ReadAll(path);
  ASSERT_EQ(b.size(), 44u + 441u * 4);
  // Frame 5 starts at 44 + 20 = 64, with its right sample at 66.
  EXPECT_EQ(b[44 + 4 * 5], 5);  // left of frame 5
  EXPECT_EQ(static_cast<std::int16_t>(b[46 + 4 * 5] | (b[47 + 4 * 5] << 8)), -5);
  std::remove(path.c_str());
}

TEST(AudioOutput, BadOutputNamesAreRefused) {
  std::string error;
  EXPECT_FALSE(OpenAudioOutput("speaker", &error));
  EXPECT_FALSE(OpenAudioOutput("wav:", &error));
  EXPECT_FALSE(OpenAudioOutput("wav:/no/such/folder/x.wav", &error));
  EXPECT_NE(error.find("/no/such/folder/x.wav"), std::string::npos);
  EXPECT_FALSE(AudioOutputKeepsFrames());
  ASSERT_TRUE(OpenAudioOutput("null", &error));
  EXPECT_FALSE(AudioOutputKeepsFrames());  // nothing is kept: the mixer need not queue for it
  PumpAudioOutput(1000);
  EXPECT_EQ(AudioFramesOut(), 44100u);
  EXPECT_TRUE(CloseAudioOutput(1000, &error));
}

}  // namespace
}  // namespace platform::audio
