#include "system/disk_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/foundation/error_message.h"
#include "engine/foundation/file_handles.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/members/disk_members.h"
#include "platform/base/last_error.h"
#include "platform/system/drives.h"
#include "platform/system/split_path.h"
#include "system/file_finder.h"
#include "system/file_utilities.h"
#include "system/system_errors.h"

namespace {

constexpr std::int32_t kOptionTag = static_cast<std::int32_t>(0xABCD0000u);
constexpr std::int32_t kSubdirs = kOptionTag | 0x0008;
constexpr std::int32_t kNoDirs = kOptionTag | 0x0002;
constexpr std::int32_t kNoFiles = kOptionTag | 0x0001;
constexpr std::int32_t kSort = kOptionTag | 0x0004;
constexpr std::int32_t kShortNames = kOptionTag | 0x0010;
constexpr std::int32_t kFixed = kOptionTag | 0x0020;
constexpr std::int32_t kRemovable = kOptionTag | 0x0040;
constexpr std::int32_t kRemote = kOptionTag | 0x0080;
constexpr std::int32_t kCdRom = kOptionTag | 0x0100;
constexpr std::int32_t kRamDisk = kOptionTag | 0x0200;
constexpr std::int32_t kUnknown = kOptionTag | 0x0400;

constexpr std::int32_t kCopyBlock = 32768;
constexpr std::size_t kLongestListFolder = 258;

CIBaseClassImpl* MakeDisk(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIDisk(interpreter, descriptor);
}

template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

void SeparatorConstant(CInterpretor& interpreter) { interpreter.ResultCell()->SetString("\\"); }

// Entry k answers id kDiskFirstStatic + 1 + k.
const StaticMemberFunction kStatics[] = {
    &IntConstant<kSubdirs>, &IntConstant<kNoDirs>,  &IntConstant<kNoFiles>,   &IntConstant<kSort>,
    &IntConstant<kShortNames>, &IntConstant<kFixed>, &IntConstant<kRemovable>, &IntConstant<kRemote>,
    &IntConstant<kCdRom>,   &IntConstant<kRamDisk>, &IntConstant<kUnknown>,   &SeparatorConstant,
};

struct SplitParts {
  char drive[win::_MAX_DRIVE];
  char dir[win::_MAX_DIR];
  char name[win::_MAX_FNAME];
  char ext[win::_MAX_EXT];
  explicit SplitParts(const char* path) { win::_splitpath(path, drive, dir, name, ext); }
};

}  // namespace

CIDisk::CIDisk(CInterpretor& interpreter, const ClassDescriptor* descriptor)
    : CIBaseClassImpl(interpreter.Services(), descriptor, true), m_run(interpreter) {}

void CIDisk::Destroy() {
  m_listingCount = 0;
  DestroyPlainObject();
}

std::int32_t CIDisk::Create() {
  m_listingCount = 0;
  return CIBaseClassImpl::Create();
}

void CIDisk::RecordLastError() { m_lastError = win::GetLastError(); }

CIDisk* CIDisk::Of(CInterpretor& interpreter) {
  return dynamic_cast<CIDisk*>(interpreter.GetSingleton(Singleton::Disk));
}

const char* CIDisk::RequiredPath(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) m_run.RaiseError(SystemClassError::NO_FILE_NAME);
  return m_run.GetStringArgument(index);
}

void CIDisk::SplitMember(std::int32_t member_id) {
  const SplitParts parts(m_run.GetStringArgument(0));
  const char* answer = member_id == kDiskGetDrive ? parts.drive
                       : member_id == kDiskGetDir ? parts.dir
                       : member_id == kDiskGetName ? parts.name
                                                   : parts.ext;
  m_run.ResultCell()->SetString(answer);
}

void CIDisk::ReplaceMember(std::int32_t member_id) {
  SplitParts parts(m_run.GetStringArgument(0));
  const char* part = m_run.GetStringArgument(1);
  auto put = [&](char* field, std::size_t size) {
    std::strncpy(field, part, size - 1);
    field[size - 1] = '\0';
  };
  switch (member_id) {
    case kDiskSetName: put(parts.name, sizeof parts.name); break;
    case kDiskSetDir: put(parts.dir, sizeof parts.dir); break;
    case kDiskSetDrive: put(parts.drive, sizeof parts.drive); break;
    default: put(parts.ext, sizeof parts.ext); break;
  }
  char path[win::_MAX_PATH];
  win::_makepath(path, parts.drive, parts.dir, parts.name, parts.ext);
  m_run.ResultCell()->SetString(path);
}

