/*
 * Loads an application from a container file and makes its modules, banks and elements findable by
 * path. Load chooses the file and the start offset, ReadChunks walks the chunks from there, and
 * ReadHeaderChunk and ReadModuleChunk take in their contents. Modules that read successfully
 * belong to m_modules until Close deletes them; the hash lists only point at objects. Lookups use
 * the same hash as registration, and names without a colon are completed from the current module
 * or a bank. The capture flag can also be read alone, through a separate short walk.
 */
#include "player/container/file_app_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/compiler/class_registry.h"
#include "engine/foundation/case_fold.h"
#include "engine/foundation/memory.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface_factory.h"
#include "player/container/file_app_module.h"
#include "player/container/file_bank.h"
#include "player/container/filter_registry.h"
#include "player/container/start_offset.h"
#include "platform/system/module_file.h"

namespace {

// Ids that ReadChunks tells apart. kChunkEnd stops the walk; kChunkScrambled is stepped over just
// like an id that is not listed.
enum TopChunk : std::uint16_t {
  kChunkBlock = 0x1001,
  kChunkModule = 0x1200,
  kChunkHeader = 0x1300,
  kChunkVersion = 0x1400,
  kChunkScrambled = 0x1700,
  kChunkConfigurationModule = 0x1800,
  kChunkEnd = 0x7F7F,
};

constexpr std::int32_t kModeNeedingBlock = 4;
// Also the limit for full paths of banks and elements: registration and lookup both turn away
// paths of this length or more.
constexpr std::size_t kPathBuffer = 1024;

// The names that containers before the class-name list enable: the built-in classes without
// Bank, then the names of the 3-D classes.
const char* const kThreeDClassNames[] = {"Camera",  "Object", "Light",  "Position", "Texture",
                                         "Zone",    "Speaker", "Blob",  "World",    "Material",
                                         "Vector",  "Matrix", "Quaternion", "Polygon", "Point3D"};

void Append(CRefStringArray& names, const char* text) {
  const std::int32_t count = names.GetCount();
  // When the array cannot grow, the name is left out and the earlier ones stay.
  if (names.SetSize(count + 1) >= 0) names[count].AssignText(text);
}

// From CONTAINER_VERSION_0 + 5 on, the values 1, 2 and 4 stand as they are and others become 1.
// Before that the numbering differs: 1 becomes 2, and everything else becomes 1, so an old 2 also
// gives 1.
std::int32_t ModeFromHeader(std::uint32_t version, std::uint32_t value) {
  if (version >= CONTAINER_VERSION_0 + 5) return value == 1 || value == 2 || value == 4 ? static_cast<std::int32_t>(value) : 1;
  if (value == 1) return 2;
  return 1;
}

// Removes the pointer wherever it occurs in the list and keeps the order of the rest. The item
// itself is not deleted, and an absent item changes nothing.
template <typename T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// Clearing bit 0x20 makes ASCII letters of either case count the same, as the case-blind
// comparison after it needs: "ab" and "AB" both give 65 + 66 = 131, which is list 3 under the mask
// 63. Bytes are added as signed values, so the sum can be negative; the callers' masks still yield
// a valid index.
std::int32_t ContainerNameHash(const char* text) {
  std::int32_t sum = 0;
  for (const char* p = text; *p != '\0'; ++p) sum += static_cast<std::int8_t>(static_cast<std::uint8_t>(*p) & ~0x20u);
  return sum;
}

CFileAppContainer::CFileAppContainer(CInterpretor* interpreter) : m_interpreter(interpreter) {
  AttachGraphicsThread();
  m_graphicsAttached = true;
  SetDefaultClassNames();
}

CFileAppContainer::~CFileAppContainer() {
  // Close runs before the detach, so that modules and the palette are released while the graphics
  // thread is still attached.
  Close();
  if (m_graphicsAttached) DetachGraphicsThread();
}

// Can be called repeatedly: the lists are emptied and the palette pointer is cleared, so nothing
// is released twice. m_moduleLists holds the same pointers as m_modules and is therefore only
// cleared, not deleted from.
void CFileAppContainer::Close() {
  for (CFileAppModule* module : m_modules) delete module;
  m_modules.clear();
  for (auto& list : m_moduleLists) list.clear();
  m_current = nullptr;
  ReleasePalette(m_palette);
  m_palette = nullptr;
  CloseContainerFile(&m_file);
}

void CFileAppContainer::SetDefaultClassNames() {
  CRefStringArray builtins;
  ListBuiltinClassNames(builtins);
  m_classNames.RemoveAll();
  for (std::int32_t i = 0; i < builtins.GetCount(); ++i)
    if (CompareNoCase(builtins[i].CStr(), "Bank") != 0) Append(m_classNames, builtins[i].CStr());
  for (const char* name : kThreeDClassNames) Append(m_classNames, name);
}

// Returns 0 or an error code. Modules read before an error stay in the container until Close or
// the destructor removes them.
std::int32_t CFileAppContainer::Load(const char* applicationName, const char* containerPath,
                                     const InterpreterThreadRecord* record) {
  ReleasePalette(m_palette);
  // The default palette serves until ReadChunks replaces it with that of the first module.
  m_palette = AcquireDefaultPalette();
  if (applicationName != nullptr) m_applicationName = applicationName;
  std::int32_t result = 0;
  if (containerPath != nullptr && containerPath[0] != '\0') {
    // A container file named by the host is read from its start.
    m_path = containerPath;
    result = OpenContainerFile(containerPath, &m_file);
    if (result == 0) result = ReadChunks(0, record != nullptr ? record->setupMode : 0);
  } else {
    char own[kPathBuffer];
    // Without a path the application is sought in the running executable itself, at the stored
    // start offset.
    if (win::GetModuleFileNameA(nullptr, own, sizeof own) == 0) return RESULT_OPEN_FAILED;
    const std::uint32_t offset = GetStoredStartOffset();
    if (offset == START_OFFSET_NONE) return CONTAINER_NO_APPLICATION;
    result = LoadFile(own, offset, record);
  }
  if (result != 0) return result;
  const bool block = m_block1001 != 0;
  // Mode 4 and the 0x1001 chunk must come together: mode 4 without the chunk is refused, and so is
  // mode 1 with it.
  if ((m_mode == kModeNeedingBlock) != block) return CONTAINER_BAD_LAYOUT;
  // The interpreter needs a main module.
  if (m_modules.empty()) return CONTAINER_NO_APPLICATION;
  return 0;
}

std::int32_t CFileAppContainer::LoadFile(const char* path, std::uint32_t startOffset,
                                         const InterpreterThreadRecord* record) {
  m_path = path != nullptr ? path : "";
  const ResultCode opened = OpenContainerFile(path, &m_file);
  if (opened != RESULT_OK) return opened;
  // The trailer is also read when the caller gives a real offset but the stored one is still
  // unresolved. In that case the trailer's value is only stored, and the walk starts at the
  // caller's offset.
  if (GetStoredStartOffset() == START_OFFSET_IN_TRAILER || startOffset == START_OFFSET_IN_TRAILER) {
    std::uint32_t unused = 0;
    std::uint32_t offset = 0;
    // The offset is the second of two u32 values at the very end: in a file of 1000 bytes the
    // reading starts at 992 and the offset lies at 996.
    ResultCode result = m_file.length >= 8 ? m_file.Seek(m_file.length - 8) : RESULT_END_OF_DATA;
    if (result == RESULT_OK) result = m_file.ReadU32(&unused);
    if (result == RESULT_OK) result = m_file.ReadU32(&offset);
    if (result != RESULT_OK) {
      CloseContainerFile(&m_file);
      return result;
    }
    // Stored before the test for START_OFFSET_NONE, so that a later Load without a path can stop
    // at its own test without opening the file.
    if (GetStoredStartOffset() == START_OFFSET_IN_TRAILER) SetStoredStartOffset(offset);
    if (offset == START_OFFSET_NONE) {
      CloseContainerFile(&m_file);
      return CONTAINER_NO_APPLICATION;
    }
    if (startOffset == START_OFFSET_IN_TRAILER) startOffset = offset;
  }
  return ReadChunks(startOffset, record != nullptr ? record->setupMode : 0);
}

// Succeeds only when the walk meets kChunkEnd and at least one chunk was handled. A file that runs
// out before the end chunk gives an error, even though the modules read so far are kept.
std::int32_t CFileAppContainer::ReadChunks(std::uint64_t offset, std::int32_t setupMode) {
  std::int32_t handled = 0;
  std::int32_t failure = 0;
  std::uint32_t walkVersion = 0;
  ResultCode result = m_file.Seek(offset);
  while (result == RESULT_OK) {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint32_t size = 0;
    result = m_file.ReadChunkHeader(&id, &flags, &size);
    if (result != RESULT_OK) break;
    const std::uint64_t body = m_file.Position();
    // The end is fixed before the body is read, because the readers may stop anywhere inside it.
    // With a header at 100 and a size of 20, the body starts at 108 and the next header is read at
    // 128.
    const std::uint64_t end = body + size;
    if (body == FILE_POSITION_ERROR || end > m_file.length) {
      result = RESULT_END_OF_DATA;
      break;
    }
    if (id == kChunkEnd) break;
    if (size != 0) {
      switch (id) {
        case kChunkVersion: {
          std::uint32_t version = 0;
          if (m_file.ReadU32(&version) == RESULT_OK) {
            // m_version keeps the first version ever read, while walkVersion follows the latest
            // one in this walk and is what the modules are given.
            if (!m_versionSet) m_version = version;
            m_versionSet = true;
            walkVersion = version;
          }
          ++handled;
          break;
        }
        case kChunkHeader:
          if (!m_headerRead) {
            m_headerRead = true;
            const std::uint32_t saved = m_version;
            // ReadHeaderChunk decides by m_version which fields exist, so the version of this walk
            // is put there for the call and the saved one restored after it. Only the first header
            // chunk with a body is read.
            m_version = walkVersion;
            ReadHeaderChunk(end);
            m_version = saved;
            ++handled;
          }
          break;
        case kChunkBlock:
          // Only the position is kept. It can never be 0, since a chunk header of 8 bytes comes
          // before it, so 0 can mean that there is no such chunk.
          m_block1001 = body;
          ++handled;
          break;
        case kChunkModule:
          ReadModuleChunk(0, walkVersion, end);
          ++handled;
          break;
        case kChunkConfigurationModule:
          // Outside setup mode 1 this chunk is stepped over and not counted as handled.
          if (setupMode == 1) {
            ReadModuleChunk(1, walkVersion, end);
            ++handled;
          }
          break;
        case kChunkScrambled:
        default:
          break;
      }
    }
    result = m_file.Seek(end);
  }
  if (result != RESULT_OK) failure = result;
  if (failure == 0 && handled == 0) failure = CONTAINER_BAD_LAYOUT;
  m_current = m_modules.empty() ? nullptr : m_modules.front();
  if (m_current != nullptr) {
    // The new reference is taken before the old one is released, because both may be the same
    // palette and releasing first could destroy it.
    AddRefPalette(m_current->GetPalette());
    ReleasePalette(m_palette);
    m_palette = m_current->GetPalette();
    m_paletteFlag = m_current->GetPaletteFlag();
  }
  return failure;
}

// The fields grow with the version: the capture flag is read first, the mode needs a version above
// CONTAINER_VERSION_0, the reserved value + 3 and the class names + 6. A version of + 3 thus stops
// after three values. A failed read simply returns and leaves the remaining members as they were;
// ReadChunks moves on to the end of the chunk in either case.
void CFileAppContainer::ReadHeaderChunk(std::uint64_t end) {
  (void)end;
  if (m_file.ReadU32(&m_capture) != RESULT_OK) return;
  if (m_version > CONTAINER_VERSION_0) {
    std::uint32_t mode = 0;
    if (m_file.ReadU32(&mode) != RESULT_OK) return;
    m_mode = ModeFromHeader(m_version, mode);
  }
  if (m_version >= CONTAINER_VERSION_0 + 3 && m_file.ReadU32(&m_reserved) != RESULT_OK) return;
  if (m_version < CONTAINER_VERSION_0 + 6) return;
  char* block = nullptr;
  std::uint32_t length = 0;
  if (ReadPackedBlock(m_file, &block, &length) != RESULT_OK) return;
  if (length >= 4) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block);
    const std::uint32_t count = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    // The list in the file replaces the default names entirely; a block shorter than 4 bytes
    // leaves them in place.
    m_classNames.RemoveAll();
    std::uint32_t at = 4;
    // The count from the file is only an upper limit: the loop also stops at the end of the block,
    // so a count that is too large does no reading past it.
    for (std::uint32_t i = 0; i < count && at < length; ++i) {
      const std::size_t n = strnlen(block + at, length - at);
      Append(m_classNames, std::string(block + at, n).c_str());
      // Steps over the name and its NUL: "Zone" at 4 has n = 4, and the next name starts at 9.
      at += static_cast<std::uint32_t>(n) + 1;
    }
  }
  FreeMemory(&block);
}

