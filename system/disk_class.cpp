/*
 * Carries out a script's calls on paths, folders, drives and whole files. CallMember picks the
 * work by member id, reads the arguments from the interpreter and puts the answer in its result
 * cell; the longer jobs sit in private methods that do the same. Two values outlive a call: the
 * last error code, and the entry count of the latest listing. Listings are gathered by a
 * CFileFinder made for that one call, then copied into a script array. The constants near the top
 * serve as option arguments and as answers, and scripts reach them through kStatics.
 */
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
#include "engine/foundation/script_errors.h"

namespace {

// Each option is this tag with one bit set in the low half, and the value is negative as an int32.
// ListFiles compares whole values, so options go in as separate arguments: kSort | kSubdirs is
// 0xABCD000C, which matches no case and is ignored.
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
// Leaves room for the backslash that ListFiles may append: 258 characters plus one make 259.
constexpr std::size_t kLongestListFolder = 258;

CIBaseClassImpl* MakeDisk(CInterpretor& interpreter, const ClassDescriptor* descriptor) {
  return new (std::nothrow) CIDisk(interpreter, descriptor);
}

template <std::int32_t Value>
void IntConstant(CInterpretor& interpreter) {
  interpreter.ResultCell()->SetInt(Value);
}

void SeparatorConstant(CInterpretor& interpreter) { interpreter.ResultCell()->SetString("\\"); }

// Entry k answers id kDiskFirstStaticId + 1 + k.
const StaticMemberFunction kStatics[] = {
    &IntConstant<kSubdirs>, &IntConstant<kNoDirs>,  &IntConstant<kNoFiles>,   &IntConstant<kSort>,
    &IntConstant<kShortNames>, &IntConstant<kFixed>, &IntConstant<kRemovable>, &IntConstant<kRemote>,
    &IntConstant<kCdRom>,   &IntConstant<kRamDisk>, &IntConstant<kUnknown>,   &SeparatorConstant,
};

// _splitpath keeps the punctuation with the parts: C:\docs\a.txt gives drive C:, dir \docs\, name
// a and ext .txt. A part that the path lacks becomes an empty string, so all four buffers can be
// read after construction.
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

// Clears the listing count, as Create does, so GetNFilenames answers 0 until the next listing.
// Neither of them touches the last error code.
void CIDisk::Destroy() {
  m_listingCount = 0;
  DestroyPlainObject();
}

std::int32_t CIDisk::Create() {
  m_listingCount = 0;
  return CIBaseClassImpl::Create();
}

// Has to run before any other platform call, because the system's last error belongs to the thread
// and a later call may overwrite it.
void CIDisk::RecordLastError() { m_lastError = win::GetLastError(); }

CIDisk* CIDisk::Of(CInterpretor& interpreter) {
  return dynamic_cast<CIDisk*>(interpreter.GetSingleton(Singleton::Disk));
}

const char* CIDisk::RequiredPath(std::int32_t index) {
  if (m_run.IsArgumentMissing(index)) m_run.RaiseError(ScriptError::NO_FILE_NAME);
  return m_run.GetStringArgument(index);
}

void CIDisk::SplitMember(DiskMember member) {
  const SplitParts parts(m_run.GetStringArgument(0));
  const char* answer = member == DiskMember::GetDrive ? parts.drive
                       : member == DiskMember::GetDir ? parts.dir
                       : member == DiskMember::GetName ? parts.name
                                                   : parts.ext;
  m_run.ResultCell()->SetString(answer);
}

// Splits argument 0, overwrites one part with argument 1 and joins the four again. _makepath
// supplies missing punctuation: C:\docs\a.txt with the extension bak becomes C:\docs\a.bak, and a
// new dir without a closing backslash gets one.
void CIDisk::ReplaceMember(DiskMember member) {
  SplitParts parts(m_run.GetStringArgument(0));
  const char* part = m_run.GetStringArgument(1);
  // strncpy writes no terminator when the text fills its limit, so the last byte is set by hand. A
  // part that is too long is cut to size - 1 characters.
  auto put = [&](char* field, std::size_t size) {
    std::strncpy(field, part, size - 1);
    field[size - 1] = '\0';
  };
  switch (member) {
    case DiskMember::SetName: put(parts.name, sizeof parts.name); break;
    case DiskMember::SetDir: put(parts.dir, sizeof parts.dir); break;
    case DiskMember::SetDrive: put(parts.drive, sizeof parts.drive); break;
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
    // ScanFolder appends its own pattern straight to the folder, so a closing backslash is needed.
    // An empty text becomes a lone backslash, the root of the current drive.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
  }
  CFileFinder finder;
  finder.AddIncludePatterns(texts[1] != nullptr ? texts[1] : "*.*");
  if (texts[2] != nullptr) finder.AddExcludePatterns(texts[2]);

  CValue* result = m_run.ResultCell();
  result->MakeArray();
  // The array ends with an empty string that is not counted: two paths fill elements 0 and 1, and
  // element 2 is empty. Setting element 0 first gives an aborted or empty scan the same ending.
  result->SetArrayString(0, "");
  m_listingCount = 0;
  // Scan answers 0 only when it was aborted; a folder that cannot be searched counts as finished
  // with no results. The count is already 0 by then.
  if (!finder.Scan(folder, flags)) return;
  const auto& paths = finder.Results();
  for (std::size_t i = 0; i < paths.size(); ++i) result->SetArrayString(static_cast<std::int32_t>(i), paths[i].c_str());
  result->SetArrayString(static_cast<std::int32_t>(paths.size()), "");
  m_listingCount = static_cast<std::int32_t>(paths.size());
}

// Answers the drive roots in the same array form as ListFiles and shares its count, so
// GetNFilenames reports whichever listing ran last.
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

// Argument 0 is the destination and argument 1 the source. The source is opened and the buffer
// taken before the target is touched, so a source that cannot be opened leaves an existing
// destination file as it was.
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
  // The source's length, taken once before the target is opened, sets the number of rounds: 70000
  // bytes go as 32768, 32768 and 4464. An empty source needs no round, which by itself is no
  // failure.
  for (std::uint32_t done = 0; !failed && length != FILE_POSITION_ERROR && done < length;) {
    const std::uint32_t n = std::min<std::uint32_t>(kCopyBlock, length - done);
    const ResultCode read = ReadFileBlock(source, block, n);
    if (read == RESULT_READ_ERROR || WriteFileBlock(target, block, n) != RESULT_OK) failed = true;
    done += n;
  }
  // Comes before the target is closed, since closing may replace the thread's last error.
  if (failed) RecordLastError();
  CloseFileHandle(target);
  m_run.FreeTempBuffer(slot);
  result->SetInt(failed ? 0 : 1);
}

