// CISerial: the script class Serial, one serial port opened as a file ("COM1" and the like) that
// carries integers, reals, texts and Binary blocks, framed (the default) or as raw bytes, with a
// per-byte time-out on every transfer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/values/object_base.h"
#include "platform/base/win_types.h"

class CInterpretor;

class CISerial final : public CIBaseClassImpl {
 public:
  static constexpr std::int32_t TRANSFER_MODE_UNKNOWN = 0;
  static constexpr std::int32_t TRANSFER_MODE_RAW = 1;
  static constexpr std::int32_t TRANSFER_MODE_KORVANE = 2;

  CISerial(CInterpretor& interpreter, const ClassDescriptor* descriptor);

  void CallMember(std::int32_t member_id) override;
  void Destroy() override;
  bool OnObjectDeleted(CIBaseClassImpl*) override { return false; }
  void Construct() override;
  bool IsAlive() override { return GetReferenceCount() > 0; }

 private:
  bool IsPortOpen() const { return m_open != 0; }
  bool Framed() const { return m_mode == TRANSFER_MODE_KORVANE; }
  std::int32_t OpenPort();
  void ClosePort();
  bool ApplyTimeouts();
  std::int32_t SetRate();
  std::int32_t GetRate();
  std::int32_t Send();
  void ReceiveBinary();
  // Raises error 21 unless exactly one argument was given.
  void RequireOneArgument();
  // The number of argument 0 (a real truncated); error 14 for anything else.
  std::int32_t NumberArgument();

  CInterpretor& m_run;
  std::int32_t m_mode = TRANSFER_MODE_KORVANE;
  std::int32_t m_open = 0;
  win::HANDLE m_port;
  std::string m_name;
  std::int32_t m_multiplier = 5000;  // time-out in ms per byte
};

void RegisterSerialClass();
