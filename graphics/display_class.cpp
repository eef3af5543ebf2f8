/*
 * Registers the script class and answers its member calls by id. RegisterDisplayClass hands over a
 * factory and the four constant functions; from then on CallMember reads its arguments by position
 * from the interpreter and writes answers to the interpreter's result cell. An interface has two
 * numberings: scripts see tagged constants, while the interpreter and m_interfaces use indexes 0
 * to 3. InterfaceArgument converts inward and kConstantOfIndex outward, so the two tables have to
 * change together. Argument checks end in RaiseError, and the code after them is written as if
 * that call does not return.
 */
#include "graphics/display_class.h"

#include <new>

#include "engine/compiler/class_ids.h"
#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/display_members.h"
#include "platform/window/cursor_position.h"

namespace {

// Answers null when memory runs out, because the nothrow form of new does not throw.
CIBaseClassImpl* MakeDisplay(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIDisplay(interpreter, descriptor);
}

constexpr std::uint32_t kInterfaceTag = 0x89AF0000u;
// The constants SOFTWARE, SOFTWARE_DIRECTDRAW, DIRECT3D and OPENGL by their low bits, as internal indexes.
constexpr std::int32_t kIndexOfConstant[4] = {3, 1, 0, 2};
// The inverse of kIndexOfConstant: constant 2 maps to index 0, and index 0 maps back to 2.
constexpr std::int32_t kConstantOfIndex[4] = {2, 1, 3, 0};

// The value is a template argument because a table of plain function pointers has no place to
// carry it. With the tag it exceeds INT32_MAX, so the stored integer is negative;
// InterfaceArgument casts back to unsigned before it compares.
template <std::uint32_t Value>
void DisplayConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(static_cast<std::int32_t>(Value));
}

// Ids 25 to 28.
const StaticMemberFunction kStatics[] = {
    &DisplayConstant<kInterfaceTag | 0>, &DisplayConstant<kInterfaceTag | 0>,
    &DisplayConstant<kInterfaceTag | 1>, &DisplayConstant<kInterfaceTag | 2>,
    &DisplayConstant<kInterfaceTag | 3>,
};

}  // namespace

void RegisterDisplayClass() {
  ScriptClassEntry entry;
  entry.create = &MakeDisplay;
  // Entry k serves id 24 + 1 + k; id 25 is the first constant.
  entry.firstStaticId = kDisplayFirstStaticId;
  // Skips the first of the five table entries, so registered entry 0 answers the constant with low
  // bits 0 and entry 3 the one with low bits 3.
  entry.statics = kStatics + 1;
  entry.staticCount = 4;
  RegisterScriptClass(kClassDisplay, entry);
}

CIDisplay::CIDisplay(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {
  for (std::int32_t i = 0; i < 4; ++i) m_interfaces[i].SetIndex(1, i);
}

void CIDisplay::Destroy() {
  CIBaseClassImpl::Destroy();
  delete this;
}

// Turns a script argument into an interface index. A missing argument means the interpreter's
// current choice, which is already an index and bypasses the constant table. A given 0x89AF0002
// has low bits 2 and yields index 0.
std::int32_t CIDisplay::InterfaceArgument(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) {
    const std::int32_t current = m_run.GetDisplayInterface();
    if (current < 0 || current > 3) m_run.RaiseError(ScriptError::BAD_DISPLAY_INTERFACE);
    return current;
  }
  const auto value = static_cast<std::uint32_t>(m_run.GetIntArgument(index));
  if (value < kInterfaceTag || value > (kInterfaceTag | 3)) m_run.RaiseError(ScriptError::BAD_DISPLAY_CONSTANT);
  return kIndexOfConstant[value & 3];
}

// A missing argument counts as 0, and that default is range-checked too: with count 0 even an
// omitted argument raises the error. Callers subscript a vector with the result and do not check
// again.
std::int32_t CIDisplay::IndexArgument(std::int32_t index, std::size_t count) {
  const std::int32_t value = m_run.IsArgumentMissing(index) ? 0 : m_run.GetIntArgument(index);
  if (value < 0 || static_cast<std::size_t>(value) >= count) m_run.RaiseError(ScriptError::DISPLAY_INDEX_OUT_OF_RANGE);
  return value;
}

