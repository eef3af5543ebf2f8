// Image banks: their elements are decoded into drawing surfaces when they load, from raw pixels
// of any depth (with an optional transparency mask) or from an image file of any format of the
// image reader. The bank keeps a small reference surface of the screen's depth, which every
// element surface is made compatible with, and a table of palettes that elements refer to.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface/surface_handle.h"
#include "player/container/file_bank.h"

class cPalette;

inline constexpr std::uint16_t IMAGE_FORMAT_FILE = 0xFFFF;

class CImageElement final : public CFileElement {
 public:
  ~CImageElement() override { FreeData(); }
  int IsLoaded() const override { return m_loaded ? 1 : 0; }
  int LoadData(const ContainerFile& file, std::int32_t openMode) override;
  void FreeData() override;

  cSurfaceHandle* Surface() { return &m_surface; }
  const std::uint8_t* Mask() const { return m_mask; }
  std::int16_t HotSpotX() const { return m_hotX; }
  std::int16_t HotSpotY() const { return m_hotY; }

 private:
  int Fail(std::int32_t result);
  int LoadRaw(const ContainerFile& file, std::int32_t paletteIndex, int width, int height, int bpp,
              std::uint32_t flags);
  int LoadImageFile(const ContainerFile& file);

  cSurfaceHandle m_surface;
  std::uint8_t* m_mask = nullptr;
  std::int16_t m_hotX = 0;
  std::int16_t m_hotY = 0;
  bool m_loaded = false;
};

class CImageBank final : public CFileBank {
 public:
  CImageBank();
  ~CImageBank() override;

  CFileElement* NewElement() override;
  int ReadExtra(const ContainerFile& file) override;
  void SetDepth(std::int32_t bpp) override;
  void SetPalette(cPalette* palette, std::int32_t flag);
  // Reads palette `index` of the table; 1 or 0 (10000 for an index outside the table).
  int LoadPalette(std::int32_t index);

  cSurfaceHandle* Reference() { return &m_reference; }
  cPalette* GetPalette() const { return m_palette; }
  std::int32_t GetPaletteFlag() const { return m_paletteFlag; }
  // Palette `index` of the table (loaded on demand), and its identity version; null when none.
  cPalette* TablePalette(std::int32_t index);
  cPalette* IdentityPalette(std::int32_t index);
  std::int32_t PaletteCount() const { return static_cast<std::int32_t>(m_tablePalettes.size()); }

 private:
  void InstallBankPalette();
  void ReleaseTables();

  cSurfaceHandle m_reference;
  cPalette* m_palette = nullptr;
  std::int32_t m_paletteFlag = 0;
  std::uint64_t m_tablePosition = 0;
  std::vector<cPalette*> m_tablePalettes;
  std::vector<cPalette*> m_identityPalettes;
};

// A new image bank with the module's palette and palette flag; null when out of memory.
CFileBank* NewImageBank(CFileAppModule* module);
