// The polyphase synthesis filter: a 32-, 16- or 8-point DCT of the subband samples into a ring of 16
// vectors per channel, then the window over the ring. Two forms of the window loop, a portable one
// and an SSE2 one, give the same bits.
#pragma once

namespace mpeg {


// One block of 32 >> shift subband samples into as many PCM samples.
void SynthesiseBlock(const float* subbands, int shift, float ring[16][2][32], int* position, float* pcm,
                     bool scalar);

}  // namespace mpeg
