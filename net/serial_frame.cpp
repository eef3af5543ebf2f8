/*
 * Encodes values onto a byte sink and decodes them from a byte source, with or without header
 * words. Senders write header words one by one and then the payload, stopping at the first write
 * that fails. Receivers check each header word before they trust the next, and check a length
 * before allocating for it. No state is kept between calls, so both ends must agree on the mode
 * and on the order of values.
 */
#include "net/serial_frame.h"

#include <cstring>

namespace serial_frame {
namespace {

constexpr std::uint32_t kIntegerLength = 4;
constexpr std::uint32_t kRealLength = 8;

// Shifts fix the order whatever the machine's own: 0x00000102 goes out as 00 00 01 02.
bool WriteWord(ByteSink& sink, std::uint32_t word) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                 static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  return sink.Write(bytes, 4);
}

std::optional<std::uint32_t> ReadWord(ByteSource& source) {
  std::uint8_t bytes[4];
  if (!source.Read(bytes, 4)) return std::nullopt;
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// The bytes 10 00 00 00 give 16 here; ReadWord would make 0x10000000 of them.
std::optional<std::uint32_t> ReadLittleWord(ByteSource& source) {
  std::uint8_t bytes[4];
  if (!source.Read(bytes, 4)) return std::nullopt;
  return (static_cast<std::uint32_t>(bytes[3]) << 24) | (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
}

// The type word and, when it is the one wanted, the length word.
std::optional<std::uint32_t> ReadHeader(ByteSource& source, std::uint32_t type) {
  const std::optional<std::uint32_t> got = ReadWord(source);
  if (!got || *got != type) return std::nullopt;
  return ReadWord(source);
}

bool Payload(ByteSink& sink, const void* bytes, std::size_t count) {
  return sink.Write(bytes, static_cast<std::uint32_t>(count));
}

}  // namespace

// For -2, framed mode sends the words 1 and 4 and then FF FF FF FE; raw mode sends only FE FF FF
// FF.
bool SendInteger(ByteSink& sink, bool framed, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  if (framed) {
    return WriteWord(sink, kTypeInteger) && WriteWord(sink, kIntegerLength) && WriteWord(sink, u);
  }
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                 static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  return Payload(sink, bytes, 4);
}

bool SendString(ByteSink& sink, bool framed, std::string_view text) {
  // The NUL is part of the payload and of the length: "Hi" is framed as the words 3 and 3, then 48
  // 69 00.
  const std::string with_nul = std::string(text) + '\0';
  if (framed && !(WriteWord(sink, kTypeString) && WriteWord(sink, static_cast<std::uint32_t>(with_nul.size())))) {
    return false;
  }
  return Payload(sink, with_nul.data(), with_nul.size());
}

bool SendBinary(ByteSink& sink, bool framed, std::string_view bytes, int byte_ordering) {
  // The byte-order word sits between type and length, which is why ReceiveBinary cannot use
  // ReadHeader. Five bytes with order 1 go out behind the words 4, 1 and 5. Raw mode sends neither
  // order nor length.
  if (framed && !(WriteWord(sink, kTypeBinary) && WriteWord(sink, static_cast<std::uint32_t>(byte_ordering)) &&
                  WriteWord(sink, static_cast<std::uint32_t>(bytes.size())))) {
    return false;
  }
  return Payload(sink, bytes.data(), bytes.size());
}

std::optional<std::int32_t> ReceiveInteger(ByteSource& source, bool framed) {
  if (!framed) {
    const std::optional<std::uint32_t> value = ReadLittleWord(source);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  const std::optional<std::uint32_t> length = ReadHeader(source, kTypeInteger);
  if (!length || *length != kIntegerLength) return std::nullopt;
  const std::optional<std::uint32_t> value = ReadWord(source);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<double> ReceiveReal(ByteSource& source, bool framed) {
  std::uint8_t bytes[8];
  if (framed) {
    const std::optional<std::uint32_t> length = ReadHeader(source, kTypeReal);
    if (!length || *length != kRealLength || !source.Read(bytes, 8)) return std::nullopt;
    // For example, 3F F0 followed by six zero bytes is turned round to end in F0 3F, which is 1.0
    // on a little-endian machine.
    for (int i = 0; i < 4; ++i) std::swap(bytes[i], bytes[7 - i]);  // big-endian to the machine's order
  } else if (!source.Read(bytes, 8)) {
    return std::nullopt;
  }
  double value = 0;
  std::memcpy(&value, bytes, 8);
  return value;
}

std::optional<std::string> ReceiveString(ByteSource& source, bool framed) {
  std::string text;
  if (!framed) {
    // Read byte by byte because the length is unknown and a longer read would swallow the start of
    // the next value. The NUL is tested before the limit, so a text of exactly kMaxPayload
    // characters still passes.
    for (;;) {
      char c = 0;
      if (!source.Read(&c, 1)) return std::nullopt;
      if (c == '\0') return text;
      if (text.size() >= kMaxPayload) return std::nullopt;  // no end within the longest text
      text.push_back(c);
    }
  }
  const std::optional<std::uint32_t> length = ReadHeader(source, kTypeString);
  if (!length || *length > kMaxPayload) return std::nullopt;
  text.assign(*length, '\0');
  if (*length > 0 && !source.Read(text.data(), *length)) return std::nullopt;
  // Cuts at the first NUL: a 3-byte payload "Hi" plus NUL becomes 2 characters. A payload without
  // a NUL stays whole, since c_str supplies the terminator.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool ReceiveBinary(ByteSource& source, bool framed, std::optional<std::int32_t> raw_size, BinaryTarget& target) {
  std::uint32_t size = 0;
  if (framed) {
    const std::optional<std::uint32_t> type = ReadWord(source);
    if (!type || *type != kTypeBinary) return false;
    const std::optional<std::uint32_t> order = ReadWord(source);
    if (!order) return false;
    const std::optional<std::uint32_t> length = ReadWord(source);
    // All three header words have been taken off the line before the order and the length are
    // judged.
    if (!length || *order < 1 || *order > 3 || *length > kMaxPayload) return false;
    target.SetByteOrdering(static_cast<int>(*order));
    size = *length;
  } else if (raw_size) {
    // kMaxPayload limits only lengths read from the line; a size given by the caller just has to
    // be non-negative.
    if (*raw_size < 0) return false;
    size = static_cast<std::uint32_t>(*raw_size);
  } else {
    const std::optional<std::uint32_t> length = ReadLittleWord(source);
    if (!length || *length > kMaxPayload) return false;
    size = *length;
  }
  // Allocate answers null for 0, which would look like a failure below, so an empty block is
  // handled here as a success.
  if (size == 0) {
    target.Free();
    return true;
  }
  std::uint8_t* block = target.Allocate(size);
  if (block == nullptr) return false;
  if (!source.Read(block, size)) {
    // A raw block that did not fill is let go; a framed one keeps what arrived.
    if (!framed) target.Free();
    return false;
  }
  return true;
}

}  // namespace serial_frame
