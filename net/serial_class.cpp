/*
 * Drives one serial port for scripts: CallMember turns a member id into an open, a setting or a
 * transfer and leaves any answer in the interpreter's result cell. OpenPort has to succeed before
 * a rate can be used or data moved; on a closed port, well-formed calls answer 0, an empty text or
 * an empty Binary. A transfer wraps the open handle in a short-lived PortStream and hands it to
 * the serial_frame functions, which encode according to m_mode. The mode and the time-out outlive
 * ClosePort and apply to the next port opened.
 */
#include "net/serial_class.h"

#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/serial_members.h"
#include "net/serial_frame.h"
#include "platform/base/kernel_object.h"
#include "platform/system/file_api.h"
#include "platform/system/serial_port.h"
#include "system/binary_class.h"

namespace {

// SetRate raises an error for a rate outside this list, and GetRate reports such a rate as 0.
constexpr win::DWORD kRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

bool IsPlayerRate(win::DWORD rate) {
  for (win::DWORD known : kRates) {
    if (known == rate) return true;
  }
  return false;
}

bool IsNumber(const CValue* value) {
  return value->GetKind() == ValueKind::Integer || value->GetKind() == ValueKind::Real;
}

// Call IsNumber first: every kind other than Integer is read as a real here. A real 2.9 becomes 2.
std::int32_t NumberOf(const CValue* value) {
  return value->GetKind() == ValueKind::Integer ? value->GetInt() : TruncateRealToInt(value->GetFloat());
}

// The open port as the frame codec's byte source and sink: a transfer that moves fewer bytes
// than asked (a time-out) fails.
class PortStream final : public serial_frame::ByteSource, public serial_frame::ByteSink {
 public:
  explicit PortStream(win::HANDLE port) : m_port(port) {}
  bool Read(void* buffer, std::uint32_t count) override {
    win::DWORD got = 0;
    // A read that times out on a serial port still counts as a success for ReadFile, with a short
    // count, so the count has to be compared as well.
    return win::ReadFile(m_port, buffer, count, &got, nullptr) && got == count;
  }
  bool Write(const void* buffer, std::uint32_t count) override {
    win::DWORD put = 0;
    return win::WriteFile(m_port, buffer, count, &put, nullptr) && put == count;
  }

 private:
  // Borrowed from CISerial, which alone closes it; a PortStream must not be used after ClosePort.
  win::HANDLE m_port;
};

class BinaryFill final : public serial_frame::BinaryTarget {
 public:
  explicit BinaryFill(CIBinary& binary) : m_binary(binary) {}
  // The cast keeps the value: a size from the line is at most kMaxPayload, and a size from the
  // script began as a non-negative 32-bit integer.
  std::uint8_t* Allocate(std::uint32_t size) override { return m_binary.AllocateData(static_cast<std::int32_t>(size)); }
  void Free() override { m_binary.FreeData(); }
  void SetByteOrdering(int order) override { m_binary.SetByteOrdering(order); }

 private:
  CIBinary& m_binary;
};

CIBaseClassImpl* MakeSerialObject(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISerial(interpreter, descriptor);
}

// The statics table holds plain functions that take only the interpreter, so each constant gets
// its own instantiation with the value built in.
template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Ids 17, 18 and 19.
const StaticMemberFunction kStatics[] = {
    &IntConstant<CISerial::TRANSFER_MODE_RAW>,
    &IntConstant<CISerial::TRANSFER_MODE_KORVANE>,
    &IntConstant<CISerial::TRANSFER_MODE_UNKNOWN>,
};

}  // namespace

CISerial::CISerial(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter), m_port(win::INVALID_HANDLE_VALUE) {}

// The object deletes itself here, so nothing may touch it after this call. The port is closed
// first, while the members are still alive.
void CISerial::Destroy() {
  if (IsPortOpen()) ClosePort();
  CIBaseClassImpl::Destroy();
  delete this;
}

void CISerial::Construct() { Create(); }

void CISerial::RequireOneArgument() {
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
}

std::int32_t CISerial::NumberArgument() {
  if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* value = m_run.GetArgument(0);
  if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  return NumberOf(value);
}

// Windows multiplies the total time-out by the number of bytes asked for: with 5000, a 4-byte word
// may take up to 20 seconds. With the constants at 0, a multiplier of 0 turns total time-outs off,
// and a read then waits until its bytes arrive.
bool CISerial::ApplyTimeouts() {
  win::COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = static_cast<win::DWORD>(m_multiplier);
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = static_cast<win::DWORD>(m_multiplier);
  timeouts.WriteTotalTimeoutConstant = 0;
  return win::SetCommTimeouts(m_port, &timeouts) != win::FALSE;
}

