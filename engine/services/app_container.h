// What the interpreter uses of the application container, its modules, banks and elements.
// The container reader of the player implements these; until it is installed the interpreter
// uses the minimal in-memory container of memory_container.h, which holds only what a host puts
// into it (modules with settings, an initial text and script banks of text elements).
#pragma once

#include <cstdint>

#include "engine/foundation/ref_string.h"
#include "engine/foundation/ref_string_array.h"

class CInterpretor;
struct InterpreterThreadRecord;

// Bank types the interpreter names.
inline constexpr std::int32_t BANK_TYPE_SCRIPT = 0;
inline constexpr std::int32_t BANK_TYPE_IMAGE = 1;
inline constexpr std::int32_t BANK_TYPE_STRING = 5;

class CElement {
 public:
  virtual ~CElement() = default;
  virtual const char* GetName() const = 0;
  // The full path "module://bank/[folder/]name", cut to size - 1 characters.
  virtual void GetPath(char* buffer, std::int32_t size) const = 0;
  // The loaded data (a script's text) and its length; null while not loaded.
  virtual const char* GetData() const = 0;
  virtual std::int32_t GetDataLength() const = 0;
  virtual class CBank* GetBank() const = 0;
};

class CBank {
 public:
  virtual ~CBank() = default;
  virtual std::int32_t GetType() const = 0;
  virtual const char* GetName() const = 0;
  // "module://bank", cut to size - 1 characters.
  virtual void GetPath(char* buffer, std::int32_t size) const = 0;
  virtual std::int32_t GetElementCount() const = 0;
  virtual CElement* GetElement(std::int32_t index) const = 0;
  // Loads an element's data; 1 on success, 0 when it cannot be loaded.
  virtual int LoadElement(std::int32_t index, std::int32_t flags) = 0;
  virtual void UnloadElement(std::int32_t index) = 0;
  // The depth of the bank's images (image banks only).
  virtual void SetDepth(std::int32_t depth) { (void)depth; }
};

class CAppModule {
 public:
  virtual ~CAppModule() = default;
  virtual const char* GetName() const = 0;
  virtual std::int32_t IsConfigurationModule() const = 0;
  virtual const char* GetInitialText() const = 0;  // "" when none
  virtual std::int32_t GetSpeed() const = 0;
  virtual std::int32_t GetColor() const = 0;
  virtual std::int32_t GetReleaseFlag() const = 0;
  virtual std::int32_t Get3DSoundFlag() const = 0;
  // The first bank of a type, null when the module has none.
  virtual CBank* FindBank(std::int32_t type) const = 0;
};

class CAppContainer {
 public:
  virtual ~CAppContainer() = default;
  // Reads the application; 0, or a result code.
  virtual std::int32_t Load(const char* applicationName, const char* containerPath,
                            const InterpreterThreadRecord* record) = 0;
  virtual std::int32_t GetModuleCount() const = 0;
  // Module by list position from 0; null outside.
  virtual CAppModule* GetModule(std::int32_t index) const = 0;
  virtual CAppModule* GetCurrentModule() const = 0;
  // Makes a module current (null: the first); answers the previous one.
  virtual CAppModule* SetCurrentModule(CAppModule* module) = 0;
  virtual CElement* FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const = 0;
  virtual CElement* GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const = 0;
  virtual std::int32_t GetMode() const = 0;
  virtual const CRefStringArray& GetClassNames() const = 0;
};

// Makes the container of an interpreter: the installed reader, else the in-memory stand-in.
using AppContainerFactory = CAppContainer* (*)(CInterpretor* interpreter);
void SetAppContainerFactory(AppContainerFactory factory);
CAppContainer* CreateAppContainer(CInterpretor* interpreter);
