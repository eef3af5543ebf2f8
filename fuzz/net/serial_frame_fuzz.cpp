// The Serial class's receivers over a fuzzed line: the first bytes choose a run of receives
// (framed or raw, which value, a raw block size), the rest is what arrives on the line. No
// receive reads past what arrived, texts hold no NUL, blocks stay within the cap, and a failed
// raw block leaves the Binary empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "net/serial_frame.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class Line final : public serial_frame::ByteSource {
 public:
  Line(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Read(void* buffer, std::uint32_t count) override {
    const std::size_t left = m_size - m_at;
    if (count > left) {
      m_at = m_size;  // what arrived before the time-out is gone
      return false;
    }
    if (count > 0) std::memcpy(buffer, m_data + m_at, count);
    m_at += count;
    return true;
  }
  bool AtEnd() const { return m_at >= m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

class Block final : public serial_frame::BinaryTarget {
 public:
  std::uint8_t* Allocate(std::uint32_t size) override {
    Check(size <= serial_frame::kMaxPayload);
    data.reset(size > 0 ? new std::uint8_t[size] : nullptr);
    this->size = size;
    return data.get();
  }
  void Free() override {
    data.reset();
    size = 0;
  }
  void SetByteOrdering(int order) override {
    Check(order >= 1 && order <= 3);
    ordering = order;
  }
  std::unique_ptr<std::uint8_t[]> data;
  std::uint32_t size = 0;
  int ordering = 2;
  bool framed = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t steps = std::min<std::size_t>((data[0] & 7u) + 1, size - 1);
  Line line(data + 1 + steps, size - 1 - steps);
  for (std::size_t i = 0; i < steps && !line.AtEnd(); ++i) {
    const std::uint8_t op = data[1 + i];
    const bool framed = (op & 1) != 0;
    switch ((op >> 1) & 3) {
      case 0:
        serial_frame::ReceiveInteger(line, framed);
        break;
      case 1:
        serial_frame::ReceiveReal(line, framed);
        break;
      case 2: {
        const std::optional<std::string> text = serial_frame::ReceiveString(line, framed);
        if (text) {
          Check(text->size() <= serial_frame::kMaxPayload);
          Check(text->find('\0') == std::string::npos);
        }
        break;
      }
      default: {
        Block block;
        block.framed = framed;
        // A raw size comes from the script, not from the line: keep it small.
        std::optional<std::int32_t> raw_size;
        if (!framed && (op & 0x80) != 0) raw_size = (op >> 3) & 0x0F;
        const bool filled = serial_frame::ReceiveBinary(line, framed, raw_size, block);
        if (!filled && !framed) Check(block.size == 0 && block.data == nullptr);
        if (filled) Check(block.size <= serial_frame::kMaxPayload);
        break;
      }
    }
  }
  return 0;
}
