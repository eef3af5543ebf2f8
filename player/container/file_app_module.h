// CFileAppModule: one module of an application container: its settings, its palette, its
// initial script text and its banks, read from the container's file (inline) or from an
// external module file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/app_container.h"
#include "player/container/container_reading.h"

class CFileAppContainer;
class CFileBank;

class CFileAppModule final : public CAppModule {
 public:
  CFileAppModule(CFileAppContainer* container, std::int32_t configuration);
  ~CFileAppModule() override;
  CFileAppModule(const CFileAppModule&) = delete;
  CFileAppModule& operator=(const CFileAppModule&) = delete;

  const char* GetName() const override { return m_name.c_str(); }
  std::int32_t IsConfigurationModule() const override { return m_configuration; }
  const char* GetInitialText() const override { return m_initialText.c_str(); }
  std::int32_t GetSpeed() const override { return speed; }
  std::int32_t GetColor() const override { return static_cast<std::int32_t>(color); }
  std::int32_t GetReleaseFlag() const override { return releaseFlag; }
  std::int32_t Get3DSoundFlag() const override { return sound3D; }
  CBank* FindBank(std::int32_t type) const override;
  std::int32_t GetBankCount() const override { return static_cast<std::int32_t>(m_banks.size()); }
  CBank* GetBank(std::int32_t index) const override;

  // Reads the module: from the external file when a name is given, else the chunks that follow
  // in the container's file up to `end`. 0 or a result code.
  std::int32_t Read(const char* externalName, std::uint32_t version, std::uint64_t end);

  CFileAppContainer* GetContainer() const { return m_container; }
  const ContainerFile& File() const { return m_file; }
  const std::string& FilePath() const { return m_filePath; }
  std::uint32_t GetVersion() const { return m_version; }
  class cPalette* GetPalette() const { return m_palette; }
  std::int32_t GetPaletteFlag() const { return m_paletteFlag; }
  const std::string& InputMapping() const { return m_inputMapping; }

  std::int32_t speed = 100;
  std::uint32_t color = 0x00FFFFFF;
  std::int32_t releaseFlag = 1;
  std::int32_t sound3D = 1;
  std::uint32_t flags = 0;
  std::uint32_t spare32 = 0;
  std::int32_t spare16a = 1;
  std::int32_t spare16b = 1;

 private:
  std::int32_t ReadChunks(std::uint64_t end);
  std::int32_t ReadHeader(std::uint64_t end);
  std::int32_t ReadBankChunk();
  void MakePalette();

  CFileAppContainer* m_container;
  std::int32_t m_configuration;
  std::string m_name;
  std::string m_filePath;
  ContainerFile m_file;
  bool m_ownsFile = false;
  std::uint32_t m_version = 0;
  std::string m_initialText;
  std::string m_inputMapping;
  std::uint16_t m_inputValues[2] = {0, 0};
  std::uint32_t m_inputValue32 = 0;
  std::uint8_t m_paletteEntries[1024] = {};
  bool m_hasHeader = false;
  class cPalette* m_palette = nullptr;
  std::int32_t m_paletteFlag = 0;
  std::vector<CFileBank*> m_banks;
};
