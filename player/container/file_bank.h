// The banks of an application container and their elements, as read from the container's file
// (or from an external bank file): a bank reads its element table and the element headers when
// it is opened and loads an element's data when it is asked for, with a lock count that keeps
// data in use from being unloaded.
//
// Bank kinds by type: 0 script sources, 3 sounds, 4 music, 6 3-D data, 7 and any other type
// binary data are CBinaryBank of CBinaryElement; 5 strings CStringBank of CStringElement (their
// data ends with a NUL); 2 animations CAnimBank of CAnimElement; 1 images CImageBank of
// CImageElement (image_bank.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/app_container.h"
#include "player/container/container_reading.h"

class CFileAppModule;
class CFileBank;

inline constexpr std::uint32_t BANK_VERSION_1 = 0x16740001;
inline constexpr std::uint32_t BANK_VERSION_2 = 0x16740002;

// The result of the last failure of the bank layer (process-wide); LoadElement and the
// element-table load clear it first.
std::int32_t GetBankResult();
void SetBankResult(std::int32_t result);

class CFileElement : public CElement {
 public:
  CFileElement() = default;
  ~CFileElement() override;
  CFileElement(const CFileElement&) = delete;
  CFileElement& operator=(const CFileElement&) = delete;

  const char* GetName() const override { return m_name != nullptr ? m_name : ""; }
  const char* GetFolder() const override { return m_folder != nullptr ? m_folder : ""; }
  void GetPath(char* buffer, std::int32_t size) const override;
  std::string FullPath() const;
  const char* GetData() const override { return nullptr; }
  std::int32_t GetDataLength() const override { return 0; }
  CBank* GetBank() const override;
  CFileBank* GetFileBank() const { return m_bank; }
  std::int32_t GetIndex() const override { return m_index; }
  int IsLoaded() const override { return 1; }
  CInputStream* OpenData(std::int32_t) override { return nullptr; }

  // Reads the data from the file's position; a plain element reads its header again.
  virtual int LoadData(const ContainerFile& file, std::int32_t openMode);
  // Name and folder (and what a kind adds); 1 or 0.
  virtual int ReadHeader(const ContainerFile& file);
  virtual void FreeData() {}

  void Place(CFileBank* bank, std::int32_t index) {
    m_bank = bank;
    m_index = index;
  }
  std::uint64_t dataPosition = 0;  // where the data starts, 0 for none
  std::int32_t lockCount = 0;

 protected:
  CFileBank* m_bank = nullptr;
  std::int32_t m_index = -1;
  char* m_name = nullptr;
  char* m_folder = nullptr;
};

// Data elements: u32 size, u32 stored size, then plain or zlib bytes.
class CBinaryElement : public CFileElement {
 public:
  ~CBinaryElement() override { FreeData(); }
  const char* GetData() const override { return reinterpret_cast<const char*>(m_data); }
  std::int32_t GetDataLength() const override { return static_cast<std::int32_t>(m_size); }
  int IsLoaded() const override { return m_loaded ? 1 : 0; }
  CInputStream* OpenData(std::int32_t openMode) override;
  int LoadData(const ContainerFile& file, std::int32_t openMode) override;
  void FreeData() override;

 protected:
  // Bytes allocated beyond the data (a string's NUL).
  virtual std::uint32_t Terminator() const { return 0; }
  std::uint8_t* m_data = nullptr;
  std::uint32_t m_size = 0;
  bool m_loaded = false;
};

class CStringElement final : public CBinaryElement {
 public:
  CInputStream* OpenData(std::int32_t openMode) override;

 protected:
  std::uint32_t Terminator() const override { return 1; }
};

class CAnimElement final : public CBinaryElement {
 public:
  int ReadHeader(const ContainerFile& file) override;
  std::uint16_t value1 = 0;
  std::uint16_t value2 = 0;
};

class CFileBank : public CBank {
 public:
  CFileBank() = default;
  ~CFileBank() override;
  CFileBank(const CFileBank&) = delete;
  CFileBank& operator=(const CFileBank&) = delete;

  std::int32_t GetType() const override { return m_type; }
  const char* GetName() const override { return m_name.c_str(); }
  void GetPath(char* buffer, std::int32_t size) const override;
  std::string FullPath() const;
  std::int32_t GetElementCount() const override { return static_cast<std::int32_t>(m_elements.size()); }
  CElement* GetElement(std::int32_t index) const override { return GetFileElement(index); }
  CFileElement* GetFileElement(std::int32_t index) const;
  int LoadElement(std::int32_t index, std::int32_t openMode) override;
  void UnloadElement(std::int32_t index) override;
  int LockElement(std::int32_t index) override;
  std::int32_t UnlockElement(std::int32_t index) override;

  virtual CFileElement* NewElement() = 0;
  // The kind's extra field of the bank record; 1 or 0.
  virtual int ReadExtra(const ContainerFile& file);

  // Reads the extra field, the element table and the element headers; 0 or a result code.
  std::int32_t LoadBankElements(CFileAppModule* module, std::int32_t type, const char* name, std::uint32_t version,
                                const char* filePath, const ContainerFile& file, bool ownsFile,
                                std::uint64_t base);

  CFileAppModule* GetModule() const { return m_module; }
  const ContainerFile& File() const { return m_file; }
  const std::string& FilePath() const { return m_filePath; }
  std::uint32_t GetVersion() const { return m_version; }

 protected:
  void DeleteElements();

  CFileAppModule* m_module = nullptr;
  std::int32_t m_type = BANK_TYPE_BINARY;
  std::string m_name;
  bool m_ownsFile = false;
  ContainerFile m_file;
  std::string m_filePath;
  std::uint32_t m_version = BANK_VERSION_1;
  std::vector<CFileElement*> m_elements;
  bool m_registered = false;
};

class CBinaryBank final : public CFileBank {
 public:
  CFileElement* NewElement() override;
};

class CStringBank final : public CFileBank {
 public:
  CFileElement* NewElement() override;
};

class CAnimBank final : public CFileBank {
 public:
  CFileElement* NewElement() override;
};

// Opens the bank at the module file's position, or at the start of the external file (which
// the bank then owns); null on failure, with the bank result set.
CFileBank* OpenBank(CFileAppModule* module, const char* externalName);
