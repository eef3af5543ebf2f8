/*
 * Answers the members of the script object System from platform queries and passes downloads on to
 * installed hooks. CallMember first answers constant ids through ConstantOf and then switches on
 * the Member ids, writing answers to the interpreter's result cell. The same constants are offered
 * as a compile-time table of static functions, which RegisterSystemClass gives to the class
 * factory. The hooks are shared by the whole process, while the download fields belong to each
 * CISystem and are cleared in Destroy after the clean-up hook has run.
 */
#include "system/system_class.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/app_container.h"
#include "graphics/surface/gdi_helpers.h"
#include "platform/base/clock.h"
#include "platform/gdi/device_context.h"
#include "platform/system/private_folders.h"
#include "platform/system/sysinfo.h"
#include "platform/window/device_context.h"
#include "system/browse_url.h"

namespace {

// The ids run without a gap from 1 to 35, below the constants. The eight from kGetCurrentMonth to
// kGetCurrentMilliseconds must stay in this order, because CallMember uses their distance from
// kGetCurrentMonth as an array index.
enum Member : std::int32_t {
  kGetByteOrdering = 1,
  kGetOS,
  kGetOSRelease,
  kGetOSSubRelease,
  kGetScreenWidth,
  kGetScreenHeight,
  kGetScreenDepth,
  kGetComputerName,
  kGetComputerIP,
  kShutDown,
  kPowerOff,
  kRestart,
  kLogout,
  kGetDLLDirectory,
  kGetUserName,
  kGetOSDirectory,
  kGetElapsedTime,
  kGetCurrentMonth,
  kGetCurrentDay,
  kGetCurrentYear,
  kGetCurrentHour,
  kGetCurrentMinute,
  kGetCurrentSecond,
  kGetDayOfWeek,
  kGetCurrentMilliseconds,
  kBrowseURL,
  kInstallDLLFromBank,
  kGetTempDirectory,
  kGetSysColor,
  kIsGradientCaptionEnabled,
  kParseEnvironmentString,
  kGetEnvironmentVariable,
  kDownloadFile,
  kOnDownload,
  kStopFileDownload,
};

// This is the id just before the first constant: the constants have ids 37 to 82, which makes 46.
constexpr std::int32_t kFirstStaticId = 36;
constexpr std::int32_t kLastStaticId = 82;
constexpr std::int32_t kLittleEndian = 2;
// The tag fills the upper 16 bits and the colour's index the lower 16, so GetSysColor can refuse a
// number that is not a colour constant.
constexpr std::uint32_t kColourTag = 0xBABC0000u;
constexpr std::uint32_t kDownloadStatusTag = 0xBCBC0000u;
constexpr std::int32_t kColourCount = 28;
constexpr std::uint32_t kFolderBuffer = 260;

// Windows colour index by SYSCOLOR constant index.
constexpr std::int32_t kWindowsColour[kColourCount] = {21, 15, 20, 22, 16, 10, 2,  12, 1, 18, 9, 27, 28, 17,
                                                        13, 14, 26, 11, 3,  19, 24, 23, 4, 7,  0, 5,  6,  8};

// The value of a static member id (37-82).
std::int32_t ConstantOf(std::int32_t id) {
  if (id >= 37 && id <= 39) return id - 36;                                     // byte orders 1-3
  if (id >= 40 && id <= 49) return id - 40;                                     // OS_ constants 0-9
  // The top bit of the tag is set, so the script integer is negative: id 51 gives 0xBABC0001,
  // which is -1162084351.
  if (id >= 50 && id <= 77) return static_cast<std::int32_t>(kColourTag + static_cast<std::uint32_t>(id - 50));
  // Value 10 needs an id of its own, since the run for values 0 to 9 ends at 49 and the colours
  // follow it directly.
  if (id == 78) return 10;                                                      // OS_WINDOWS_XP
  // Every id not caught above ends here, so callers must keep to 37-82, as CallMember's range
  // check and the static table do. Id 80 gives 0xBCBC0001.
  return static_cast<std::int32_t>(kDownloadStatusTag + static_cast<std::uint32_t>(id - 79));  // 79-82
}

// A static member function receives the interpreter but no id, so the id is built into a separate
// instantiation for each constant.
template <std::int32_t Id>
void Constant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(ConstantOf(Id));
}

template <std::int32_t... Ids>
struct StaticTable {
  static constexpr StaticMemberFunction kEntries[] = {&Constant<Ids>...};
};