void CIDisk::ListFiles() {
  std::uint8_t flags = FINDER_LIST_DIRS | FINDER_LIST_FILES;
  const char* texts[3] = {nullptr, nullptr, nullptr};
  int text_count = 0;
  for (std::int32_t i = 0; i < m_run.GetArgumentCount(); ++i) {
    const CValue* argument = m_run.GetArgument(i);
    if (argument->GetKind() == ValueKind::Integer) {
      switch (argument->GetInt()) {
        case kNoFiles: flags &= static_cast<std::uint8_t>(~FINDER_LIST_FILES); break;
        case kNoDirs: flags &= static_cast<std::uint8_t>(~FINDER_LIST_DIRS); break;
        case kSort: flags |= FINDER_SORTED; break;
        case kSubdirs: flags |= FINDER_RECURSE; break;
        case kShortNames: flags |= FINDER_NAME_ONLY; break;
        default: break;
      }
    } else if (argument->GetKind() == ValueKind::String && text_count < 3) {
      texts[text_count++] = argument->GetStringOrEmpty();
    }
  }
  std::string folder = "*.*";
  if (texts[0] != nullptr) {
    folder.assign(texts[0], std::min(std::strlen(texts[0]), kLongestListFolder));
    if (folder.empty() || folder.back() != '\\') folder += '\\';
  }
  CFileFinder finder;
  finder.AddIncludePatterns(texts[1] != nullptr ? texts[1] : "*.*");
  if (texts[2] != nullptr) finder.AddExcludePatterns(texts[2]);

  CValue* result = m_run.ResultCell();
  result->MakeArray();
  result->SetArrayString(0, "");
  m_listingCount = 0;
  if (!finder.Scan(folder, flags)) return;
  const auto& paths = finder.Results();
  for (std::size_t i = 0; i < paths.size(); ++i) result->SetArrayString(static_cast<std::int32_t>(i), paths[i].c_str());
  result->SetArrayString(static_cast<std::int32_t>(paths.size()), "");
  m_listingCount = static_cast<std::int32_t>(paths.size());
}

void CIDisk::ListDrives() {
  CFileFinder finder;
  const int count = finder.ListDrives();
  CValue* result = m_run.ResultCell();
  result->MakeArray();
  result->SetArrayString(0, "");
  const auto& roots = finder.Results();
  for (std::size_t i = 0; i < roots.size(); ++i) result->SetArrayString(static_cast<std::int32_t>(i), roots[i].c_str());
  result->SetArrayString(static_cast<std::int32_t>(roots.size()), "");
  m_listingCount = count;
}

void CIDisk::CopyOrAppend(bool append) {
  const char* destination = RequiredPath(0);
  const char* source_path = RequiredPath(1);
  CValue* result = m_run.ResultCell();
  FileHandle source = OpenFileHandle(source_path, FILE_OPEN_READ);
  if (source == win::INVALID_HANDLE_VALUE) {
    RecordLastError();
    result->SetInt(0);
    return;
  }
  // The source closes however this ends (the buffer below may raise errors 15 and 44).
  struct Closer {
    FileHandle file;
    ~Closer() { CloseFileHandle(file); }
  } source_closer{source};
  void* block = nullptr;
  const std::int32_t slot = m_run.AllocTempBuffer(kCopyBlock, &block);
  // A block that comes short is still written whole: it never carries uninitialised memory.
  std::memset(block, 0, kCopyBlock);
  const std::uint32_t length = GetFileLength(source);
  FileHandle target = append ? OpenFileHandle(destination, FILE_OPEN_WRITE) : CreateFileHandle(destination);
  if (target == win::INVALID_HANDLE_VALUE) {
    RecordLastError();
    m_run.FreeTempBuffer(slot);
    result->SetInt(0);
    return;
  }
  bool failed = append && SeekFileFromEnd(target, 0) == FILE_POSITION_ERROR;
  for (std::uint32_t done = 0; !failed && length != FILE_POSITION_ERROR && done < length;) {
    const std::uint32_t n = std::min<std::uint32_t>(kCopyBlock, length - done);
    const ResultCode read = ReadFileBlock(source, block, n);
    if (read == RESULT_READ_ERROR || WriteFileBlock(target, block, n) != RESULT_OK) failed = true;
    done += n;
  }
  if (failed) RecordLastError();
  CloseFileHandle(target);
  m_run.FreeTempBuffer(slot);
  result->SetInt(failed ? 0 : 1);
}

void CIDisk::CreateTemporaryFile() {
  const char* extension = "tmp";
  if (!m_run.IsArgumentMissing(0)) {
    if (m_run.GetArgument(0)->GetKind() != ValueKind::String) m_run.RaiseError(SystemClassError::BAD_ARGUMENT);
    extension = m_run.GetStringArgument(0);
  }
  if (extension[0] == '.') ++extension;
  char path[win::MAX_PATH];
  CValue* result = m_run.ResultCell();
  if (MakeTempFileName(nullptr, "kv", path, extension, 1, 0) == 0) {
    RecordLastError();
    result->SetString("");
    return;
  }
  FileHandle check = OpenFileHandle(path, FILE_OPEN_READ_WRITE);
  if (check == win::INVALID_HANDLE_VALUE) {
    RecordLastError();
    result->SetString("");
    return;
  }
  CloseFileHandle(check);
  m_run.RegisterTempFile(path);
  result->SetString(path);
}