// A module that cannot be read is dropped without an error, and the walk goes on. ReadChunks still
// counts the chunk as handled, so it is Load that reports a container left without modules.
void CFileAppContainer::ReadModuleChunk(std::int32_t configuration, std::uint32_t version, std::uint64_t end) {
  char* external = nullptr;
  if (ReadContainerName(m_file, &external) != RESULT_OK) return;
  auto* module = new (std::nothrow) CFileAppModule(this, configuration);
  if (module == nullptr) {
    FreeMemory(&external);
    return;
  }
  const std::int32_t result = module->Read(external, version, end);
  FreeMemory(&external);
  if (result != 0) {
    delete module;
    return;
  }
  m_modules.push_back(module);
  // Entered only after a successful Read, because the list is chosen by the module's name.
  m_moduleLists[ContainerNameHash(module->GetName()) & 63].push_back(module);
}

std::uint32_t CFileAppContainer::PeekCaptureFlag() {
  char own[kPathBuffer];
  if (win::GetModuleFileNameA(nullptr, own, sizeof own) == 0) return 0;
  const std::uint32_t offset = GetStoredStartOffset();
  if (offset == START_OFFSET_NONE) return 0;
  return PeekCaptureFlag(own, offset);
}

// A given path is read from offset 0, as in Load; a null or empty one falls back to the running
// executable.
std::uint32_t CFileAppContainer::PeekCaptureFlag(const char* containerPath) {
  if (containerPath != nullptr && containerPath[0] != '\0') return PeekCaptureFlag(containerPath, 0);
  return PeekCaptureFlag();
}