std::int32_t CISerial::OpenPort() {
  // A second open answers 0 before its argument is looked at and leaves the current port as it is.
  if (IsPortOpen()) return 0;
  if (m_run.IsArgumentMissing(0)) {
    m_name = "COM1";
  } else {
    const CValue* value = m_run.GetArgument(0);
    if (IsNumber(value)) {
      m_name = "COM" + std::to_string(NumberOf(value));
    } else if (value->GetKind() == ValueKind::String) {
      m_name = value->GetStringOrEmpty();
    } else {
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
  }
  // Share mode 0 gives this object the port exclusively, and OPEN_EXISTING is what Windows
  // requires for a device. Without the overlapped flag, transfers block until they finish or time
  // out.
  m_port = win::CreateFile(m_name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0,
                           nullptr);
  if (m_port == win::INVALID_HANDLE_VALUE) return 0;
  if (!ApplyTimeouts()) {
    ClosePort();
    return 0;
  }
  // Set only once the time-outs are in force, so IsPortOpen never reports a port that lacks them.
  m_open = 1;
  return 1;
}

void CISerial::ClosePort() {
  // Tests the handle and not m_open, because OpenPort also comes here with a valid handle while
  // m_open is still 0. Closing twice does no harm, since the handle is reset below.
  if (m_port != win::INVALID_HANDLE_VALUE) win::CloseHandle(m_port);
  m_port = win::INVALID_HANDLE_VALUE;
  m_name.clear();
  m_open = 0;
}

std::int32_t CISerial::SetRate() {
  RequireOneArgument();
  // The argument count is checked even on a closed port, but the rate itself only on an open one.
  if (!IsPortOpen()) return 0;
  const std::int32_t rate = NumberArgument();
  if (rate <= 0 || !IsPlayerRate(static_cast<win::DWORD>(rate))) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  win::DCB dcb;
  // The current settings are read first so that only the speed changes; parity, stop bits and the
  // rest go back as they were.
  if (!win::GetCommState(m_port, &dcb)) return 0;
  dcb.BaudRate = static_cast<win::DWORD>(rate);
  return win::SetCommState(m_port, &dcb) ? 1 : 0;
}

std::int32_t CISerial::GetRate() {
  if (!IsPortOpen()) return 0;
  win::DCB dcb;
  if (!win::GetCommState(m_port, &dcb) || !IsPlayerRate(dcb.BaudRate)) return 0;
  return static_cast<std::int32_t>(dcb.BaudRate);
}

std::int32_t CISerial::Send() {
  RequireOneArgument();
  if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* value = m_run.GetArgument(0);
  const bool binary = value->IsObjectOfClass(kClassBinary);
  // An argument of an unsupported kind raises an error only while the port is open; on a closed
  // port the answer is 0. A missing argument raises an error either way.
  if (!IsNumber(value) && value->GetKind() != ValueKind::String && !binary) {
    if (!IsPortOpen()) return 0;
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  if (!IsPortOpen()) return 0;
  PortStream port(m_port);
  // Reals go out as truncated integers: there is no sender for reals, although ReceiveDouble can
  // take one in.
  if (IsNumber(value)) return serial_frame::SendInteger(port, Framed(), NumberOf(value)) ? 1 : 0;
  if (!binary) return serial_frame::SendString(port, Framed(), value->GetStringOrEmpty()) ? 1 : 0;
  const auto* block = static_cast<const CIBinary*>(value->GetObject());
  // An empty Binary may have no data pointer, so its length is forced to 0; in framed mode its
  // header is still sent.
  const std::string_view bytes(reinterpret_cast<const char*>(block->GetData()),
                               block->GetData() != nullptr ? static_cast<std::size_t>(block->GetSize()) : 0);
  return serial_frame::SendBinary(port, Framed(), bytes, block->GetByteOrdering()) ? 1 : 0;
}

void CISerial::ReceiveBinary() {
  const std::int32_t count = m_run.GetArgumentCount();
  if (count > 2) m_run.RaiseError(ScriptError::WRONG_ARGUMENT_COUNT);
  CIBinary* binary = nullptr;
  std::optional<std::int32_t> size;
  // The Binary and the size may come in either order and either may be left out. A second one of
  // the same kind falls through to the error.
  for (std::int32_t i = 0; i < count; ++i) {
    if (m_run.IsArgumentMissing(i)) continue;
    const CValue* value = m_run.GetArgument(i);
    if (value->IsObjectOfClass(kClassBinary) && binary == nullptr) {
      binary = static_cast<CIBinary*>(value->GetObject());
    } else if (IsNumber(value) && !size) {
      size = NumberOf(value);
    } else {
      m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
  }
  if (binary == nullptr) {
    binary = CIBinary::Make(m_run);
    if (binary == nullptr) m_run.RaiseError(ScriptError::NO_MEMORY);
  }
  CValue holder(binary);
  // Emptied before the port is checked, so a Binary passed in loses its old data even when the
  // port is closed or nothing arrives. The script gets the object back in every case and must look
  // at its contents to see what came.
  binary->FreeData();
  if (IsPortOpen()) {
    PortStream port(m_port);
    BinaryFill fill(*binary);
    serial_frame::ReceiveBinary(port, Framed(), size, fill);
  }
  m_run.ResultCell()->Assign(holder);
}

void CISerial::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (static_cast<SerialMember>(member_id)) {
    case SerialMember::OpenPort:
      result->SetInt(OpenPort());
      return;
    case SerialMember::ClosePort:
      ClosePort();
      return;
    case SerialMember::SetRate:
      result->SetInt(SetRate());
      return;
    case SerialMember::GetRate:
      result->SetInt(GetRate());
      return;
    case SerialMember::Send:
      result->SetInt(Send());
      return;
    case SerialMember::ReceiveLong: {
      std::optional<std::int32_t> value;
      if (IsPortOpen()) {
        PortStream port(m_port);
        value = serial_frame::ReceiveInteger(port, Framed());
      }
      // A failed receive and a received 0 look the same to the script.
      result->SetInt(value.value_or(0));
      return;
    }
    case SerialMember::ReceiveDouble: {
      std::optional<double> value;
      if (IsPortOpen()) {
        PortStream port(m_port);
        value = serial_frame::ReceiveReal(port, Framed());
      }
      if (value) {
        result->SetFloat(*value);
      } else {
        // Failure answers an Integer 0, whereas a received zero is a Real, so the kind of the
        // result tells them apart.
        result->SetInt(0);
      }
      return;
    }
    case SerialMember::ReceiveString: {
      std::optional<std::string> text;
      if (IsPortOpen()) {
        PortStream port(m_port);
        try {
          text = serial_frame::ReceiveString(port, Framed());
        } catch (const std::bad_alloc&) {
          m_run.RaiseError(ScriptError::NO_MEMORY);
        }
      }
      result->SetString(text ? text->c_str() : "");
      return;
    }
    case SerialMember::ReceiveBinary:
      ReceiveBinary();
      return;
    case SerialMember::SetMode: {
      RequireOneArgument();
      // An argument that is counted but missing selects the framed mode. TRANSFER_MODE_UNKNOWN is
      // refused below, so m_mode only holds one of the two real modes.
      std::int32_t mode = TRANSFER_MODE_KORVANE;
      if (!m_run.IsArgumentMissing(0)) {
        const CValue* value = m_run.GetArgument(0);
        if (!IsNumber(value)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
        mode = NumberOf(value);
        if (mode != TRANSFER_MODE_RAW && mode != TRANSFER_MODE_KORVANE) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      }
      m_mode = mode;
      result->SetInt(1);
      return;
    }
    case SerialMember::GetMode:
      result->SetInt(m_mode);
      return;
    case SerialMember::IsOpen:
      result->SetInt(m_open);
      return;
    case SerialMember::GetPortName:
      result->SetString(m_name.c_str());
      return;
    case SerialMember::SetTimeOut: {
      RequireOneArgument();
      const std::int32_t multiplier = NumberArgument();
      // A negative time-out would wrap to some 50 days per byte.
      if (multiplier < 0 || m_port == win::INVALID_HANDLE_VALUE) {
        result->SetInt(0);
        return;
      }
      // Stored before it is applied, so OpenPort uses it for later ports too.
      m_multiplier = multiplier;
      result->SetInt(ApplyTimeouts() ? 1 : 0);
      return;
    }
    case SerialMember::GetTimeOut:
      result->SetInt(m_multiplier);
      return;
    default:
      return;
  }
}

void RegisterSerialClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSerialObject;
  // Ids run on from this one in table order, so reordering kStatics would change which constant an
  // id yields.
  entry.firstStaticId = kSerialFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassSerial, entry);
}
