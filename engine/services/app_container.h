// What the interpreter and the script classes use of the application container, its modules,
// banks and elements. The container reader of the player (player/container/) implements these
// and installs itself with SetAppContainerFactory; until then the interpreter uses the minimal
// in-memory container of memory_container.h, which holds only what a host puts into it (modules
// with settings, an initial text and banks of text elements).
#pragma once

#include <cstdint>

#include "engine/foundation/input_stream.h"
#include "engine/foundation/ref_string.h"
#include "engine/foundation/ref_string_array.h"

class CInterpretor;
class cPalette;
struct InterpreterThreadRecord;

// Bank types the interpreter names.
inline constexpr std::int32_t BANK_TYPE_SCRIPT = 0;
inline constexpr std::int32_t BANK_TYPE_IMAGE = 1;
inline constexpr std::int32_t BANK_TYPE_ANIMATION = 2;
inline constexpr std::int32_t BANK_TYPE_SOUND = 3;
inline constexpr std::int32_t BANK_TYPE_MUSIC = 4;
inline constexpr std::int32_t BANK_TYPE_STRING = 5;
inline constexpr std::int32_t BANK_TYPE_3D = 6;
inline constexpr std::int32_t BANK_TYPE_BINARY = 7;
// Ends a list of excluded bank types (GetBankList).
inline constexpr std::int32_t BANK_TYPE_LIST_END = 8;

// Results of the container reader beside the library result codes.
inline constexpr std::int32_t CONTAINER_BAD_EXTRA = 10000;      // extra field or palette table unusable
inline constexpr std::int32_t CONTAINER_NO_APPLICATION = 10002; // the file holds no application
inline constexpr std::int32_t CONTAINER_BAD_ELEMENT = 10004;    // element header unreadable
inline constexpr std::int32_t CONTAINER_BAD_LAYOUT = -1;        // no chunk, or the mode rule is broken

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
  // Index in its bank; the folder ("" when none); whether the data is in memory.
  virtual std::int32_t GetIndex() const { return -1; }
  virtual const char* GetFolder() const { return ""; }
  virtual int IsLoaded() const { return GetData() != nullptr; }
  // A stream over the element's data (the caller deletes it), or null.
  virtual CInputStream* OpenData(std::int32_t openMode) { (void)openMode; return nullptr; }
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
  // Index of the first element with that name (letter case ignored); -1 when none.
  virtual std::int32_t FindElement(const char* name) const;
  // Lock counts keep loaded data from being unloaded: LockElement answers whether the element
  // is loaded (and then counts up), UnlockElement the new count.
  virtual int LockElement(std::int32_t index) { (void)index; return 0; }
  virtual std::int32_t UnlockElement(std::int32_t index) { (void)index; return 0; }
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
  // The banks in file order.
  virtual std::int32_t GetBankCount() const { return 0; }
  virtual CBank* GetBank(std::int32_t index) const { (void)index; return nullptr; }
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

  // The first bank of a type in the current module; null when none or without a current module.
  CBank* FindBank(std::int32_t type) const;
  // A bank by path: without ':' the name of a bank of the current module, else "module://bank".
  virtual CBank* FindBankByPath(const char* path) const;
  // The names of every module, in file order, appended to the list. Both lists throw
  // std::bad_alloc when memory runs out, as string operations do.
  void GetModuleList(CRefStringArray& out) const;
  // The names of the banks of the named module in file order, leaving out the types listed in
  // excludedTypes (ended by BANK_TYPE_LIST_END).
  void GetBankList(const char* moduleName, CRefStringArray& out, const std::int32_t* excludedTypes) const;
  // An input stream for a resource: the element with that full path, else the file of that
  // name; null when neither can be opened. The caller deletes it.
  virtual CInputStream* OpenResource(const char* name, std::int32_t skipScripts, std::int32_t openMode);
  // A name without ':' put behind the folder of the container's file; cut to size - 1.
  virtual void MakeFullPath(char* out, std::int32_t size, const char* name) const;
  // The application's shared palette, null when it has none.
  virtual cPalette* GetPalette() const { return nullptr; }
  // The desktop-capture value of the application header, read without loading the application:
  // from the named container file, else from the player's own file. 0 when there is none.
  virtual std::uint32_t PeekCaptureFlag(const char* containerPath) {
    (void)containerPath;
    return 0;
  }
};

// Makes the container of an interpreter: the installed reader, else the in-memory stand-in.
using AppContainerFactory = CAppContainer* (*)(CInterpretor* interpreter);
void SetAppContainerFactory(AppContainerFactory factory);
CAppContainer* CreateAppContainer(CInterpretor* interpreter);
