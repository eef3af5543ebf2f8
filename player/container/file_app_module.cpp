/*
 * Reads one container module by walking its chunks and keeps the settings, texts, palette and
 * banks they give. Read picks the file, an external one or the container's own, and sets a default
 * palette before the walk. The header chunk fills the settings and builds the module's own
 * palette, and each bank chunk goes to OpenBank, whose banks the module owns and deletes. The
 * module version decides how the header and inline banks are laid out, so a version chunk affects
 * just the chunks after it.
 */
#include "player/container/file_app_module.h"

#include <cstring>
#include <new>

#include "engine/foundation/memory.h"
#include "graphics/surface/palette.h"
#include "player/container/file_app_container.h"
#include "player/container/file_bank.h"

namespace {

enum ModuleChunk : std::uint16_t {
  kChunkHeader = 0x1000,
  kChunkBank = 0x1100,
  kChunkVersion = 0x1400,
  kChunkInitialText = 0x1500,
  kChunkInputMapping = 0x1600,
  kChunkEnd = 0x7F7F,
};

// From this version on, the header holds neither the initial text nor the input mapping; they come
// in chunks of their own.
constexpr std::uint32_t kVersionWithoutHeaderTexts = CONTAINER_VERSION_0 + 4;

// Cuts the text at its first NUL or at the given length, whichever comes first, so the block needs
// no terminator.
std::string TextOf(const char* block, std::uint32_t length) {
  if (block == nullptr) return std::string();
  return std::string(block, strnlen(block, length));
}

}  // namespace

CFileAppModule::CFileAppModule(CFileAppContainer* container, std::int32_t configuration)
    : m_container(container), m_configuration(configuration) {}

CFileAppModule::~CFileAppModule() {
  // The banks go before the file and the palette: their destructors still reach the container
  // through this module, and inline banks work on a copy of m_file.
  for (CFileBank* bank : m_banks) delete bank;
  m_banks.clear();
  // An inline module holds a copy of the container's file and must leave closing it to the
  // container.
  if (m_ownsFile) CloseContainerFile(&m_file);
  ReleasePalette(m_palette);
  m_palette = nullptr;
}

// With several banks of one type, the first in file order is found.
CBank* CFileAppModule::FindBank(std::int32_t type) const {
  for (CFileBank* bank : m_banks)
    if (bank->GetType() == type) return bank;
  return nullptr;
}

CBank* CFileAppModule::GetBank(std::int32_t index) const {
  if (index < 0 || index >= GetBankCount()) return nullptr;
  return m_banks[static_cast<std::size_t>(index)];
}

std::int32_t CFileAppModule::Read(const char* externalName, std::uint32_t version, std::uint64_t end) {
  ReleasePalette(m_palette);
  // Set before any reading, so a module without a header, or whose own palette cannot be made,
  // still has a palette.
  m_palette = AcquireDefaultPalette();
  m_version = version;
  if (externalName != nullptr && externalName[0] != '\0') {
    char full[1024];
    m_container->MakeFullPath(full, sizeof full, externalName);
    const ResultCode result = OpenContainerFile(full, &m_file);
    if (result != RESULT_OK) return result;
    m_ownsFile = true;
    m_filePath = full;
    // The caller's end is a position in the container's file and means nothing in the external
    // one.
    end = m_file.length;
  } else {
    m_file = m_container->File();
    m_filePath = m_container->FilePath();
  }
  const std::int32_t result = ReadChunks(end);
  if (result != 0) return result;
  if (!m_hasHeader) MakePalette();
  return 0;
}

// The walk succeeds only at the end chunk; running past the limit without one is an error.
std::int32_t CFileAppModule::ReadChunks(std::uint64_t end) {
  for (;;) {
    std::uint16_t id = 0;
    std::uint16_t chunkFlags = 0;
    std::uint32_t size = 0;
    ResultCode result = m_file.ReadChunkHeader(&id, &chunkFlags, &size);
    if (result != RESULT_OK) return result;
    const std::uint64_t body = m_file.Position();
    // The sum is 64-bit, so a huge size cannot wrap. With a body at 100 and size 50 the chunk ends
    // at 150, and a limit of 140 gives RESULT_END_OF_DATA.
    const std::uint64_t bodyEnd = body + size;
    if (body == FILE_POSITION_ERROR || bodyEnd > end) return RESULT_END_OF_DATA;
    if (id == kChunkEnd) return 0;
    if (size != 0) {
      std::int32_t handled = 0;
      switch (id) {
        case kChunkHeader:
          handled = ReadHeader(bodyEnd);
          break;
        case kChunkBank:
          handled = ReadBankChunk();
          break;
        case kChunkVersion: {
          std::uint16_t low = 0;
          handled = m_file.ReadU16(&low);
          // Replaces the low half only: 0x44550000 with a low value of 4 becomes 0x44550004, and a
          // header read after that has no texts.
          if (handled == 0) m_version = (m_version & 0xFFFF0000u) | low;
          break;
        }
        case kChunkInitialText: {
          char* block = nullptr;
          std::uint32_t length = 0;
          handled = ReadPackedBlock(m_file, &block, &length);
          if (handled == 0) m_initialText = TextOf(block, length);
          FreeMemory(&block);
          break;
        }
        case kChunkInputMapping: {
          handled = m_file.ReadU16(&m_inputValues[0]);
          if (handled == 0) handled = m_file.ReadU16(&m_inputValues[1]);
          if (handled == 0) handled = m_file.ReadU32(&m_inputValue32);
          char* block = nullptr;
          std::uint32_t length = 0;
          if (handled == 0) handled = ReadPackedBlock(m_file, &block, &length);
          if (handled == 0) m_inputMapping = TextOf(block, length);
          FreeMemory(&block);
          break;
        }
        default:
          break;
      }
      if (handled != 0) return handled;
    }
    // Seeks to the chunk's end however much the handler read. This skips unknown chunks and unread
    // trailing fields, and brings the file back after a bank has jumped among its elements.
    const ResultCode seek = m_file.Seek(bodyEnd);
    if (seek != RESULT_OK) return seek;
  }
}

