/*
 * Decodes stored images into surfaces that match a bank's small reference surface. ReadExtra only
 * locates the palette table; LoadPalette fetches a palette when it is first asked for, and the
 * bank keeps it until ReleaseTables. An element load reads a header, creates the surface from the
 * reference, then goes through LoadImageFile or LoadRaw, and a failure on either path ends in
 * Fail, which leaves the element empty. The bank's depth and palette should be set before elements
 * load, since both shape the surfaces they get.
 */
#include "player/container/image_bank.h"

#include <cstring>
#include <new>

#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory.h"
#include "engine/services/neighbour_services.h"
#include "graphics/surface/palette.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_factory.h"
#include "player/container/file_app_container.h"
#include "player/container/file_app_module.h"
#include "player/container/filter_registry.h"
#include "player/imagefiles/image_limits.h"
#include "player/imagefiles/surface_loading.h"

namespace {

// Bit 0 of an element's flags: a mask block of one byte per pixel comes after the pixel block.
constexpr std::uint32_t kMaskFollows = 1;
constexpr std::uint32_t kPaletteBytes = 1024;

// A 15-bit pixel still takes two bytes in the file, so sizes are worked out with 16.
int StoredBits(int bpp) { return bpp == 15 ? 16 : bpp; }

bool DepthAllowed(int bpp) { return bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32; }

// Stored rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes.
std::uint64_t RowBytes(int width, int bpp) {
  return ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(StoredBits(bpp)) + 31) / 32) * 4;
}

// A u32 stored size, then `size` bytes (plain, or zlib when the stored size is not 0) into the
// block; the file position after the block in *end.
ResultCode ReadStoredBlock(const ContainerFile& file, void* block, std::uint64_t size, std::uint64_t* end) {
  std::uint32_t stored = 0;
  ResultCode result = file.ReadU32(&stored);
  if (result != RESULT_OK) return result;
  const std::uint64_t start = file.Position();
  // Plain data that does not fit counts as the end of the data, a refused packed size as damaged
  // data. The end is then computed from the sizes, not from where the read stops: with start 1000
  // and size 640 it is 1640 for plain data, but 1200 when the stored size is 200.
  if (!PackedSizeAllowed(size, stored, file.Left())) return stored == 0 ? RESULT_END_OF_DATA : RESULT_DATA_ERROR;
  *end = start + (stored != 0 ? stored : size);
  return ReadStoredBytes(file, block, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), stored);
}

// The caller deletes the result. Each entry is 4 bytes in the order red, green, blue, flags, so
// entry 5 comes from bytes 20 to 23.
win::LOGPALETTE* PaletteFromEntries(const std::uint8_t* bytes) {
  auto* log = new (std::nothrow) win::LOGPALETTE;
  if (log == nullptr) return nullptr;
  log->palVersion = win::PALETTE_VERSION;
  log->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    log->palPalEntry[i] = win::PALETTEENTRY{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
  return log;
}

}  // namespace

// ---- the bank

CImageBank::CImageBank() { SetDepth(GetScreenDepth()); }

CImageBank::~CImageBank() {
  // Elements go first: their surfaces may hold the bank's palettes.
  DeleteElements();
  ReleaseTables();
  ReleasePalette(m_palette);
  m_palette = nullptr;
}

void CImageBank::ReleaseTables() {
  for (cPalette*& palette : m_tablePalettes) ReleasePalette(palette);
  for (cPalette*& palette : m_identityPalettes) ReleasePalette(palette);
  m_tablePalettes.clear();
  m_identityPalettes.clear();
}

CFileElement* CImageBank::NewElement() { return new (std::nothrow) CImageElement(); }

void CImageBank::InstallBankPalette() {
  if (m_reference.GetSurface()->Bpp() == 8 && m_paletteFlag != 0 && m_palette != nullptr)
    m_reference.SetPalette(m_palette, 0);
}

// Without a prototype for the depth the old reference stays. The new reference needs the bank's
// palette again; in the constructor m_palette is still null, so nothing is installed until
// SetPalette runs.
void CImageBank::SetDepth(std::int32_t bpp) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, bpp, 0, 0);
  if (prototype == nullptr) return;
  m_reference.Create(4, 4, prototype);
  InstallBankPalette();
}

