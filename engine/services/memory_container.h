// CMemoryAppContainer: the minimal application container the interpreter uses until the player's
// container reader is installed. It holds modules that a host (or a test) adds in memory, each
// with its settings, initial text and one script bank of text elements, and answers only the
// questions the interpreter asks. Load reads nothing: a container file needs the real reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/services/app_container.h"

// Elements point back to their bank, so the name is needed before the class. The element methods
// that use the bank's members or base class are defined in the .cpp file, where the class is
// complete.
class CMemoryBank;

// A text element that starts out unloaded. Loading and unloading only switch a flag; the text
// itself stays in memory for the element's whole life.
class CMemoryElement final : public CElement {
 public:
  CMemoryElement(CMemoryBank* bank, std::string name, std::string text) : m_bank(bank), m_name(std::move(name)), m_text(std::move(text)) {}
  const char* GetName() const override { return m_name.c_str(); }
  void GetPath(char* buffer, std::int32_t size) const override;
  // Null while unloaded, even though the text is there, so callers have to load first as with a
  // real file. The pointer stays good as long as the element lives, because m_text is not changed
  // after construction.
  const char* GetData() const override { return m_loaded ? m_text.c_str() : nullptr; }
  // Counts the bytes without the closing zero, and is 0 whenever GetData is null.
  std::int32_t GetDataLength() const override { return m_loaded ? static_cast<std::int32_t>(m_text.size()) : 0; }
  CBank* GetBank() const override;
  std::int32_t GetIndex() const override { return m_index; }

  // Stays -1 until AddElement puts the element into a bank.
  std::int32_t m_index = -1;
  bool loadFails = false;  // for tests: LoadElement fails
  bool m_loaded = false;

 private:
  // Not owned. The bank owns the element, so this pointer is good for as long as the element is
  // held there.
  CMemoryBank* m_bank;
  std::string m_name;
  std::string m_text;
};

class CMemoryBank final : public CBank {
 public:
  // The bank keeps a copy of its module's name rather than a pointer to the module. GetPath relies
  // on the copy, which stays right because a module's name is fixed at construction.
  CMemoryBank(std::string moduleName, std::string name, std::int32_t type)
      : m_moduleName(std::move(moduleName)), m_name(std::move(name)), m_type(type) {}
  std::int32_t GetType() const override { return m_type; }
  const char* GetName() const override { return m_name.c_str(); }
  void GetPath(char* buffer, std::int32_t size) const override;
  std::int32_t GetElementCount() const override { return static_cast<std::int32_t>(m_elements.size()); }
  CElement* GetElement(std::int32_t index) const override;
  int LoadElement(std::int32_t index, std::int32_t flags) override;
  void UnloadElement(std::int32_t index) override;

  CMemoryElement* AddElement(const std::string& name, const std::string& text);
  std::int32_t loadCount = 0;  // loaded elements right now (tests check that unloads pair up)

 private:
  std::string m_moduleName;
  std::string m_name;
  std::int32_t m_type;
  // Held by pointer so that elements keep their address when the vector grows. What AddElement and
  // GetElement hand out therefore remains usable after later additions, but belongs to the bank.
  std::vector<std::unique_ptr<CMemoryElement>> m_elements;
};

// The settings are public fields that a host writes directly. The getters read them on each call,
// so a change shows at once.
class CMemoryModule final : public CAppModule {
 public:
  explicit CMemoryModule(std::string name) : m_name(std::move(name)) {}
  const char* GetName() const override { return m_name.c_str(); }
  std::int32_t IsConfigurationModule() const override { return configuration; }
  // The pointer is good only until initialText is assigned again.
  const char* GetInitialText() const override { return initialText.c_str(); }
  std::int32_t GetSpeed() const override { return speed; }
  std::int32_t GetColor() const override { return color; }
  std::int32_t GetReleaseFlag() const override { return releaseFlag; }
  std::int32_t Get3DSoundFlag() const override { return sound3D; }
  CBank* FindBank(std::int32_t type) const override;
  std::int32_t GetBankCount() const override { return static_cast<std::int32_t>(m_banks.size()); }
  CBank* GetBank(std::int32_t index) const override;

  CMemoryBank* AddBank(const std::string& name, std::int32_t type);

  std::int32_t configuration = 0;
  std::string initialText;
  std::int32_t speed = 100;
  std::int32_t color = 0x00FFFFFF;
  std::int32_t releaseFlag = 1;
  std::int32_t sound3D = 1;

 private:
  std::string m_name;
  // Kept in the order of the AddBank calls, which decides the bank that FindBank answers when two
  // share a type.
  std::vector<std::unique_ptr<CMemoryBank>> m_banks;
};

// Modules are added with AddModule rather than read by Load, which answers an error whatever it is
// given.
class CMemoryAppContainer final : public CAppContainer {
 public:
  CMemoryAppContainer();
  std::int32_t Load(const char* applicationName, const char* containerPath,
                    const InterpreterThreadRecord* record) override;
  std::int32_t GetModuleCount() const override { return static_cast<std::int32_t>(m_modules.size()); }
  CAppModule* GetModule(std::int32_t index) const override;
  CAppModule* GetCurrentModule() const override { return m_current; }
  CAppModule* SetCurrentModule(CAppModule* module) override;
  CElement* FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const override;
  CElement* GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const override;
  std::int32_t GetMode() const override { return mode; }
  const CRefStringArray& GetClassNames() const override { return m_classNames; }

  CMemoryModule* AddModule(const std::string& name);
  std::int32_t mode = 1;

 private:
  std::vector<std::unique_ptr<CMemoryModule>> m_modules;
  // Points at a module without owning it, and is null until one is added. It should be one of
  // m_modules: FindElement compares it with that list, so a short name finds nothing for a foreign
  // module.
  CAppModule* m_current = nullptr;
  CRefStringArray m_classNames;
};