std::int32_t CFileAppModule::ReadBankChunk() {
  char* external = nullptr;
  const ResultCode result = ReadContainerName(m_file, &external);
  if (result != RESULT_OK) return 0;  // a bank that cannot be read is left out
  // With an empty name the file now stands just past it, at the bank record, and OpenBank takes
  // that position as the base of the element offsets.
  CFileBank* bank = OpenBank(this, external);
  FreeMemory(&external);
  if (bank != nullptr) m_banks.push_back(bank);
  return 0;
}

std::int32_t CFileAppModule::ReadHeader(std::uint64_t end) {
  (void)end;
  // Version 0x44550003 still has the old layout, 0x44550004 does not.
  const bool oldLayout = m_version < kVersionWithoutHeaderTexts;
  char* name = nullptr;
  ResultCode result = ReadContainerName(m_file, &name);
  if (result != RESULT_OK) return result;
  m_name = name;
  FreeMemory(&name);
  if ((result = m_file.ReadU32(&flags)) != RESULT_OK) return result;
  if ((result = m_file.Read(m_paletteEntries, sizeof m_paletteEntries)) != RESULT_OK) return result;
  if (oldLayout) {
    std::uint16_t length = 0;
    if ((result = m_file.ReadU16(&length)) != RESULT_OK) return result;
    // Checked before the string is allocated, so a bad length cannot ask for more than the file
    // holds.
    if (length > m_file.Left()) return RESULT_END_OF_DATA;
    std::string text(length, '\0');
    if (length > 0 && (result = m_file.Read(text.data(), length)) != RESULT_OK) return result;
    m_initialText = text.c_str();
  }
  if ((result = m_file.ReadU32(&spare32)) != RESULT_OK) return result;
  if (oldLayout) {
    std::uint32_t length = 0;
    if ((result = m_file.ReadU16(&m_inputValues[0])) != RESULT_OK) return result;
    if ((result = m_file.ReadU16(&m_inputValues[1])) != RESULT_OK) return result;
    if ((result = m_file.ReadU32(&m_inputValue32)) != RESULT_OK) return result;
    if ((result = m_file.ReadU32(&length)) != RESULT_OK) return result;
    if (length > m_file.Left()) return RESULT_END_OF_DATA;
    std::string text(length, '\0');
    if (length > 0 && (result = m_file.Read(text.data(), length)) != RESULT_OK) return result;
    m_inputMapping = text.c_str();
  }
  std::uint16_t value = 0;
  if ((result = m_file.ReadU16(&value)) != RESULT_OK) return result;
  speed = value;
  // The old layout has one more 16-bit field here; it is read to keep the position right, and its
  // value is dropped.
  if (oldLayout && (result = m_file.ReadU16(&value)) != RESULT_OK) return result;
  if ((result = m_file.ReadU32(&color)) != RESULT_OK) return result;
  if ((result = m_file.ReadU16(&value)) != RESULT_OK) return result;
  releaseFlag = value;
  if ((result = m_file.ReadU16(&value)) != RESULT_OK) return result;
  sound3D = value;
  if ((result = m_file.ReadU16(&value)) != RESULT_OK) return result;
  spare16a = value;
  if (m_version >= CONTAINER_VERSION_0) {
    if ((result = m_file.ReadU16(&value)) != RESULT_OK) return result;
    spare16b = value;
  }
  // Must be set before MakePalette, which otherwise takes the branch for modules without a header.
  m_hasHeader = true;
  MakePalette();
  return 0;
}

void CFileAppModule::MakePalette() {
  if (!m_hasHeader) {
    // No header: the palette stays the thread's default, without the palette flag.
    m_paletteFlag = 0;
    return;
  }
  auto* log = new (std::nothrow) win::LOGPALETTE;
  if (log == nullptr) return;
  log->palVersion = win::PALETTE_VERSION;
  log->palNumEntries = 256;
  // Four bytes make one entry: entry 2 takes bytes 8 to 11, entry 255 bytes 1020 to 1023.
  for (int i = 0; i < 256; ++i)
    log->palPalEntry[i] = win::PALETTEENTRY{m_paletteEntries[i * 4], m_paletteEntries[i * 4 + 1],
                                            m_paletteEntries[i * 4 + 2], m_paletteEntries[i * 4 + 3]};
  cPalette* plain = AcquirePalette(log);
  delete log;
  if (plain != nullptr) {
    cPalette* identity = AcquireIdentityPalette(plain, nullptr);
    ReleasePalette(plain);
    if (identity != nullptr) {
      // The old palette is released only once its replacement exists, so a failure leaves the
      // default in place.
      ReleasePalette(m_palette);
      m_palette = identity;
    }
  }
  // Bit 0 alone counts: flags of 5 give 1, flags of 4 give 0.
  m_paletteFlag = static_cast<std::int32_t>(flags & 1);
}