void CImageBank::SetPalette(cPalette* palette, std::int32_t flag) {
  // The new reference is taken before the old one is dropped, so passing the palette the bank
  // already holds cannot free it in between.
  AddRefPalette(palette);
  ReleasePalette(m_palette);
  m_palette = palette;
  m_paletteFlag = flag;
  InstallBankPalette();
}

// The offset counts from the field itself: with the field at 100 and an offset of 500, the count
// is at 600 and the palettes start at 604. An offset of 0 means no table. On success reading goes
// on right behind the field, here at 104.
int CImageBank::ReadExtra(const ContainerFile& file) {
  const std::uint64_t field = file.Position();
  std::uint32_t offset = 0;
  ResultCode result = file.ReadU32(&offset);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  if (offset == 0) return 1;
  std::uint32_t count = 0;
  result = file.Seek(field + offset);
  if (result == RESULT_OK) result = file.ReadU32(&count);
  if (result != RESULT_OK) {
    SetBankResult(CONTAINER_BAD_EXTRA);
    return 0;
  }
  // Every palette of the table must be in the file.
  if (static_cast<std::uint64_t>(count) * kPaletteBytes > file.Left()) {
    SetBankResult(CONTAINER_BAD_EXTRA);
    return 0;
  }
  // The old palettes are released before the slots are refilled, as assign would drop the pointers
  // without releasing them. Null slots mark palettes not read yet.
  ReleaseTables();
  m_tablePalettes.assign(count, nullptr);
  m_identityPalettes.assign(count, nullptr);
  m_tablePosition = file.Position();
  result = file.Seek(field + 4);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  return 1;
}

int CImageBank::LoadPalette(std::int32_t index) {
  if (m_tablePosition == 0 || index < 0 || index >= PaletteCount()) {
    SetBankResult(CONTAINER_BAD_EXTRA);
    return 0;
  }
  if (m_tablePalettes[static_cast<std::size_t>(index)] != nullptr) return 1;
  // An element load asks for its palette between its header and its pixels, so the position is put
  // back even when the palette could not be read.
  const std::uint64_t back = m_file.Position();
  std::uint8_t bytes[kPaletteBytes];
  ResultCode result = m_file.Seek(m_tablePosition + static_cast<std::uint64_t>(index) * kPaletteBytes);
  if (result == RESULT_OK) result = m_file.Read(bytes, sizeof bytes);
  if (back != FILE_POSITION_ERROR) m_file.Seek(back);
  if (result != RESULT_OK) {
    SetBankResult(result);
    return 0;
  }
  win::LOGPALETTE* log = PaletteFromEntries(bytes);
  cPalette* palette = log != nullptr ? AcquirePalette(log) : nullptr;
  // The entries are only needed while the palette is acquired. A failed allocation of them arrives
  // here as a null palette too, and is reported the same way.
  delete log;
  if (palette == nullptr) {
    SetBankResult(RESULT_NO_MEMORY);
    return 0;
  }
  m_tablePalettes[static_cast<std::size_t>(index)] = palette;
  return 1;
}

cPalette* CImageBank::TablePalette(std::int32_t index) {
  if (!LoadPalette(index)) return nullptr;
  return m_tablePalettes[static_cast<std::size_t>(index)];
}

// The result is borrowed: the bank holds the reference. The slot is taken by reference so that a
// new identity palette is cached in it; after a failure it stays null and the next call tries
// again.
cPalette* CImageBank::IdentityPalette(std::int32_t index) {
  cPalette* palette = TablePalette(index);
  if (palette == nullptr) return nullptr;
  cPalette*& identity = m_identityPalettes[static_cast<std::size_t>(index)];
  if (identity == nullptr) identity = AcquireIdentityPalette(palette, nullptr);
  return identity;
}

CFileBank* NewImageBank(CFileAppModule* module) {
  auto* bank = new (std::nothrow) CImageBank();
  if (bank != nullptr) bank->SetPalette(module->GetPalette(), module->GetPaletteFlag());
  return bank;
}

// ---- the element

void CImageElement::FreeData() {
  m_surface.Release();
  FreeMemory(&m_mask);
  m_loaded = false;
}

