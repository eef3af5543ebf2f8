/*
 * Gives streams that offer no direct room their defaults, and sends 32-bit values through Write.
 */
#include "engine/foundation/output_stream.h"

ResultCode COutputStream::WriteU32(std::uint32_t value) { return Write(&value, sizeof value); }

std::uint8_t* COutputStream::DirectSpace(std::uint32_t* available) {
  *available = 0;
  return nullptr;
}

void COutputStream::CommitDirect(std::uint32_t) {}