// Walks the chunks like ReadChunks, but on a file of its own and only as far as the first header
// chunk with a body, whose first u32 is the answer. Failures give 0 and so look the same as a flag
// that is 0.
std::uint32_t CFileAppContainer::PeekCaptureFlag(const char* path, std::uint32_t startOffset) {
  ContainerFile file;
  if (OpenContainerFile(path, &file) != RESULT_OK) return 0;
  std::uint32_t answer = 0;
  if (startOffset == START_OFFSET_IN_TRAILER) {
    std::uint32_t unused = 0;
    startOffset = 0;
    if (file.length < 8 || file.Seek(file.length - 8) != RESULT_OK || file.ReadU32(&unused) != RESULT_OK ||
        file.ReadU32(&startOffset) != RESULT_OK)
      startOffset = 0;
    // 0 stands for a trailer that could not be read, so a trailer that really names offset 0 gives
    // the same answer.
    if (startOffset == 0) {
      CloseContainerFile(&file);
      return 0;
    }
  }
  ResultCode result = file.Seek(startOffset);
  while (result == RESULT_OK) {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint32_t size = 0;
    if (file.ReadU16(&id) != RESULT_OK || file.ReadU16(&flags) != RESULT_OK || file.ReadU32(&size) != RESULT_OK) break;
    const std::uint64_t end = file.Position() + size;
    if (id == kChunkEnd || end > file.length) break;
    if (id == kChunkHeader && size != 0) {
      if (file.ReadU32(&answer) != RESULT_OK) answer = 0;
      break;
    }
    result = file.Seek(end);
  }
  CloseContainerFile(&file);
  return answer;
}

