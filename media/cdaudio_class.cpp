/*
 * Lets scripts play audio CDs through the MCI commands of Windows. CallMember takes a member id,
 * answers the status constants from a table and opens the device when a member needs it. Commands
 * go through Send, which keeps the outcome in m_lastError. The time format is a setting of the
 * device, so SetFormat must come before a command that gives or reads a position. A pause is
 * remembered in m_paused and m_pausePosition, and resuming is a new play from that position.
 */
#include "media/cdaudio_class.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/cdaudio_members.h"

namespace {

// Returns null instead of throwing when memory runs out.
CIBaseClassImpl* MakeCDAudio(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CICDAudio(interpreter, descriptor);
}

// Each constant becomes its own function, which lets the table hold plain function pointers that
// need only the interpreter.
template <std::int32_t Value>
void CDAudioConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

// Entry k answers id kCDAudioFirstStaticId + 1 + k.
const StaticMemberFunction kStatics[] = {
    &CDAudioConstant<524>, &CDAudioConstant<529>, &CDAudioConstant<526>,
    &CDAudioConstant<525>, &CDAudioConstant<530>, &CDAudioConstant<528>,
};
// These two checks tie the first and last names to the ends of the table, so a change in length on
// one side alone stops the build. They do not notice entries swapped in between.
static_assert(static_cast<std::int32_t>(CDAudioMember::STATUS_NOT_READY) == kCDAudioFirstStaticId + 1);
static_assert(static_cast<std::int32_t>(CDAudioMember::STATUS_SEEKING) == kCDAudioFirstStaticId + std::ssize(kStatics));

// Marks an argument that was not given. A script passing -2147483648 is therefore treated as
// passing nothing.
constexpr std::int32_t kMissing = static_cast<std::int32_t>(0x80000000u);

}  // namespace

CICDAudio::CICDAudio(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

// Later calls return at once while the device is open. After a failure the next call tries again,
// and m_lastError holds the reason.
bool CICDAudio::Open() {
  if (m_opened != 0) return true;
  m_openParms = {};
  // With MCI_OPEN_TYPE_ID this field carries a numeric device type, not a pointer to a name.
  m_openParms.lpstrDeviceType = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(win::MCI_DEVTYPE_CD_AUDIO));
  m_lastError = win::mciSendCommandA(0, win::MCI_OPEN, win::MCI_OPEN_TYPE | win::MCI_OPEN_TYPE_ID,
                                     reinterpret_cast<win::DWORD_PTR>(&m_openParms));
  if (m_lastError == 0) m_opened = 1;
  return m_opened != 0;
}

// Uses the device id that Open received, so the device must be open. Success also overwrites
// m_lastError, with 0.
bool CICDAudio::Send(win::UINT message, win::DWORD flags, void* params) {
  m_lastError = win::mciSendCommandA(m_openParms.wDeviceID, message, flags, reinterpret_cast<win::DWORD_PTR>(params));
  return m_lastError == 0;
}

bool CICDAudio::SetFormat(win::DWORD format) {
  m_setParms.dwTimeFormat = format;
  return Send(win::MCI_SET, win::MCI_SET_TIME_FORMAT, &m_setParms);
}

// A negative track asks about the disc as a whole or the current position. *value is written only
// on success.
bool CICDAudio::StatusOf(win::DWORD item, std::uint32_t* value, std::int32_t track) {
  m_statusParms.dwItem = item;
  m_statusParms.dwReturn = 0;
  win::DWORD flags = win::MCI_STATUS_ITEM;
  if (track >= 0) {
    flags |= win::MCI_TRACK;
    m_statusParms.dwTrack = static_cast<win::DWORD>(track);
  }
  if (!Send(win::MCI_STATUS, flags, &m_statusParms)) return false;
  *value = static_cast<std::uint32_t>(m_statusParms.dwReturn);
  return true;
}

// The position is read in the format set last. No end is given, so play runs on to the end of the
// disc, and the call does not wait for it.
bool CICDAudio::PlayFrom(win::DWORD from) {
  m_playParms.dwFrom = from;
  return Send(win::MCI_PLAY, win::MCI_FROM, &m_playParms);
}

std::int32_t CICDAudio::IntArgument(bool* missing) {
  const std::int32_t value = m_run.GetIntArgument(0);
  *missing = value == kMissing;
  return value;
}

