/*
 * Opens the banks of a module and serves their elements' data on demand. OpenBank reads the bank
 * record, picks the bank class by type and hands over to LoadBankElements, which reads the offset
 * table and element headers and registers the elements and the bank with the container. Data is
 * read later, through LoadElement or an element's OpenData, from the position noted after its
 * header. Reads share the bank file's position, so each load seeks first. Failures are mostly
 * reported through one process-wide result, to be read right after the failing call.
 */
#include "player/container/file_bank.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory.h"
#include "engine/foundation/memory_input_stream.h"
#include "player/container/file_app_container.h"
#include "player/container/file_app_module.h"
#include "player/container/image_bank.h"

namespace {

std::atomic<std::int32_t> g_bankResult{0};

void CopyCut(char* buffer, std::int32_t size, const std::string& text) {
  if (buffer == nullptr || size <= 0) return;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

// A memory stream that owns a copy of nothing: it reads the element's block, which stays the
// element's while the stream lives.
CInputStream* MemoryStreamOver(const void* block, std::uint32_t size) {
  auto* stream = new (std::nothrow) CMemoryInputStream();
  if (stream == nullptr) return nullptr;
  if (stream->SetMemory(block, size) != RESULT_OK) {
    delete stream;
    return nullptr;
  }
  return stream;
}

}  // namespace

std::int32_t GetBankResult() { return g_bankResult.load(); }
void SetBankResult(std::int32_t result) { g_bankResult.store(result); }

// ---- elements

CFileElement::~CFileElement() {
  FreeMemory(&m_name);
  FreeMemory(&m_folder);
}

std::string CFileElement::FullPath() const {
  std::string path = m_bank != nullptr ? m_bank->FullPath() : std::string("://");
  path += '/';
  if (m_folder != nullptr && m_folder[0] != '\0') {
    path += m_folder;
    path += '/';
  }
  path += GetName();
  return path;
}

void CFileElement::GetPath(char* buffer, std::int32_t size) const { CopyCut(buffer, size, FullPath()); }

CBank* CFileElement::GetBank() const { return m_bank; }

int CFileElement::LoadData(const ContainerFile& file, std::int32_t) { return ReadHeader(file); }

int CFileElement::ReadHeader(const ContainerFile& file) {
  // The header can be read again on the same element, so the earlier strings are freed first.
  FreeMemory(&m_name);
  FreeMemory(&m_folder);
  ResultCode result = ReadContainerName(file, &m_name);
  if (result == RESULT_OK) result = ReadContainerName(file, &m_folder);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  return 1;
}

int CAnimElement::ReadHeader(const ContainerFile& file) {
  if (!CFileElement::ReadHeader(file)) return 0;
  // The two values exist from bank version 2 on; in older banks they stay 0. The bank must already
  // be set, which is why LoadBankElements calls Place before ReadHeader.
  if (m_bank == nullptr || m_bank->GetVersion() < BANK_VERSION_2) return 1;
  const ResultCode result = file.ReadU16(&value1);
  if (result != RESULT_OK || file.ReadU16(&value2) != RESULT_OK) {
    // The result variable holds the first read's code only, so a failure of the second read is
    // reported as RESULT_END_OF_DATA.
    SetBankResult(result != RESULT_OK ? result : RESULT_END_OF_DATA);
    return 0;
  }
  return 1;
}

// Leaves the element ready to be loaded again. The lock count is not looked at here; UnloadElement
// does that.
void CBinaryElement::FreeData() {
  FreeMemory(&m_data);
  m_size = 0;
  m_loaded = false;
}

// Expects the file at dataPosition. The old data is dropped first, so a failed load leaves the
// element empty and not loaded.
int CBinaryElement::LoadData(const ContainerFile& file, std::int32_t) {
  FreeData();
  std::uint32_t size = 0;
  std::uint32_t stored = 0;
  ResultCode result = file.ReadU32(&size);
  if (result == RESULT_OK) result = file.ReadU32(&stored);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  // Empty data counts as loaded while m_data stays null, so readers must allow for a null pointer
  // with length 0.
  if (size == 0) {
    m_loaded = true;
    return 1;
  }
  // Both sizes come from the file and are checked before memory is allocated for them.
  if (!PackedSizeAllowed(size, stored, file.Left())) {
    SetBankResult(stored == 0 ? RESULT_END_OF_DATA : RESULT_DATA_ERROR);
    return 0;
  }
  // The terminator bytes are zeroed here and not counted in m_size: a string of 5 bytes takes 6
  // and reports a length of 5.
  if (!AllocZeroedMemory(static_cast<std::size_t>(size) + Terminator(), &m_data)) {
    SetBankResult(RESULT_NO_MEMORY);
    return 0;
  }
  result = ReadStoredBytes(file, m_data, size, size, stored);
  if (result != RESULT_OK) {
    FreeMemory(&m_data);
    SetBankResult(result);
    return 0;
  }
  m_size = size;
  m_loaded = true;
  return 1;
}

// Loaded data is streamed from memory. Otherwise packed data is loaded whole first, while plain
// data is streamed straight from its range in the file and the element stays unloaded.
CInputStream* CBinaryElement::OpenData(std::int32_t openMode) {
  if (m_loaded) return MemoryStreamOver(m_data != nullptr ? m_data : reinterpret_cast<const std::uint8_t*>(""), m_size);
  if (m_bank == nullptr || !m_bank->File().IsOpen() || dataPosition == 0) return nullptr;
  const ContainerFile& file = m_bank->File();
  std::uint32_t size = 0;
  std::uint32_t stored = 0;
  ResultCode result = file.Seek(dataPosition);
  if (result == RESULT_OK) result = file.ReadU32(&size);
  if (result == RESULT_OK) result = file.ReadU32(&stored);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return nullptr;
  }
  if (stored != 0 || size == 0) {
    // LoadData reads the two sizes itself, so the file must go back to where they start. Empty
    // data takes this way too and ends as an empty memory stream.
    if (result = file.Seek(dataPosition); result != RESULT_OK || !LoadData(file, openMode)) return nullptr;
    return MemoryStreamOver(m_data != nullptr ? m_data : reinterpret_cast<const std::uint8_t*>(""), m_size);
  }
  // The data follows the two 32-bit sizes: with dataPosition 100 it starts at 108, and 50 bytes
  // need a file of at least 158.
  const std::uint64_t start = dataPosition + 8;
  if (start + size > file.length) {
    SetBankResult(RESULT_END_OF_DATA);
    return nullptr;
  }
  auto* stream = new (std::nothrow) CFileInputStream();
  if (stream == nullptr) return nullptr;
  // A non-zero mode opens the file by its path for the stream; mode 0 hands it the bank's own
  // handle.
  result = openMode != 0 ? stream->OpenFileRange(m_bank->FilePath().c_str(), static_cast<std::uint32_t>(start), size)
                         : stream->UseHandleRange(file.handle, static_cast<std::uint32_t>(start), size);
  if (result != RESULT_OK) {
    SetBankResult(result);
    delete stream;
    return nullptr;
  }
  return stream;
}