CAppModule* CFileAppContainer::GetModule(std::int32_t index) const {
  if (index < 0 || index >= GetModuleCount()) return nullptr;
  return m_modules[static_cast<std::size_t>(index)];
}

// The pointer is only compared with the loaded modules, so one from elsewhere is never made
// current; it selects the first module, as null does. The returned previous module lets a caller
// switch back.
CAppModule* CFileAppContainer::SetCurrentModule(CAppModule* module) {
  CAppModule* previous = m_current;
  CFileAppModule* chosen = nullptr;
  for (CFileAppModule* candidate : m_modules)
    if (candidate == module) chosen = candidate;
  m_current = chosen != nullptr ? chosen : (m_modules.empty() ? nullptr : m_modules.front());
  return previous;
}

CBank* CFileAppContainer::FindBankByPath(const char* path) const {
  if (path == nullptr) return nullptr;
  std::string wanted;
  if (std::strchr(path, ':') == nullptr) {
    if (m_current == nullptr) return nullptr;
    wanted = std::string(m_current->GetName()) + "://" + path;
  } else {
    wanted = path;
  }
  if (wanted.size() >= kPathBuffer) return nullptr;
  // Different paths can share a list, since the hash ignores the order of letters; the full
  // comparison decides.
  for (CFileBank* bank : m_bankLists[ContainerNameHash(wanted.c_str()) & 63])
    if (CompareNoCase(bank->FullPath().c_str(), wanted.c_str()) == 0) return bank;
  return nullptr;
}

