// CFileAppContainer: the application container read from a file: the chunk walk over the
// top-level chunks, the modules it holds, and the registry through which banks and elements are
// found by index, by name or by path. It is the container of every interpreter once
// InstallContainerReader has run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/app_container.h"
#include "player/container/container_reading.h"
#include "player/container/file_app_module.h"

class CFileAppModule;
class CFileBank;
class CFileElement;

inline constexpr std::uint32_t CONTAINER_VERSION_0 = 0x44550000;

class CFileAppContainer final : public CAppContainer {
 public:
  explicit CFileAppContainer(CInterpretor* interpreter);
  ~CFileAppContainer() override;
  CFileAppContainer(const CFileAppContainer&) = delete;
  CFileAppContainer& operator=(const CFileAppContainer&) = delete;

  // With a path: that file from offset 0; without: the player's own file from its start offset.
  std::int32_t Load(const char* applicationName, const char* containerPath,
                    const InterpreterThreadRecord* record) override;
  std::int32_t LoadFile(const char* path, std::uint32_t startOffset, const InterpreterThreadRecord* record);
  // The desktop-capture value of the first application header of the player's own file.
  std::uint32_t PeekCaptureFlag();
  // Same, for a file read from the offset (0 when there is no header).
  std::uint32_t PeekCaptureFlag(const char* path, std::uint32_t startOffset);
  // The named container file from offset 0, else the player's own file.
  std::uint32_t PeekCaptureFlag(const char* containerPath) override;

  std::int32_t GetModuleCount() const override { return static_cast<std::int32_t>(m_modules.size()); }
  CAppModule* GetModule(std::int32_t index) const override;
  CAppModule* GetCurrentModule() const override { return m_current; }
  CAppModule* SetCurrentModule(CAppModule* module) override;
  CElement* FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const override;
  CElement* GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const override;
  std::int32_t GetMode() const override { return m_mode; }
  const CRefStringArray& GetClassNames() const override { return m_classNames; }
  CBank* FindBankByPath(const char* path) const override;
  void MakeFullPath(char* out, std::int32_t size, const char* name) const override;
  cPalette* GetPalette() const override { return m_palette; }

  void RegisterBank(CFileBank* bank);
  void UnregisterBank(CFileBank* bank);
  void RegisterElement(CFileElement* element);
  void UnregisterElement(CFileElement* element);

  CInterpretor* GetInterpreter() const { return m_interpreter; }
  const std::string& FilePath() const { return m_path; }
  const ContainerFile& File() const { return m_file; }
  std::uint32_t GetVersion() const { return m_version; }
  std::uint32_t GetCaptureFlag() const { return m_capture; }
  std::uint32_t GetReserved() const { return m_reserved; }
  std::uint64_t GetScrambledBlockPosition() const { return m_block1001; }
  std::int32_t GetPaletteFlag() const { return m_paletteFlag; }

 private:
  std::int32_t ReadChunks(std::uint64_t offset, std::int32_t setupMode);
  void ReadHeaderChunk(std::uint64_t end);
  void ReadModuleChunk(std::int32_t configuration, std::uint32_t version, std::uint64_t end);
  void SetDefaultClassNames();
  void Close();

  CInterpretor* m_interpreter;
  CRefStringArray m_classNames;
  std::string m_applicationName;
  std::string m_path;
  ContainerFile m_file;
  std::uint64_t m_block1001 = 0;
  std::int32_t m_mode = 1;
  std::uint32_t m_reserved = 0;
  std::uint32_t m_version = 0;
  std::uint32_t m_capture = 0;
  bool m_headerRead = false;
  bool m_versionSet = false;
  cPalette* m_palette = nullptr;
  std::int32_t m_paletteFlag = 0;
  std::vector<CFileAppModule*> m_modules;
  CFileAppModule* m_current = nullptr;
  std::vector<CFileAppModule*> m_moduleLists[64];
  std::vector<CFileBank*> m_bankLists[64];
  std::vector<CFileElement*> m_elementLists[512];
  bool m_graphicsAttached = false;
};

// The hash of a name or path: the sum of its bytes as signed 8-bit values with bit 5 cleared.
std::int32_t ContainerNameHash(const char* text);

// Makes CFileAppContainer the container of every interpreter, and the image-file registry the
// interpreter's filter list.
void InstallContainerReader();