CInputStream* CStringElement::OpenData(std::int32_t) {
  // Unlike the base class, a string is never read from the file here: it must have been loaded
  // before.
  if (!m_loaded) return nullptr;
  static const std::uint8_t kEmpty[1] = {0};
  // The stream includes the NUL: 3 characters give 4 bytes, and an empty string, which has no
  // block, gives the single zero byte.
  return MemoryStreamOver(m_data != nullptr ? m_data : kEmpty, m_size + 1);
}

// ---- banks

CFileBank::~CFileBank() {
  // The elements go first, while the module is still there to reach the container's registry; the
  // file is closed last.
  DeleteElements();
  if (m_registered && m_module != nullptr) m_module->GetContainer()->UnregisterBank(this);
  if (m_ownsFile) CloseContainerFile(&m_file);
}

void CFileBank::DeleteElements() {
  for (CFileElement* element : m_elements) {
    // Table slots with offset 0 hold no element.
    if (element == nullptr) continue;
    if (m_module != nullptr) m_module->GetContainer()->UnregisterElement(element);
    delete element;
  }
  m_elements.clear();
}

std::string CFileBank::FullPath() const {
  std::string path = m_module != nullptr ? m_module->GetName() : "";
  path += "://";
  path += m_name;
  return path;
}

void CFileBank::GetPath(char* buffer, std::int32_t size) const { CopyCut(buffer, size, FullPath()); }