CElement* CFileAppContainer::FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const {
  if (nameOrPath == nullptr) return nullptr;
  std::string wanted;
  if (std::strchr(nameOrPath, ':') != nullptr) {
    wanted = nameOrPath;
  } else {
    const CBank* bank = FindBank(bankType);
    if (bank == nullptr) return nullptr;
    wanted = static_cast<const CFileBank*>(bank)->FullPath() + "/" + nameOrPath;
  }
  if (wanted.size() >= kPathBuffer) return nullptr;
  for (CFileElement* element : m_elementLists[ContainerNameHash(wanted.c_str()) & 511]) {
    if (skipScripts && element->GetFileBank()->GetType() == BANK_TYPE_SCRIPT) continue;
    if (CompareNoCase(element->FullPath().c_str(), wanted.c_str()) == 0) return element;
  }
  return nullptr;
}

// skipScripts refuses the whole bank when it holds scripts; the index is left to the bank to
// check.
CElement* CFileAppContainer::GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const {
  const CBank* bank = FindBank(bankType);
  if (bank == nullptr || (skipScripts && bank->GetType() == BANK_TYPE_SCRIPT)) return nullptr;
  return bank->GetElement(index);
}

void CFileAppContainer::MakeFullPath(char* out, std::int32_t size, const char* name) const {
  if (out == nullptr || size <= 0) return;
  if (name == nullptr) name = "";
  std::string full;
  // A drive letter or a leading separator makes a name absolute; others live beside the container.
  if (std::strchr(name, ':') != nullptr || name[0] == '\\' || name[0] == '/') {
    full = name;
  } else {
    // With the container at "C:\Games\app.exe", the name "data.bin" becomes "C:\Games\data.bin". A
    // container path without a separator leaves the name as it is.
    const std::size_t slash = m_path.find_last_of("\\/");
    full = (slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1)) + name;
  }
  // A path too long for the buffer is cut off, but still ends with a NUL.
  std::snprintf(out, static_cast<std::size_t>(size), "%s", full.c_str());
}

void CFileAppContainer::RegisterBank(CFileBank* bank) {
  const std::string path = bank->FullPath();
  // A path over the limit is not entered, which loses nothing, as FindBankByPath refuses such a
  // path too.
  if (path.size() < kPathBuffer) m_bankLists[ContainerNameHash(path.c_str()) & 63].push_back(bank);
}

// Searches all the lists and so does not depend on the bank's path, unlike UnregisterElement.
void CFileAppContainer::UnregisterBank(CFileBank* bank) {
  for (auto& list : m_bankLists) RemoveFrom(list, bank);
}

void CFileAppContainer::RegisterElement(CFileElement* element) {
  const std::string path = element->FullPath();
  if (path.size() < kPathBuffer) m_elementLists[ContainerNameHash(path.c_str()) & 511].push_back(element);
}

// Finds the list from the present path, so the element must still have the path it was registered
// under, and whatever FullPath reads must still exist.
void CFileAppContainer::UnregisterElement(CFileElement* element) {
  const std::string path = element->FullPath();
  RemoveFrom(m_elementLists[ContainerNameHash(path.c_str()) & 511], element);
}

namespace {

CAppContainer* MakeFileContainer(CInterpretor* interpreter) { return new (std::nothrow) CFileAppContainer(interpreter); }
CImageFilterRegistry* MakeFilterList() { return new (std::nothrow) CInterpreterFilterList(); }

}  // namespace

// Has to run before a container or filter list is requested, since the factories take effect only
// for objects made afterwards. Both return null when memory runs out.
void InstallContainerReader() {
  SetAppContainerFactory(&MakeFileContainer);
  SetFilterListFactory(&MakeFilterList);
}