// Used just for its return type, in the decltype below: the sequence 0 to 45 becomes the ids 37 to
// 82, and table entry i answers id 37 + i.
template <std::int32_t... I>
constexpr auto MakeStatics(std::integer_sequence<std::int32_t, I...>) {
  return StaticTable<(kFirstStaticId + 1 + I)...>{};
}

using Statics = decltype(MakeStatics(std::make_integer_sequence<std::int32_t, kLastStaticId - kFirstStaticId>{}));

CIBaseClassImpl* MakeSystem(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CISystem(interpreter, descriptor);
}

// A null window asks for the context of the whole screen. It is released after each query, and 0
// is the answer when there is none.
std::int32_t ScreenCaps(int index) {
  win::HDC dc = win::GetDC(nullptr);
  if (dc == nullptr) return 0;
  const std::int32_t value = win::GetDeviceCaps(dc, index);
  win::ReleaseDC(nullptr, dc);
  return value;
}

std::int32_t ScreenDepth() {
  win::HDC dc = win::GetDC(nullptr);
  if (dc == nullptr) return 0;
  // Depth is planes times bits per pixel, so one plane of 32 bits gives 32.
  const std::int32_t value = win::GetDeviceCaps(dc, win::PLANES) * win::GetDeviceCaps(dc, win::BITSPIXEL);
  win::ReleaseDC(nullptr, dc);
  return value;
}

// GetTempPath takes the size before the buffer, unlike the other two calls. These wrappers give
// all three the signature that AnswerFolder expects.
std::uint32_t TempPath(char* buffer, std::uint32_t size) { return win::GetTempPath(size, buffer); }
std::uint32_t WindowsPath(char* buffer, std::uint32_t size) { return win::GetWindowsDirectory(buffer, size); }
std::uint32_t SystemPath(char* buffer, std::uint32_t size) { return win::GetSystemDirectory(buffer, size); }

}  // namespace

SystemDownloadHooks& GetSystemDownloadHooks() {
  // Created on first use, so a hook can be installed before any System object exists.
  static SystemDownloadHooks hooks;
  return hooks;
}

// Platform 1 is decided by the minor version alone, so minor 10 gives 2. On platform 2 only major
// version 5 is told apart: 5.0 gives 8, 5.1 gives 10, and 4.0 or 6.1 gives 3.
std::int32_t OsConstantFor(std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
  switch (platform) {
    case 1:
      if (minor == 0) return 1;    // OS_WINDOWS_95
      if (minor == 10) return 2;   // OS_WINDOWS_98
      if (minor == 90) return 7;   // OS_WINDOWS_ME
      return 9;                    // OS_WINDOWS_9X
    case 2:
      if (major == 5) return minor == 0 ? 8 : 10;  // OS_WINDOWS_2000, OS_WINDOWS_XP
      return 3;                                    // OS_WINDOWS_NT
    case 3:
      return 0;  // OS_WINDOWS_CE
    default:
      return 6;  // OS_UNKNOWN
  }
}

std::int32_t WindowsColourIndex(std::int32_t constant_index) {
  // The check protects the table look-up, and GetSysColor turns the -1 into a script error. Index
  // 4, for example, gives 16.
  if (constant_index < 0 || constant_index >= kColourCount) return -1;
  return kWindowsColour[constant_index];
}