// Null means either an index out of range or an empty slot of the table.
CFileElement* CFileBank::GetFileElement(std::int32_t index) const {
  if (index < 0 || index >= GetElementCount()) return nullptr;
  return m_elements[static_cast<std::size_t>(index)];
}

// By default a bank has no extra field: nothing is read, and the element count follows at once.
int CFileBank::ReadExtra(const ContainerFile&) { return 1; }

int CFileBank::LoadElement(std::int32_t index, std::int32_t openMode) {
  SetBankResult(0);
  CFileElement* element = GetFileElement(index);
  // The bank result stays 0 here, so a failure with result 0 can mean that there is no such
  // element.
  if (element == nullptr) return 0;
  if (element->IsLoaded()) return 1;
  // An element without a data position has nothing to read, which counts as success.
  if (element->dataPosition == 0) return 1;
  const ResultCode result = m_file.Seek(element->dataPosition);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  return element->LoadData(m_file, openMode);
}

void CFileBank::UnloadElement(std::int32_t index) {
  CFileElement* element = GetFileElement(index);
  // A locked element is kept without any report to the caller.
  if (element != nullptr && element->lockCount == 0) element->FreeData();
}

int CFileBank::LockElement(std::int32_t index) {
  CFileElement* element = GetFileElement(index);
  // Only loaded data can be locked. Two locks need two unlocks before UnloadElement frees the
  // data.
  if (element == nullptr || !element->IsLoaded()) return 0;
  ++element->lockCount;
  return 1;
}

// Returns the locks that remain. 0 also comes back when nothing was locked, so it does not prove
// that this call released one.
std::int32_t CFileBank::UnlockElement(std::int32_t index) {
  CFileElement* element = GetFileElement(index);
  if (element == nullptr || !element->IsLoaded() || element->lockCount == 0) return 0;
  return --element->lockCount;
}

std::int32_t CFileBank::LoadBankElements(CFileAppModule* module, std::int32_t type, const char* name,
                                         std::uint32_t version, const char* filePath, const ContainerFile& file,
                                         bool ownsFile, std::uint64_t base) {
  // The fields are set before anything can fail: the destructor then closes an owned file, and
  // element headers can ask for the bank's version.
  m_module = module;
  m_type = type;
  m_name = name != nullptr ? name : "";
  m_version = version;
  m_filePath = filePath != nullptr ? filePath : "";
  m_file = file;
  m_ownsFile = ownsFile;
  SetBankResult(0);

  if (!ReadExtra(m_file)) {
    // The kind has set the result when a read failed; an unusable field is 10000.
    if (GetBankResult() == 0) SetBankResult(CONTAINER_BAD_EXTRA);
    return CONTAINER_BAD_EXTRA;
  }
  std::uint32_t count = 0;
  ResultCode result = m_file.ReadU32(&count);
  if (result != RESULT_OK) return result;
  // The table must be in the file: no count makes the reader allocate more than the file holds.
  if (static_cast<std::uint64_t>(count) * 4 > m_file.Left()) return RESULT_END_OF_DATA;
  std::vector<std::uint64_t> positions;
  if (count > 0) {
    std::vector<std::uint8_t> table;
    table.resize(static_cast<std::size_t>(count) * 4);
    result = m_file.Read(table.data(), count * 4);
    if (result != RESULT_OK) return result;
    positions.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = &table[static_cast<std::size_t>(i) * 4];
      // The offsets are little-endian: bytes 10 02 00 00 (hex) give 528, which with a base of 1000
      // is position 1528. Offset 0 stays 0 and marks an empty slot.
      const std::uint32_t offset = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
      positions[i] = offset != 0 ? base + offset : 0;
    }
  }
  DeleteElements();
  // Empty slots stay in the list as null, so an element's index equals its place in the table.
  m_elements.assign(count, nullptr);

  std::int32_t answer = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (positions[i] == 0) continue;
    CFileElement* element = NewElement();
    if (element == nullptr) {
      answer = RESULT_NO_MEMORY;
      break;
    }
    element->Place(this, static_cast<std::int32_t>(i));
    if (m_file.Seek(positions[i]) != RESULT_OK || !element->ReadHeader(m_file)) {
      // Not yet registered or in the list, so deleting it is enough.
      delete element;
      answer = CONTAINER_BAD_ELEMENT;
      break;
    }
    // ReadHeader has stopped right behind the header, which is where the data begins.
    element->dataPosition = m_file.Position();
    m_elements[i] = element;
    module->GetContainer()->RegisterElement(element);
  }
  // Replaces any finer code an element header set. After a bad element the bank is still
  // registered with the elements read so far; its destructor undoes this when OpenBank deletes it.
  SetBankResult(answer);
  module->GetContainer()->RegisterBank(this);
  m_registered = true;
  return answer;
}