// Drops a half-loaded surface and mask, records the result and returns 0, so that callers can fail
// in a single return statement.
int CImageElement::Fail(std::int32_t result) {
  FreeData();
  SetBankResult(result);
  return 0;
}

int CImageElement::LoadData(const ContainerFile& file, std::int32_t) {
  FreeData();
  auto* bank = static_cast<CImageBank*>(m_bank);
  std::uint16_t hotX = 0;
  std::uint16_t hotY = 0;
  std::uint32_t paletteIndex = 0;
  std::uint16_t format = 0;
  // Each read runs only if the one before it succeeded, so the first error is the one reported.
  ResultCode result = file.ReadU16(&hotX);
  if (result == RESULT_OK) result = file.ReadU16(&hotY);
  if (result == RESULT_OK) result = file.ReadU32(&paletteIndex);
  if (result == RESULT_OK) result = file.ReadU16(&format);
  if (result != RESULT_OK) return Fail(result);
  // The hot spot is signed: a stored 0xFFFF becomes -1.
  m_hotX = static_cast<std::int16_t>(hotX);
  m_hotY = static_cast<std::int16_t>(hotY);
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t bpp = 0;
  std::uint32_t flags = 0;
  result = file.ReadU16(&width);
  if (result == RESULT_OK) result = file.ReadU16(&height);
  if (result == RESULT_OK) result = file.ReadU16(&bpp);
  // Older banks have no flags field; flags then stays 0 and no mask is looked for.
  if (result == RESULT_OK && bank->GetVersion() >= BANK_VERSION_2) result = file.ReadU32(&flags);
  if (result != RESULT_OK) return Fail(result);
  if (!ImageSizeAllowed(width, height)) return Fail(RESULT_DATA_ERROR);
  // The surface takes its depth from the reference, not from the file; LoadRaw compares the two
  // and converts where they differ.
  if (m_surface.Create(width, height, bank->Reference()) == nullptr) return Fail(RESULT_NO_MEMORY);
  const int loaded = format == IMAGE_FORMAT_FILE
                         ? LoadImageFile(file)
                         : LoadRaw(file, static_cast<std::int32_t>(paletteIndex), width, height, bpp, flags);
  // The loader has already called Fail, so the result it recorded must not be replaced here.
  if (!loaded) return 0;
  m_loaded = true;
  return 1;
}

int CImageElement::LoadImageFile(const ContainerFile& file) {
  CFileAppContainer* container = m_bank->GetModule()->GetContainer();
  CFltList* filters = ImageFiltersOf(container->GetInterpreter());
  if (filters == nullptr) return Fail(RESULT_DATA_ERROR);
  const std::uint64_t start = file.Position();
  if (start == FILE_POSITION_ERROR) return Fail(RESULT_READ_ERROR);
  // The stream covers the range from the current position to the end of the file, since no length
  // for the image is read here.
  CFileInputStream stream;
  if (stream.UseHandleRange(file.handle, static_cast<std::uint32_t>(start),
                            static_cast<std::uint32_t>(file.length - start)) != RESULT_OK)
    return Fail(RESULT_DATA_ERROR);
  std::uint8_t* mask = nullptr;
  if (!LoadImageIntoSurface(filters, &m_surface, &stream, LOAD_KEEP_SURFACE_DEPTH | LOAD_KEEP_SURFACE_PALETTE, &mask))
    return Fail(RESULT_DATA_ERROR);
  // The element now owns the mask, and FreeData releases it.
  m_mask = mask;
  return 1;
}

