// The MPEG audio decoder (MPEG-1, MPEG-2 and MPEG 2.5, Layers I to III): a byte reader whose bytes are
// the decoded PCM of an input reader. It decodes in units of 1,152 output frames before
// down-sampling, seeks by decoded byte offset and answers the control codes of gain, channel matrix,
// equalisers and fast seeking.
#pragma once

#include <cstdint>

#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_bits.h"
#include "media/sound/mpeg_layer3_internal.h"

// Control codes of the decoder, beside the reader's own.
inline constexpr int MPEG_CONTROL_GAIN = 4096;         // pointer: one float, null = 1.0
inline constexpr int MPEG_CONTROL_MATRIX = 4097;       // pointer: nine floats, null = none
inline constexpr int MPEG_CONTROL_EQUALISER = 4098;    // pointer: 32 floats, null = none
inline constexpr int MPEG_CONTROL_EQUALISER_576 = 4099;  // pointer: 576 floats, null = none
inline constexpr int MPEG_CONTROL_SET_FAST_SEEK = 4100;  // value; answers the old flag
inline constexpr int MPEG_CONTROL_FAST_SEEK = 4101;

namespace mpeg {

struct FrameHeader {
  int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG 2.5
  int layer = 0;    // 0 = I, 1 = II, 2 = III
  int crc = 0;      // 1 when a CRC follows the header
  int bitrateIndex = 0;
  int rateIndex = 0;
  int padding = 0;
  int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int modeExtension = 0;
  int emphasis = 0;
};

// What the first frame of a stream says, with the bitrate the unit length is computed from.
struct StreamScan {
  int layer = 0;
  int version = 0;
  int rate = 0;
  int stereo = 0;
  int bitrate = 0;           // bit/s
  std::uint64_t firstFrame = 0;  // byte offset of the first frame's header (after an ID3v2 tag)
};

// The stream check at the first frame: skips an ID3v2 tag, finds the first header and checks it and
// the header one frame after it; for a seekable Layer III stream averages the bitrate of the first 8
// frames. The input is left at the first frame. False when the stream is not MPEG audio.
bool ScanMpegStream(cByteReader* input, StreamScan* scan);

// A 4-byte header: false for no sync, a reserved version or layer, MPEG 2.5 with Layer I or II, rate
// index 3, free format or bitrate index 15.
bool ParseHeaderBytes(const std::uint8_t bytes[4], FrameHeader* header);
// Bytes of the frame the header starts (0 for an unusable header).
int FrameBytes(const FrameHeader& header);

}  // namespace mpeg

class cMpegDecoder : public cByteReader {
 public:
  static constexpr std::uint32_t kInputCapacity = 16384;
  static constexpr int kReservoirCapacity = 4096;

  cMpegDecoder();
  ~cMpegDecoder() override = default;

  // Decodes the first unit of the input. down_sampling 0..2 halves the rate that often; channel
  // request 0 = the stream's channels, 1 = mono (stereo mixed down), 2 = stereo (mono duplicated),
  // -2 = both channels from the mix. Answers 0, or -1 when the input is not MPEG audio.
  int Init(cByteReader* input, int* rate, int* stereo, bool sixteen_bit, int down_sampling, int channel_request);
  void Reset() override;
  std::int64_t Control(int code, void* pointer, std::int64_t value) override;

  // What tests and benchmarks look at.
  std::uint32_t BytesPerUnit() const { return m_bytes_per_unit; }
  std::uint64_t TotalUnits() const { return m_total_units; }
  int LookAheadUnits() const { return m_look_ahead; }
  std::uint64_t FirstFrameOffset() const { return m_first_frame_offset; }
  int OutputChannels() const { return m_output_channels; }
  // The IMDCT, synthesis and output through the portable loops instead of the vector ones (both give
  // the same bits).
  void UseScalarSynthesis(bool scalar) { m_scalar_synthesis = scalar; }