CFileElement* CBinaryBank::NewElement() { return new (std::nothrow) CBinaryElement(); }
CFileElement* CStringBank::NewElement() { return new (std::nothrow) CStringElement(); }
CFileElement* CAnimBank::NewElement() { return new (std::nothrow) CAnimElement(); }

CFileBank* OpenBank(CFileAppModule* module, const char* externalName) {
  ContainerFile file = module->File();
  std::string path = module->FilePath();
  bool owns = false;
  if (externalName != nullptr && externalName[0] != '\0') {
    char full[1024];
    module->GetContainer()->MakeFullPath(full, sizeof full, externalName);
    const ResultCode result = OpenContainerFile(full, &file);
    if (result != RESULT_OK) {
      SetBankResult(result);
      return nullptr;
    }
    path = full;
    owns = true;
  }
  // For failures before LoadBankElements is called; from then on the bank itself closes an owned
  // file.
  auto fail = [&](std::int32_t result) -> CFileBank* {
    SetBankResult(result);
    if (owns) CloseContainerFile(&file);
    return nullptr;
  };
  // The element offsets count from the type field, so the position is taken before anything is
  // read.
  const std::uint64_t base = file.Position();
  if (base == FILE_POSITION_ERROR) return fail(RESULT_READ_ERROR);
  std::uint32_t type = 0;
  ResultCode result = file.ReadU32(&type);
  if (result != RESULT_OK) return fail(result);
  char* name = nullptr;
  result = ReadContainerName(file, &name);
  if (result != RESULT_OK) return fail(result);
  std::uint32_t version = BANK_VERSION_1;
  // External banks always carry a version; inline ones do from container version 0x44550002 on.
  // Otherwise BANK_VERSION_1 stands.
  if (owns || module->GetVersion() >= CONTAINER_VERSION_0 + 2) result = file.ReadU32(&version);
  if (result != RESULT_OK) {
    FreeMemory(&name);
    return fail(result);
  }
  CFileBank* bank = nullptr;
  const auto kind = static_cast<std::int32_t>(type);
  switch (kind) {
    case BANK_TYPE_IMAGE:
      bank = NewImageBank(module);
      break;
    case BANK_TYPE_ANIMATION:
      bank = new (std::nothrow) CAnimBank();
      break;
    case BANK_TYPE_STRING:
      bank = new (std::nothrow) CStringBank();
      break;
    default:
      bank = new (std::nothrow) CBinaryBank();
      break;
  }
  if (bank == nullptr) {
    FreeMemory(&name);
    return fail(RESULT_NO_MEMORY);
  }
  const std::int32_t loaded = bank->LoadBankElements(module, kind, name, version, path.c_str(), file, owns, base);
  FreeMemory(&name);
  if (loaded != 0) {
    // The bank closes an owned file as it goes.
    delete bank;
    // LoadBankElements returns some read errors without storing them, so the code is stored here.
    SetBankResult(loaded);
    return nullptr;
  }
  return bank;
}