void CIDisk::CallMember(std::int32_t member_id) {
  CValue* result = m_run.ResultCell();
  switch (member_id) {
    case kDiskGetCurrentDirectory: {
      char buffer[win::MAX_PATH];
      GetWorkingDirectory(sizeof buffer, buffer);
      result->SetString(buffer);
      return;
    }
    case kDiskGetNFilenames:
      result->SetInt(m_listingCount);
      return;
    case kDiskMakePath: {
      const char* parts[4];
      for (int i = 0; i < 4; ++i) parts[i] = m_run.IsArgumentMissing(i) ? nullptr : m_run.GetStringArgument(i);
      char path[win::_MAX_PATH];
      win::_makepath(path, parts[0], parts[1], parts[2], parts[3]);
      result->SetString(path);
      return;
    }
    case kDiskGetDrive:
    case kDiskGetDir:
    case kDiskGetName:
    case kDiskGetExtension:
      SplitMember(member_id);
      return;
    case kDiskSetCurrentDirectory: {
      const int changed = SetWorkingDirectory(m_run.GetStringArgument(0));
      if (!changed) RecordLastError();
      result->SetInt(changed ? 1 : 0);
      return;
    }
    case kDiskSetName:
    case kDiskSetDir:
    case kDiskSetDrive:
    case kDiskSetExtension:
      ReplaceMember(member_id);
      return;
    case kDiskListFiles:
      ListFiles();
      return;
    case kDiskDelete: {
      const int deleted = DeletePath(RequiredPath(0));
      if (!deleted) RecordLastError();
      result->SetInt(deleted ? 1 : 0);
      return;
    }
    case kDiskRename: {
      const char* new_path = RequiredPath(0);
      result->SetInt(MovePath(new_path, RequiredPath(1)) ? 1 : 0);
      return;
    }
    case kDiskGetFileSize:
      result->SetInt(static_cast<std::int32_t>(GetFileSizeByName(m_run.GetStringArgument(0))));
      return;
    case kDiskMakeDirectory: {
      const int made = CreateDirectoryPath(RequiredPath(0));
      if (!made) RecordLastError();
      result->SetInt(made ? 1 : 0);
      return;
    }
    case kDiskCopyFile:
      CopyOrAppend(false);
      return;
    case kDiskAppendFile:
      CopyOrAppend(true);
      return;
    case kDiskIsDirectory:
      result->SetInt(IsDirectoryPath(m_run.GetStringArgument(0)));
      return;
    case kDiskExist:
      result->SetInt(PathExists(m_run.GetStringArgument(0)));
      return;
    case kDiskListDrives:
      ListDrives();
      return;
    case kDiskGetDriveType: {
      switch (GetPathDriveType(m_run.GetStringArgument(0))) {
        case win::DRIVE_REMOVABLE: result->SetInt(kRemovable); return;
        case win::DRIVE_FIXED: result->SetInt(kFixed); return;
        case win::DRIVE_REMOTE: result->SetInt(kRemote); return;
        case win::DRIVE_CDROM: result->SetInt(kCdRom); return;
        case win::DRIVE_RAMDISK: result->SetInt(kRamDisk); return;
        default: result->SetInt(kUnknown); return;
      }
    }
    case kDiskCreateTemporaryFile:
      CreateTemporaryFile();
      return;
    case kDiskGetDiskFreeSpace: {
      const std::int32_t kilobytes = GetDiskFreeSpaceKB(m_run.GetStringArgument(0));
      result->SetInt(kilobytes == -1 ? 0 : kilobytes);
      return;
    }
    case kDiskGetLastDiskErrorCode:
      result->SetInt(static_cast<std::int32_t>(m_lastError));
      return;
    case kDiskGetLastDiskErrorString: {
      char text[256];
      FormatErrorMessage(text, sizeof text, static_cast<std::int32_t>(m_lastError | 0x80000000u), -1);
      result->SetString(text);
      return;
    }
    case kDiskGetLongPathName:
    case kDiskGetShortPathName: {
      CRefString path;
      if (member_id == kDiskGetLongPathName) {
        GetLongPath(m_run.GetStringArgument(0), path);
      } else {
        GetShortPath(m_run.GetStringArgument(0), path);
      }
      result->SetString(path.CStr());
      return;
    }
    default:
      if (member_id > kDiskFirstStatic && member_id - kDiskFirstStatic - 1 < static_cast<std::int32_t>(std::size(kStatics))) {
        kStatics[member_id - kDiskFirstStatic - 1](m_run);
      }
      return;
  }
}

void RegisterDiskClass() {
  ScriptClassEntry entry;
  entry.create = &MakeDisk;
  entry.firstStaticId = kDiskFirstStatic;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassDisk, entry);
}