CISystem::CISystem(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

CISystem* CISystem::Of(CInterpretor& interpreter) {
  // The cast gives null both for a null singleton and for an object of another class.
  return dynamic_cast<CISystem*>(interpreter.GetSingleton(Singleton::System));
}

void CISystem::Destroy() {
  // The hook runs first because it receives this object and may still need the download fields.
  // Clearing m_downloadStatus afterwards drops the pointers without freeing what they point to.
  if (auto destroy = GetSystemDownloadHooks().destroy) destroy(*this, m_run);
  m_downloadStatus.clear();
  m_lastDownloadFile.clear();
  m_downloader = nullptr;
  m_onDownload = nullptr;
  DestroyPlainObject();
}

void CISystem::AnswerFolder(std::uint32_t (*query)(char*, std::uint32_t)) {
  char buffer[kFolderBuffer];
  const std::uint32_t length = query(buffer, kFolderBuffer);
  // These queries return 0 on failure and the needed size when the buffer is too small, so a
  // length of 260 or more means that the buffer holds no usable path. Both cases answer an empty
  // text.
  m_run.ResultCell()->SetString(length > 0 && length < kFolderBuffer ? buffer : "");
}

void CISystem::GetSysColor() {
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* argument = m_run.GetArgument(0);
  std::uint32_t constant = 0;
  if (argument->GetKind() == ValueKind::Integer) {
    constant = static_cast<std::uint32_t>(argument->GetInt());
  } else if (argument->GetKind() == ValueKind::Real) {
    const double real = argument->GetFloat();
    // The negated test also refuses NaN, for which every comparison is false. The bounds take in
    // signed and unsigned 32-bit values, so 3132882945.0 and the integer -1162084351 both mean
    // 0xBABC0001.
    if (!(real >= -2147483648.0 && real < 4294967296.0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    // The step through a 64-bit integer keeps negative reals defined, since converting a negative
    // double straight to an unsigned type is not.
    constant = static_cast<std::uint32_t>(static_cast<std::int64_t>(real));
  } else {
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  }
  const std::int32_t index = static_cast<std::int32_t>(constant & 0xFFFFu);
  if ((constant & 0xFFFF0000u) != kColourTag || WindowsColourIndex(index) < 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const win::COLORREF colour = GetCachedSysColor(WindowsColourIndex(index));
  // A COLORREF holds red in its lowest byte, while the script gets red in the highest of the
  // three: 0x00C08040 becomes 0x4080C0.
  const std::uint32_t rgb = ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
  m_run.ResultCell()->SetInt(static_cast<std::int32_t>(rgb));
}

// Nothing is ever installed into a system folder: the arguments are checked, the answer is 0.
void CISystem::InstallDLLFromBank() {
  m_run.SelectScriptModule();
  if (m_run.GetArgumentCount() != 1) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  const CValue* source = m_run.GetArgument(0);
  if (source->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  CElement* element = m_run.FindBankElement(*source, BANK_TYPE_BINARY, 0);
  if (element == nullptr || element->GetBank() == nullptr || element->GetBank()->GetType() != BANK_TYPE_BINARY)
    m_run.RaiseError(ScriptError::BAD_ARGUMENT);
  m_run.ResultCell()->SetInt(0);
}

void CISystem::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  // Constants are answered before the switch, whose cases end at 35.
  if (member_id > kFirstStaticId && member_id <= kLastStaticId) {
    result->SetInt(ConstantOf(member_id));
    return;
  }
  switch (member_id) {
    case kGetByteOrdering:
      result->SetInt(kLittleEndian);
      return;
    case kGetOS:
    case kGetOSRelease:
    case kGetOSSubRelease: {
      win::OSVERSIONINFO info{};
      // GetVersionEx fails unless the structure's size is set beforehand.
      info.dwOSVersionInfoSize = sizeof info;
      if (!win::GetVersionEx(&info)) {
        // Without a version record GetOS answers 6, the unknown system, and the two release
        // members answer 0.
        result->SetInt(member_id == kGetOS ? 6 : 0);
        return;
      }
      if (member_id == kGetOS)
        result->SetInt(OsConstantFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion));
      else
        result->SetInt(static_cast<std::int32_t>(member_id == kGetOSRelease ? info.dwMajorVersion : info.dwMinorVersion));
      return;
    }
    case kGetScreenWidth:
      result->SetInt(ScreenCaps(win::HORZRES));
      return;
    case kGetScreenHeight:
      result->SetInt(ScreenCaps(win::VERTRES));
      return;
    case kGetScreenDepth:
      result->SetInt(ScreenDepth());
      return;
    case kGetComputerName: {
      // A NetBIOS computer name has at most 15 characters, which leaves one for the terminator.
      char buffer[16];
      win::DWORD size = sizeof buffer;
      result->SetString(win::GetComputerName(buffer, &size) ? buffer : "");
      return;
    }
    case kGetComputerIP: {
      std::string dotted;
      result->SetString(platform::ComputerAddress(dotted) ? dotted.c_str() : "127.0.0.1");
      return;
    }
    case kShutDown:
      win::ExitWindowsEx(win::EWX_SHUTDOWN, 0);
      return;
    case kPowerOff:
      win::ExitWindowsEx(win::EWX_POWEROFF, 0);
      return;
    case kRestart:
      win::ExitWindowsEx(win::EWX_REBOOT, 0);
      return;
    case kLogout:
      win::ExitWindowsEx(win::EWX_LOGOFF, 0);
      return;
    case kGetDLLDirectory:
      AnswerFolder(&SystemPath);
      return;
    case kGetUserName: {
      // A Windows user name has at most 256 characters, plus the terminator.
      char buffer[257];
      win::DWORD size = sizeof buffer;
      result->SetString(win::GetUserName(buffer, &size) ? buffer : "");
      return;
    }
    case kGetOSDirectory:
      AnswerFolder(&WindowsPath);
      return;
    case kGetElapsedTime:
      // The counter is in milliseconds and unsigned, so the script sees a negative number once it
      // passes 2^31, after about 24.9 days.
      result->SetInt(static_cast<std::int32_t>(win::timeGetTime()));
      return;
    case kGetCurrentMonth:
    case kGetCurrentDay:
    case kGetCurrentYear:
    case kGetCurrentHour:
    case kGetCurrentMinute:
    case kGetCurrentSecond:
    case kGetDayOfWeek:
    case kGetCurrentMilliseconds: {
      win::SYSTEMTIME now{};
      win::GetLocalTime(&now);
      const win::WORD fields[] = {now.wMonth, now.wDay,    now.wYear,      now.wHour,
                                  now.wMinute, now.wSecond, now.wDayOfWeek, now.wMilliseconds};
      // The array follows the enum's order: kGetCurrentYear is 20 and kGetCurrentMonth 18, so
      // index 2 picks wYear.
      result->SetInt(fields[member_id - kGetCurrentMonth]);
      return;
    }
    case kBrowseURL:
      // A call without a URL does nothing and raises no error.
      if (m_run.GetArgumentCount() >= 1 && !m_run.IsArgumentMissing(0)) {
        const std::string url = m_run.GetStringArgument(0);
        OpenUrlInBrowser(url);
      }
      return;
    case kInstallDLLFromBank:
      InstallDLLFromBank();
      return;
    case kGetTempDirectory:
      AnswerFolder(&TempPath);
      return;
    case kGetSysColor:
      GetSysColor();
      return;
    case kIsGradientCaptionEnabled: {
      win::BOOL enabled = win::FALSE;
      // A failed query counts as disabled.
      result->SetInt(win::SystemParametersInfo(win::SPI_GETGRADIENTCAPTIONS, 0, &enabled, 0) && enabled ? 1 : 0);
      return;
    }
    case kParseEnvironmentString: {
      if (m_run.GetArgumentCount() < 1 || m_run.GetArgument(0)->GetKind() != ValueKind::String)
        m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::string text = m_run.GetArgument(0)->GetStringOrEmpty();
      // The first call only measures, and its count includes the terminator: an expansion to "abc"
      // needs 4. Reading the result through c_str() keeps that terminator out of the script's
      // text.
      std::string expanded(win::ExpandEnvironmentStrings(text.c_str(), nullptr, 0), '\0');
      win::ExpandEnvironmentStrings(text.c_str(), expanded.data(), static_cast<win::DWORD>(expanded.size()));
      result->SetString(expanded.c_str());
      return;
    }
    case kGetEnvironmentVariable: {
      if (m_run.GetArgumentCount() < 1 || m_run.GetArgument(0)->GetKind() != ValueKind::String ||
          m_run.GetArgument(0)->GetStringOrEmpty()[0] == '\0')
        m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::string name = m_run.GetArgument(0)->GetStringOrEmpty();
      const win::DWORD needed = win::GetEnvironmentVariable(name.c_str(), nullptr, 0);
      // Zero means that the variable is not set, and the answer is then an empty text, whereas an
      // empty name raises an error above.
      if (needed == 0) {
        result->SetString("");
        return;
      }
      std::string value(needed, '\0');
      win::GetEnvironmentVariable(name.c_str(), value.data(), needed);
      result->SetString(value.c_str());
      return;
    }
    case kDownloadFile:
      if (auto download = GetSystemDownloadHooks().downloadFile)
        download(*this, m_run);
      else
        result->SetString("");
      return;
    case kOnDownload:
      // The handler is only stored here; the download side reads it through OnDownloadHandler.
      m_onDownload = m_run.ReadHandlerAssignment();
      return;
    case kStopFileDownload:
      if (auto stop = GetSystemDownloadHooks().stopFileDownload) stop(*this, m_run);
      return;
    default:
      return;
  }
}

void RegisterSystemClass() {
  ScriptClassEntry entry;
  entry.create = &MakeSystem;
  entry.firstStaticId = kFirstStaticId;
  // Entry 0 of the table belongs to id 37, one above firstStaticId, so the table and that id must
  // change together.
  entry.statics = Statics::kEntries;
  entry.staticCount = static_cast<std::int32_t>(std::size(Statics::kEntries));
  RegisterScriptClass(kClassSystem, entry);
}