 protected:
  std::int64_t RawRead(void* buffer, std::uint32_t n) override;
  std::int64_t RawPeek(void* buffer, std::uint32_t n) override;
  std::int64_t RawSeek(std::uint64_t position) override;

 private:
  // Frame layer.
  void ResetInput();
  void FillBuffer();
  bool FindSync();
  bool FindHeader(bool first);
  void SkipToFrameEnd();
  void SetUnitLength(int bitrate);
  bool DecodeUnit(std::uint8_t* output);
  bool DecodeNextIntoBuffer();

  // Decoding of one unit into the subband samples (mpeg_layer12.cpp, mpeg_layer3.cpp).
  void DecodeLayer1Frame(int first_block);
  void DecodeLayer2Frame();
  // Layer III: one frame (two granules for MPEG-1, one for the lower rates). With main_data_only the
  // frame's main data only joins the reservoir.
  void DecodeLayer3Frame(int first_block, bool main_data_only);
  void DecodeLayer3Granule(const mpeg::Layer3Frame& frame, int gr_index, int first_block, mpeg::BitReader& bits,
                           std::uint64_t* part_start);
  void Layer3Tail(int first_block);
  void SetUpChannels();

  // Output (mpeg_output.cpp): per-block controls, synthesis, sample packing.
  void Synthesise(std::uint8_t* output);
  void SynthesiseBlock(int channel, const float* subbands, float* pcm);
  void ClearSynthesis();
  void SetEqualiser(const float* values);
  void SetEqualiser576(const float* values);
  void SetMatrix(const float* values);

  // Input.
  cByteReader* m_input = nullptr;
  std::uint8_t m_buffer[kInputCapacity + 16];
  std::uint32_t m_refill_threshold = 2048;
  std::uint32_t m_buffered = 0;
  mpeg::BitReader m_bits;
  bool m_input_ended = false;

  // Headers.
  mpeg::FrameHeader m_header;
  int m_first_layer = 0;
  int m_first_rate_index = 0;
  int m_first_version = 0;
  int m_first_stereo = 0;
  bool m_non_seekable = false;
  std::uint64_t m_first_frame_offset = 0;
  std::uint64_t m_frame_start_bits = 0;  // bit position of the current frame's header in the buffer

  // Unit length and position.
  int m_slot_size = 1;
  std::int64_t m_quotient = 0;
  std::int64_t m_remainder = 0;
  std::int64_t m_unit_rate = 0;
  int m_look_ahead = 0;
  bool m_fast_seek = false;
  alignas(16) std::uint8_t m_output[1152 * 2 * 4];
  std::uint64_t m_unit = 0;  // 1-based number of the unit in m_output
  std::uint32_t m_consumed = 0;
  std::uint64_t m_total_units = 0;
  std::uint32_t m_bytes_per_unit = 0;
  bool m_end = false;
  bool m_first_frame_mode = false;

  // Channels and output settings.
  int m_channel_request = 0;
  int m_down_shift = 0;
  int m_bytes_per_sample = 2;
  int m_stream_channels = 2;
  int m_decoded_channels = 2;
  int m_output_channels = 2;
  bool m_mix_down = false;
  bool m_duplicate = false;
  bool m_matrix_on = false;
  float m_matrix[9] = {1, 0, 1, 0, 1, 1, 0.5f, 0.5f, 1};
  bool m_equaliser_on = false;
  float m_equaliser[32];
  float m_gain = 1.0f;
  bool m_equaliser576_on = false;
  float m_equaliser576[576];
  float m_equaliser192[192];
  bool m_scalar_synthesis = false;

  // Decoding state.
  float m_samples[2][36][32];  // subband samples of the unit: [channel][block][subband]
  float m_ring[2][16][2][32];  // synthesis ring: the two halves of each block's vector
  int m_ring_position[2] = {0, 0};
  std::uint8_t m_reservoir[kReservoirCapacity + 16];
  int m_reservoir_fill = 0;
  float m_overlap[2][32][18];
  mpeg::ChannelScales m_scales[2];
  mpeg::GranuleWork m_work;
};
