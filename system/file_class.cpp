/*
 * Gives a script one open file at a time, with a position and a length that the object tracks by
 * itself. Construct, Open and Create take the name through TakeArguments, set m_file and start the
 * position at 0; reading and writing need that open handle and move the position on. Reads go
 * through FileSource to the scanner functions and writes through WriteText, and both seek first,
 * so neither depends on where the system's own file pointer stands. A failed Open, Create or write
 * hands its error code to the run's Disk.
 */
#include "system/file_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/foundation/memory.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/file_members.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "system/disk_class.h"
#include "system/file_scanner.h"
#include "engine/foundation/script_errors.h"

namespace {

// One numbering serves the open modes and the options of Read, so a value given in the wrong place
// matches no case there and raises BAD_ARGUMENT.
constexpr std::int32_t kReadWrite = static_cast<std::int32_t>(0xABCD0000u);
constexpr std::int32_t kReadOnly = static_cast<std::int32_t>(0xABCD0001u);
constexpr std::int32_t kWriteOnly = static_cast<std::int32_t>(0xABCD0002u);
constexpr std::int32_t kSkipSpaces = static_cast<std::int32_t>(0xABCD0003u);
constexpr std::int32_t kHandleQuotes = static_cast<std::int32_t>(0xABCD0004u);
constexpr std::int32_t kReturnQuotes = static_cast<std::int32_t>(0xABCD0005u);

constexpr std::size_t kLongestName = 258;
constexpr std::size_t kWorkBufferSize = 258;

CIBaseClassImpl* MakeFile(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIFile(interpreter, descriptor);
}

template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

const StaticMemberFunction kStatics[] = {
    &IntConstant<kReadOnly>,   &IntConstant<kWriteOnly>,    &IntConstant<kReadWrite>,
    &IntConstant<kSkipSpaces>, &IntConstant<kHandleQuotes>, &IntConstant<kReturnQuotes>,
};

// The open file as the scanner reads it.
class FileSource final : public CByteSource {
 public:
  explicit FileSource(FileHandle file) : m_file(file) {}
  // A failed seek, a failed read and the end of the file all answer 0, so the scanner cannot tell
  // them apart and sees no more data.
  std::uint32_t ReadAt(std::uint32_t position, char* buffer, std::uint32_t n) override {
    if (SeekFileFromStart(m_file, position) == FILE_POSITION_ERROR) return 0;
    const std::int64_t got = ReadFileBytes(m_file, buffer, n);
    return got > 0 ? static_cast<std::uint32_t>(got) : 0;
  }

 private:
  FileHandle m_file;
};

}  // namespace

CIFile::CIFile(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIFile::Destroy() {
  CloseFile();
  FreeMemory(&m_work);
  CIBaseClassImpl::Destroy();
  delete this;
}

// Putting the invalid value back makes IsOpen answer false and keeps the handle from being closed
// twice. Position and length stay, so GetLength still answers the old length after Close.
void CIFile::CloseFile() {
  CloseFileHandle(m_file);
  m_file = win::INVALID_HANDLE_VALUE;
}

// Call it straight after the failure, while the last error is still the right one. A run without a
// Disk loses the code.
void CIFile::RecordFailure() {
  if (CIDisk* disk = CIDisk::Of(m_run)) disk->RecordLastError();
}

// The old file is closed and the name cleared before the arguments are checked, so a call without
// a name leaves the object closed and nameless. The mode changes only when there are exactly two
// arguments: after an Open with kReadOnly, an Open with just a name is read-only too.
void CIFile::TakeArguments() {
  if (IsOpen()) CloseFile();
  m_name.clear();
  const char* name = m_run.IsArgumentMissing(0) ? "" : m_run.GetStringArgument(0);
  if (name[0] == '\0') m_run.RaiseError(ScriptError::NO_FILE_NAME);
  m_name.assign(name, std::min(std::strlen(name), kLongestName));
  if (m_run.GetArgumentCount() == 2) {
    switch (m_run.GetIntArgument(1)) {
      case kReadWrite: m_mode = FILE_OPEN_READ_WRITE; break;
      case kReadOnly: m_mode = FILE_OPEN_READ; break;
      case kWriteOnly: m_mode = FILE_OPEN_WRITE; break;
      default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
  }
}

// The probe only finds out whether the file exists and can be opened at all, first for both uses,
// then for reading. The real open uses m_mode, so a write-protected file passes the probe yet
// raises a system error under the default mode. Without arguments no file is opened, and the
// script calls Open or Create later.
void CIFile::Construct() {
  if (m_run.GetArgumentCount() > 0) {
    TakeArguments();
    FileHandle probe = OpenFileHandle(m_name.c_str(), FILE_OPEN_READ_WRITE);
    if (probe == win::INVALID_HANDLE_VALUE) probe = OpenFileHandle(m_name.c_str(), FILE_OPEN_READ);
    if (probe == win::INVALID_HANDLE_VALUE) {
      // Only a file that does not exist is made; one that exists but cannot be opened is left
      // as it is and its error raised.
      if (win::GetLastError() != win::ERROR_FILE_NOT_FOUND) m_run.RaiseSystemError();
      m_file = CreateFileHandle(m_name.c_str());
      m_length = 0;
    } else {
      CloseFileHandle(probe);
      m_file = OpenFileHandle(m_name.c_str(), m_mode);
      if (m_file != win::INVALID_HANDLE_VALUE) m_length = static_cast<std::int32_t>(GetFileLength(m_file));
    }
    if (m_file == win::INVALID_HANDLE_VALUE) m_run.RaiseSystemError();
    m_position = 0;
  }
  Create();
}

void CIFile::RequireOpen() {
  if (!IsOpen()) m_run.RaiseError(ScriptError::NO_FILE_OPEN);
}

void CIFile::EnsureWorkBuffer() {
  if (m_work == nullptr && !AllocMemory(kWorkBufferSize, &m_work)) m_run.RaiseError(ScriptError::NO_MEMORY);
}

void CIFile::ReadLine() {
  RequireOpen();
  EnsureWorkBuffer();
  FileSource source(m_file);
  std::uint32_t position = static_cast<std::uint32_t>(m_position);
  const std::string line = ScanLine(source, position);
  m_position = static_cast<std::int32_t>(position);
  m_run.ResultCell()->SetString(line.c_str());
}

// Strings add up to one set of delimiters and integers to flags, in any order: ";", kSkipSpaces
// and "|" give the delimiters ;| with one flag. With no string the comma is used.
void CIFile::Read() {
  RequireOpen();
  std::string delimiters;
  unsigned flags = 0;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    CValue* argument = m_run.GetArgument(i);
    if (argument->IsDefault()) continue;
    if (argument->GetKind() == ValueKind::String) {
      delimiters += argument->GetStringOrEmpty();
      continue;
    }
    switch (argument->GetInt()) {
      case kSkipSpaces: flags |= SCAN_SKIP_SPACES; break;
      case kHandleQuotes: flags |= SCAN_HANDLE_QUOTES; break;
      case kReturnQuotes: flags |= SCAN_RETURN_QUOTES; break;
      default: m_run.RaiseError(ScriptError::BAD_ARGUMENT);
    }
  }
  if (delimiters.empty()) delimiters = ",";
  EnsureWorkBuffer();
  FileSource source(m_file);
  std::uint32_t position = static_cast<std::uint32_t>(m_position);
  const std::optional<std::string> field = ScanField(source, position, delimiters, flags);
  // m_position is left alone here, and the unset result cell lets the script tell the end from an
  // empty field.
  if (!field) return;  // nothing left: no result
  m_position = static_cast<std::int32_t>(position);
  m_run.ResultCell()->SetString(field->c_str());
}

// Position and length change only after the whole text is written. With length 10, writing 5
// characters at 8 moves both to 13; at 2 the position becomes 7 and the length stays 10.
bool CIFile::WriteText(const char* text, std::uint32_t n) {
  if (n == 0) return true;
  if (SeekFileFromStart(m_file, static_cast<std::uint32_t>(m_position)) == FILE_POSITION_ERROR ||
      WriteFileBlock(m_file, text, n) != RESULT_OK) {
    RecordFailure();
    return false;
  }
  m_position += static_cast<std::int32_t>(n);
  if (m_position > m_length) m_length = m_position;
  return true;
}

// Texts follow each other without separators. The first failure stops the rest, but what was
// already written stays in the file.
bool CIFile::WriteArguments() {
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    const char* text = m_run.GetArgument(i)->GetString();
    if (text == nullptr) continue;
    if (!WriteText(text, static_cast<std::uint32_t>(std::strlen(text)))) return false;
  }
  return true;
}