// Answers the path of a new temporary file, or an empty string on failure. The extension may come
// with or without its dot: .txt and txt give the same.
void CIDisk::CreateTemporaryFile() {
  const char* extension = "tmp";
  if (!m_run.IsArgumentMissing(0)) {
    if (m_run.GetArgument(0)->GetKind() != ValueKind::String) m_run.RaiseError(ScriptError::BAD_ARGUMENT);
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
  // Opening the file once for reading and writing shows that it can be used; only then is its path
  // registered and answered.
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
  const auto member = static_cast<DiskMember>(member_id);
  switch (member) {
    case DiskMember::GetCurrentDirectory: {
      char buffer[win::MAX_PATH];
      GetWorkingDirectory(sizeof buffer, buffer);
      result->SetString(buffer);
      return;
    }
    case DiskMember::GetNFilenames:
      result->SetInt(m_listingCount);
      return;
    case DiskMember::MakePath: {
      const char* parts[4];
      for (int i = 0; i < 4; ++i) parts[i] = m_run.IsArgumentMissing(i) ? nullptr : m_run.GetStringArgument(i);
      char path[win::_MAX_PATH];
      win::_makepath(path, parts[0], parts[1], parts[2], parts[3]);
      result->SetString(path);
      return;
    }
    case DiskMember::GetDrive:
    case DiskMember::GetDir:
    case DiskMember::GetName:
    case DiskMember::GetExtension:
      SplitMember(member);
      return;
    case DiskMember::SetCurrentDirectory: {
      const int changed = SetWorkingDirectory(m_run.GetStringArgument(0));
      if (!changed) RecordLastError();
      result->SetInt(changed ? 1 : 0);
      return;
    }
    case DiskMember::SetName:
    case DiskMember::SetDir:
    case DiskMember::SetDrive:
    case DiskMember::SetExtension:
      ReplaceMember(member);
      return;
    case DiskMember::ListFiles:
      ListFiles();
      return;
    case DiskMember::Delete: {
      const int deleted = DeletePath(RequiredPath(0));
      if (!deleted) RecordLastError();
      result->SetInt(deleted ? 1 : 0);
      return;
    }
    case DiskMember::Rename: {
      // As in CopyFile, the new path is argument 0 and the existing one argument 1. Taking them in
      // two statements fixes the order of the checks, so a missing new path raises first.
      const char* new_path = RequiredPath(0);
      result->SetInt(MovePath(new_path, RequiredPath(1)) ? 1 : 0);
      return;
    }
    case DiskMember::GetFileSize:
      result->SetInt(static_cast<std::int32_t>(GetFileSizeByName(m_run.GetStringArgument(0))));
      return;
    case DiskMember::MakeDirectory: {
      const int made = CreateDirectoryPath(RequiredPath(0));
      if (!made) RecordLastError();
      result->SetInt(made ? 1 : 0);
      return;
    }
    case DiskMember::CopyFile:
      CopyOrAppend(false);
      return;
    case DiskMember::AppendFile:
      CopyOrAppend(true);
      return;
    case DiskMember::IsDirectory:
      result->SetInt(IsDirectoryPath(m_run.GetStringArgument(0)));
      return;
    case DiskMember::Exist:
      result->SetInt(PathExists(m_run.GetStringArgument(0)));
      return;
    case DiskMember::ListDrives:
      ListDrives();
      return;
    case DiskMember::GetDriveType: {
      switch (GetPathDriveType(m_run.GetStringArgument(0))) {
        case win::DRIVE_REMOVABLE: result->SetInt(kRemovable); return;
        case win::DRIVE_FIXED: result->SetInt(kFixed); return;
        case win::DRIVE_REMOTE: result->SetInt(kRemote); return;
        case win::DRIVE_CDROM: result->SetInt(kCdRom); return;
        case win::DRIVE_RAMDISK: result->SetInt(kRamDisk); return;
        default: result->SetInt(kUnknown); return;
      }
    }
    case DiskMember::CreateTemporaryFile:
      CreateTemporaryFile();
      return;
    case DiskMember::GetDiskFreeSpace: {
      const std::int32_t kilobytes = GetDiskFreeSpaceKB(m_run.GetStringArgument(0));
      result->SetInt(kilobytes == -1 ? 0 : kilobytes);
      return;
    }
    case DiskMember::GetLastDiskErrorCode:
      result->SetInt(static_cast<std::int32_t>(m_lastError));
      return;
    case DiskMember::GetLastDiskErrorString: {
      char text[256];
      // The code goes out with its top bit set, 2 as 0x80000002, while m_lastError keeps the plain
      // value that GetLastDiskErrorCode answers.
      FormatErrorMessage(text, sizeof text, static_cast<std::int32_t>(m_lastError | 0x80000000u), -1);
      result->SetString(text);
      return;
    }
    case DiskMember::GetLongPathName:
    case DiskMember::GetShortPathName: {
      CRefString path;
      if (member == DiskMember::GetLongPathName) {
        GetLongPath(m_run.GetStringArgument(0), path);
      } else {
        GetShortPath(m_run.GetStringArgument(0), path);
      }
      result->SetString(path.CStr());
      return;
    }
    default:
      // The first constant has the id kDiskFirstStaticId + 1, so the twelve entries take + 1 to +
      // 12 and become indexes 0 to 11. An id outside that range leaves the result cell as it was.
      if (member_id > kDiskFirstStaticId && member_id - kDiskFirstStaticId - 1 < static_cast<std::int32_t>(std::size(kStatics))) {
        kStatics[member_id - kDiskFirstStaticId - 1](m_run);
      }
      return;
  }
}

// The count is taken from the table itself, so a constant added to kStatics is registered without
// a second edit; its place in the table decides its id.
void RegisterDiskClass() {
  ScriptClassEntry entry;
  entry.create = &MakeDisk;
  entry.firstStaticId = kDiskFirstStaticId;
  entry.statics = kStatics;
  entry.staticCount = static_cast<std::int32_t>(std::size(kStatics));
  RegisterScriptClass(kClassDisk, entry);
}
