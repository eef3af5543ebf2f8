// SerialFrame: how the Serial class puts integers, reals, texts and Binary blocks on a line and
// takes them off again. In the framed mode every value travels behind big-endian 32-bit header
// words (type, the byte-order code for a Binary, the payload length); in the raw mode only the
// payload goes, integers and reals in the machine's (little-endian) order, texts with their NUL.
//
// The receivers read through a byte source that answers whole reads or failure, and stop at the
// first wrong word: the rest of a frame stays on the line (there is no resynchronisation). A
// length from the line above kMaxPayload fails the receive once the header is read, before
// anything is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serial_frame {

inline constexpr std::uint32_t kTypeInteger = 1;
inline constexpr std::uint32_t kTypeReal = 2;
inline constexpr std::uint32_t kTypeString = 3;
inline constexpr std::uint32_t kTypeBinary = 4;

// The longest text or block a receive accepts: 16 MiB.
inline constexpr std::uint32_t kMaxPayload = 16u << 20;

// Where received bytes come from: Read fills all count bytes or answers false.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Read(void* buffer, std::uint32_t count) = 0;
};

// Where sent bytes go, one call per header word and one for the payload: Write answers true only
// when every byte went.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* buffer, std::uint32_t count) = 0;
};

// The block a Binary receive fills: Allocate replaces the Binary's data with a new block of size
// bytes (null when it cannot, or for 0), Free empties it again.
class BinaryTarget {
 public:
  virtual ~BinaryTarget() = default;
  virtual std::uint8_t* Allocate(std::uint32_t size) = 0;
  virtual void Free() = 0;
  virtual void SetByteOrdering(int order) = 0;
};

// Senders: true when every write went whole (nothing more is written after a short one).
bool SendInteger(ByteSink& sink, bool framed, std::int32_t value);
bool SendString(ByteSink& sink, bool framed, std::string_view text);
bool SendBinary(ByteSink& sink, bool framed, std::string_view bytes, int byte_ordering);

std::optional<std::int32_t> ReceiveInteger(ByteSource& source, bool framed);
std::optional<double> ReceiveReal(ByteSource& source, bool framed);
// The text up to its first NUL (framed: or the end of the payload). May throw std::bad_alloc.
std::optional<std::string> ReceiveString(ByteSource& source, bool framed);
// raw_size: the size to read in the raw mode (without it a 4-byte length comes first). True when
// the block was filled.
bool ReceiveBinary(ByteSource& source, bool framed, std::optional<std::int32_t> raw_size, BinaryTarget& target);

}  // namespace serial_frame