void CIFile::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  const auto member = static_cast<FileMember>(member_id);
  switch (member) {
    case FileMember::Open:
      TakeArguments();
      m_file = OpenFileHandle(m_name.c_str(), m_mode);
      if (m_file == win::INVALID_HANDLE_VALUE) {
        // TakeArguments has closed the earlier file by now, so a failed Open leaves none open.
        RecordFailure();
        result->SetInt(0);
        return;
      }
      m_position = 0;
      m_length = static_cast<std::int32_t>(GetFileLength(m_file));
      result->SetInt(1);
      return;
    case FileMember::Create:
      TakeArguments();
      m_file = CreateFileHandle(m_name.c_str());
      if (m_file == win::INVALID_HANDLE_VALUE) {
        RecordFailure();
        result->SetInt(0);
        return;
      }
      m_position = 0;
      m_length = 0;
      result->SetInt(1);
      return;
    case FileMember::Close:
      if (IsOpen()) CloseFile();
      m_name.clear();
      return;
    case FileMember::ReadLn:
      ReadLine();
      return;
    case FileMember::WriteLn:
      RequireOpen();
      result->SetInt(WriteArguments() && WriteText("\r\n", 2) ? 1 : 0);
      return;
    case FileMember::SetPosition: {
      RequireOpen();
      if (m_run.IsArgumentMissing(0)) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      const std::int32_t wanted = m_run.GetIntArgument(0);
      if (wanted < 0) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
      // A failed seek answers 0xFFFFFFFF, which the length then bounds.
      const std::uint32_t reached = SeekFileFromStart(m_file, static_cast<std::uint32_t>(wanted));
      // Compared as unsigned, so 0xFFFFFFFF is the largest value and not -1. With length 100, a
      // request for 150 ends at 100.
      m_position = static_cast<std::int32_t>(std::min<std::uint32_t>(reached, static_cast<std::uint32_t>(m_length)));
      return;
    }
    case FileMember::GetPosition:
      RequireOpen();
      result->SetInt(m_position);
      return;
    case FileMember::GetLength:
      result->SetInt(m_length);
      return;
    case FileMember::Read:
      Read();
      return;
    case FileMember::Write:
      RequireOpen();
      result->SetInt(WriteArguments() ? 1 : 0);
      return;
    case FileMember::GetFilePath:
      result->SetString(m_name.c_str());
      return;
    case FileMember::IsOpened:
      result->SetInt(IsOpen() ? 1 : 0);
      return;
    default:
      return;
  }
}

// CallMember has no branch for the constants, so the table given here is how scripts reach them.
void RegisterFileClass() {
  ScriptClassEntry entry;
  entry.create = &MakeFile;
  entry.firstStaticId = kFileFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassFile, entry);
}