void CIDisplay::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<DisplayMember>(member_id);
  switch (member) {
    case DisplayMember::GetScreenXMouse:
    case DisplayMember::GetScreenYMouse: {
      win::POINT point{0, 0};
      win::GetCursorPos(&point);
      result->SetInt(member == DisplayMember::GetScreenXMouse ? point.x : point.y);
      return;
    }
    case DisplayMember::ShowMouseCursor:
      // ShowCursor moves a display counter by one and returns the new count; the cursor shows
      // while the count is 0 or more. From -3 the loop makes three calls and stops at 0. The guard
      // ends it after 65536 calls if the count never gets there.
      for (int guard = 0; guard < 1 << 16 && win::ShowCursor(1) < 0; ++guard) {
      }
      return;
    case DisplayMember::HideMouseCursor:
      // Repeated shows pile up in the counter, so one call may not do: from 2 the calls return 1,
      // 0 and -1, and only the last hides the cursor.
      for (int guard = 0; guard < 1 << 16 && win::ShowCursor(0) >= 0; ++guard) {
      }
      return;
    case DisplayMember::BeginPolygonChange:
    case DisplayMember::EndPolygonChange:
      return;
    case DisplayMember::SetScreenMousePos: {
      win::POINT point{0, 0};
      win::GetCursorPos(&point);
      // An omitted coordinate keeps the cursor's present one, so a script can move it along one
      // axis.
      const std::int32_t x = m_run.IsArgumentMissing(0) ? point.x : m_run.GetIntArgument(0);
      const std::int32_t y = m_run.IsArgumentMissing(1) ? point.y : m_run.GetIntArgument(1);
      win::SetCursorPos(x, y);
      return;
    }
    case DisplayMember::GetDisplayInterface: {
      const std::int32_t current = m_run.GetDisplayInterface();
      if (current < 0 || current > 3) m_run.RaiseError(ScriptError::BAD_DISPLAY_INTERFACE);
      result->SetInt(static_cast<std::int32_t>(kInterfaceTag | static_cast<std::uint32_t>(kConstantOfIndex[current])));
      return;
    }
    case DisplayMember::SetDisplayInterface: {
      // Converted first, so a bad constant raises before the interpreter's choice changes. An
      // omitted second or third argument is passed on as -1.
      const std::int32_t chosen = InterfaceArgument(0);
      m_run.SetDisplayInterface(chosen, m_run.IsArgumentMissing(1) ? -1 : m_run.GetIntArgument(1),
                                m_run.IsArgumentMissing(2) ? -1 : m_run.GetIntArgument(2));
      return;
    }
    case DisplayMember::IsDisplayInterfaceAvailable:
      // Called only for its check: a bad constant raises an error instead of answering 0.
      InterfaceArgument(0);
      result->SetInt(1);
      return;
    case DisplayMember::GetDisplayInterfaceName:
      result->SetString(m_interfaces[InterfaceArgument(0)].GetName().c_str());
      return;
    case DisplayMember::GetDisplayDeviceCount:
      result->SetInt(static_cast<std::int32_t>(m_interfaces[InterfaceArgument(0)].GetDevices().size()));
      return;
    case DisplayMember::GetDisplayDeviceName:
    case DisplayMember::GetDisplayDriverCount:
    case DisplayMember::GetDisplayDriverName:
    case DisplayMember::IsWindowedModeSupported:
    case DisplayMember::GetScreenModeCount:
    case DisplayMember::GetScreenModeWidth:
    case DisplayMember::GetScreenModeHeight:
    case DisplayMember::GetScreenModeDepth: {
      // Arguments 0 to 3 select interface, device, driver and mode, each checked against the list
      // that the one before it picked. An empty device list therefore raises the range error at
      // argument 1, whichever of these members was called.
      const auto& devices = m_interfaces[InterfaceArgument(0)].GetDevices();
      const DisplayDevice& device = devices[static_cast<std::size_t>(IndexArgument(1, devices.size()))];
      if (member == DisplayMember::GetDisplayDeviceName) {
        result->SetString(device.name.c_str());
        return;
      }
      if (member == DisplayMember::GetDisplayDriverCount) {
        result->SetInt(static_cast<std::int32_t>(device.drivers.size()));
        return;
      }
      const DisplayDriver& driver = device.drivers[static_cast<std::size_t>(IndexArgument(2, device.drivers.size()))];
      if (member == DisplayMember::GetDisplayDriverName) {
        result->SetString(driver.name.c_str());
      } else if (member == DisplayMember::IsWindowedModeSupported) {
        result->SetInt(driver.windowed);
      } else if (member == DisplayMember::GetScreenModeCount) {
        result->SetInt(static_cast<std::int32_t>(driver.modes.size()));
      } else {
        // Only the width, height and depth queries get this far, so only they read argument 3.
        const DisplayMode& mode = driver.modes[static_cast<std::size_t>(IndexArgument(3, driver.modes.size()))];
        result->SetInt(member == DisplayMember::GetScreenModeWidth    ? mode.width
                       : member == DisplayMember::GetScreenModeHeight ? mode.height
                                                                      : mode.bpp);
      }
      return;
    }
    case DisplayMember::GetDisplayDevice:
      result->SetInt(m_run.GetDisplayDevice());
      return;
    case DisplayMember::GetDisplayDriver:
      result->SetInt(m_run.GetDisplayDriver());
      return;
    case DisplayMember::EnableVBSync:
      // An omitted argument switches it off, as 0 does.
      m_run.SetVBSync(m_run.GetIntArgument(0) != 0 && !m_run.IsArgumentMissing(0) ? 1 : 0);
      return;
    default:
      CIBaseClassImpl::CallMember(member_id);
  }
}