int CImageElement::LoadRaw(const ContainerFile& file, std::int32_t paletteIndex, int width, int height, int bpp,
                           std::uint32_t flags) {
  auto* bank = static_cast<CImageBank*>(m_bank);
  if (!DepthAllowed(bpp)) return Fail(RESULT_BAD_BITMAP);
  const int depth = m_surface.GetSurface()->Bpp();
  cSurfaceHandle temporary;
  cSurfaceHandle* receiver = &m_surface;
  // Raw rows can only be copied into a surface of their own depth. Otherwise a temporary surface
  // receives them and CopyTo converts them at the end; this also covers 15-bit pixels for a 16-bit
  // surface.
  if (bpp != depth) {
    cSurfaceHandle* prototype = nullptr;
    if (!GetPrototypeSurface(&prototype, bpp, 0, 0) || prototype == nullptr) return Fail(RESULT_BAD_BITMAP);
    if (temporary.Create(width, height, prototype) == nullptr) return Fail(RESULT_NO_MEMORY);
    receiver = &temporary;
  }
  cPalette* ownPalette = nullptr;
  // A stored index of 0xFFFFFFFF arrives as -1 and means no palette. A palette that cannot be
  // loaded leaves ownPalette null and the image loads without it.
  if (paletteIndex != -1) {
    ownPalette = bank->TablePalette(paletteIndex);
    if (ownPalette != nullptr && receiver->IsPalettized()) receiver->SetPalette(ownPalette, 0);
  }

  // The pixel block, then the rows into the surface at its own pitch.
  const std::uint64_t rowBytes = RowBytes(width, bpp);
  const std::uint64_t size = rowBytes * static_cast<std::uint64_t>(height);
  std::uint8_t* pixels = nullptr;
  if (size > CONTAINER_MAX_BLOCK || !AllocMemory(static_cast<std::size_t>(size), &pixels))
    return Fail(RESULT_NO_MEMORY);
  std::uint64_t end = 0;
  ResultCode result = ReadStoredBlock(file, pixels, size, &end);
  if (result != RESULT_OK) {
    FreeMemory(&pixels);
    return Fail(result);
  }
  auto* target = static_cast<std::uint8_t*>(receiver->Lock());
  if (target == nullptr) {
    FreeMemory(&pixels);
    return Fail(RESULT_BAD_BITMAP);
  }
  const std::int32_t pitch = receiver->GetSurface()->SignedPitch();
  // File rows and surface rows may be padded differently, so the shorter length is copied to stay
  // inside both. The signed pitch steps through the surface, which lets rows run upwards in
  // memory.
  const std::uint64_t copy = rowBytes < static_cast<std::uint64_t>(receiver->GetSurface()->Pitch())
                                 ? rowBytes
                                 : static_cast<std::uint64_t>(receiver->GetSurface()->Pitch());
  for (int y = 0; y < height; ++y)
    std::memcpy(target + static_cast<std::ptrdiff_t>(y) * pitch, pixels + static_cast<std::uint64_t>(y) * rowBytes,
                static_cast<std::size_t>(copy));
  receiver->Unlock();
  FreeMemory(&pixels);

  if ((flags & kMaskFollows) != 0) {
    const std::uint64_t maskSize = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!AllocMemory(static_cast<std::size_t>(maskSize), &m_mask)) return Fail(RESULT_NO_MEMORY);
    std::memset(m_mask, 0xFF, static_cast<std::size_t>(maskSize));
    std::uint64_t maskEnd = 0;
    // The mask starts where the pixel block ends by its sizes, wherever the pixel read left the
    // file.
    result = file.Seek(end);
    if (result == RESULT_OK) result = ReadStoredBlock(file, m_mask, maskSize, &maskEnd);
    if (result != RESULT_OK) return Fail(result);
  }

  // An 8-bit surface gets its final palette before any conversion. For 8-bit pixels the bank's
  // palette is used only if its flag is set, else the identity version of the image's own. Deeper
  // pixels have at least 15 bits here, so the bank's palette wins whenever there is one. The
  // second argument is 1 when the pixels are already in the surface, 0 when they still have to be
  // copied.
  if (depth == 8) {
    cPalette* bankPalette = bank->GetPalette();
    if (bpp == depth) {
      if (bankPalette != nullptr && bank->GetPaletteFlag() != 0) {
        m_surface.SetPalette(bankPalette, 1);
      } else if (ownPalette != nullptr) {
        if (cPalette* identity = bank->IdentityPalette(paletteIndex)) m_surface.SetPalette(identity, 1);
      }
    } else if (bankPalette != nullptr && (bank->GetPaletteFlag() != 0 || bpp > 8)) {
      m_surface.SetPalette(bankPalette, 0);
    } else if (ownPalette != nullptr) {
      if (cPalette* identity = bank->IdentityPalette(paletteIndex)) m_surface.SetPalette(identity, 0);
    }
  }
  if (receiver != &m_surface && !temporary.CopyTo(&m_surface)) return Fail(RESULT_BAD_BITMAP);
  return 1;
}