void CICDAudio::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<CDAudioMember>(member_id);
  // The first id after kCDAudioFirstStaticId maps to entry 0, which answers 524. Ids past the
  // table go on to the members below.
  if (member_id > kCDAudioFirstStaticId && member_id - kCDAudioFirstStaticId - 1 < std::ssize(kStatics)) {
    kStatics[member_id - kCDAudioFirstStaticId - 1](m_run);
    return;
  }
  const bool answers = member == CDAudioMember::GetNumberOfTracks || member == CDAudioMember::GetTrackLength ||
                       member == CDAudioMember::GetPositionInTrack || member == CDAudioMember::GetCDPosition ||
                       member == CDAudioMember::GetCDLength || member == CDAudioMember::GetStatus ||
                       member == CDAudioMember::IsAudioTrack || member == CDAudioMember::IsDiscPresent;
  // Zero is stored beforehand, so every early return or failed command below leaves a defined
  // answer.
  if (answers) result->SetInt(0);
  bool missing = false;
  std::uint32_t value = 0;
  switch (member) {
    case CDAudioMember::GetCurrentTrack:
      // Does not open the device: the answer is 0 until another member has opened it.
      result->SetInt(m_opened != 0 && StatusOf(win::MCI_STATUS_CURRENT_TRACK, &value) ? static_cast<std::int32_t>(value) : 0);
      return;
    case CDAudioMember::GetLastErrorCode:
      // Answered before any Open or Send, which would replace the code being asked for.
      result->SetInt(static_cast<std::int32_t>(m_lastError));
      return;
    case CDAudioMember::GetErrorString: {
      const std::int32_t code = IntArgument(&missing);
      if (missing || code == 0) {
        result->SetString("");
        return;
      }
      void* buffer = nullptr;
      const std::int32_t slot = m_run.AllocTempBuffer(512, &buffer);
      char* text = static_cast<char*>(buffer);
      // Terminated in advance so that a failed lookup yields an empty text.
      text[0] = '\0';
      win::mciGetErrorStringA(m_lastError, text, 512);
      result->SetString(text);
      m_run.FreeTempBuffer(slot);
      return;
    }
    case CDAudioMember::GetTrackLength:
    case CDAudioMember::IsAudioTrack: {
      const std::int32_t track = IntArgument(&missing);
      // The argument is checked first, so a call without a track number does not open the device.
      if (missing || !Open()) return;
      if (member == CDAudioMember::GetTrackLength) {
        if (SetFormat(win::MCI_FORMAT_MILLISECONDS) && StatusOf(win::MCI_STATUS_LENGTH, &value, track))
          result->SetInt(static_cast<std::int32_t>(value));
      } else if (StatusOf(win::MCI_CDA_STATUS_TYPE_TRACK, &value, track)) {
        result->SetInt(value == win::MCI_CDA_TRACK_AUDIO ? 1 : 0);
      }
      return;
    }
    default:
      break;
  }
  // A second Pause would overwrite the saved position, and Resume without a pause has none to use.
  // Both return before the device is opened.
  if (member == CDAudioMember::Pause && m_paused != 0) return;
  if (member == CDAudioMember::Resume && m_paused == 0) return;
  if (!Open()) return;
  switch (member) {
    case CDAudioMember::GetNumberOfTracks:
      if (StatusOf(win::MCI_STATUS_NUMBER_OF_TRACKS, &value)) result->SetInt(static_cast<std::int32_t>(value));
      return;
    case CDAudioMember::PlayTrack: {
      const std::int32_t track = IntArgument(&missing);
      if (missing) return;
      // In TMSF format the low byte is the track and the higher bytes are minute, second and
      // frame. Track 3 is therefore just 3, meaning its very beginning.
      if (SetFormat(win::MCI_FORMAT_TMSF) && PlayFrom(static_cast<win::DWORD>(track) & 0xFF)) m_paused = 0;
      return;
    }
    case CDAudioMember::PlayTrackFromTime: {
      std::int32_t ms = IntArgument(&missing);
      if (missing) ms = 0;
      if (SetFormat(win::MCI_FORMAT_MILLISECONDS) && PlayFrom(static_cast<win::DWORD>(ms))) m_paused = 0;
      return;
    }
    case CDAudioMember::Pause: {
      // The position has to be saved before pausing; if it cannot be read, the disc keeps playing.
      if (!SetFormat(win::MCI_FORMAT_MILLISECONDS) || !StatusOf(win::MCI_STATUS_POSITION, &value)) return;
      m_pausePosition = static_cast<std::int32_t>(value);
      win::MCI_GENERIC_PARMS parms{};
      if (Send(win::MCI_PAUSE, 0, &parms)) m_paused = 1;
      return;
    }
    case CDAudioMember::Resume:
      if (SetFormat(win::MCI_FORMAT_MILLISECONDS) && PlayFrom(static_cast<win::DWORD>(m_pausePosition))) m_paused = 0;
      return;
    case CDAudioMember::Stop: {
      win::MCI_GENERIC_PARMS parms{};
      if (Send(win::MCI_STOP, 0, &parms)) m_paused = 0;
      return;
    }
    case CDAudioMember::PreviousTrack:
    case CDAudioMember::NextTrack: {
      if (!StatusOf(win::MCI_STATUS_CURRENT_TRACK, &value)) return;
      const bool previous = member == CDAudioMember::PreviousTrack;
      // Track 1 has nothing before it, so the request is ignored and play goes on.
      if (previous && value < 2) return;
      if (SetFormat(win::MCI_FORMAT_TMSF) && PlayFrom(previous ? value - 1 : value + 1)) m_paused = 0;
      return;
    }
    case CDAudioMember::OpenDoor:
    case CDAudioMember::CloseDoor:
      // The time format is not applied here, because the flags name only the door. A successful
      // door command also ends a pause.
      m_setParms.dwTimeFormat = 0;
      if (Send(win::MCI_SET, member == CDAudioMember::OpenDoor ? win::MCI_SET_DOOR_OPEN : win::MCI_SET_DOOR_CLOSED,
               &m_setParms))
        m_paused = 0;
      return;
    case CDAudioMember::GetPositionInTrack: {
      std::uint32_t track = 0, start = 0, position = 0;
      // Both positions are in milliseconds from the start of the disc. If the current track starts
      // at 400000 and the disc is at 460000, the answer is 60000.
      if (!StatusOf(win::MCI_STATUS_CURRENT_TRACK, &track) || !SetFormat(win::MCI_FORMAT_MILLISECONDS) ||
          !StatusOf(win::MCI_STATUS_POSITION, &start, static_cast<std::int32_t>(track)) ||
          !StatusOf(win::MCI_STATUS_POSITION, &position))
        return;
      result->SetInt(static_cast<std::int32_t>(position - start));
      return;
    }
    case CDAudioMember::GetCDPosition:
    case CDAudioMember::GetCDLength:
      if (SetFormat(win::MCI_FORMAT_MILLISECONDS) &&
          StatusOf(member == CDAudioMember::GetCDPosition ? win::MCI_STATUS_POSITION : win::MCI_STATUS_LENGTH, &value))
        result->SetInt(static_cast<std::int32_t>(value));
      return;
    case CDAudioMember::GetStatus:
      // A CD device may report a paused disc as stopped, so a stop while m_paused is set is
      // answered as MCI_MODE_PAUSE.
      if (StatusOf(win::MCI_STATUS_MODE, &value))
        result->SetInt(m_paused != 0 && value == win::MCI_MODE_STOP ? static_cast<std::int32_t>(win::MCI_MODE_PAUSE)
                                                                    : static_cast<std::int32_t>(value));
      return;
    case CDAudioMember::IsDiscPresent:
      if (StatusOf(win::MCI_STATUS_MEDIA_PRESENT, &value)) result->SetInt(value != 0 ? 1 : 0);
      return;
    default:
      return;
  }
}

// The device is closed while its id is still at hand. The object deletes itself last, so the
// caller must not use it afterwards.
void CICDAudio::Destroy() {
  if (m_opened != 0) m_lastError = win::mciSendCommandA(m_openParms.wDeviceID, win::MCI_CLOSE, 0, 0);
  m_opened = 0;
  CIBaseClassImpl::Destroy();
  delete this;
}

void RegisterCDAudioClass() {
  ScriptClassEntry entry;
  entry.create = &MakeCDAudio;
  entry.firstStaticId = kCDAudioFirstStaticId;
  // The table has static storage, so the pointer kept in the entry stays valid for the whole run.
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassCDAudio, entry);
}
