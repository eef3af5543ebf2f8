// The reader's allocation limits on hand-made files: a stored size is checked against the bytes
// left in the file, and a packed length against what its stored bytes can inflate to, before
// anything is allocated. Elements are loaded with every allocation failing, so that a block
// refused by a limit answers its own result where one allocated first would answer a lack of
// memory; the module texts tell the refusal from a short zlib stream filling part of its block.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/memory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"
#include "player/container/file_bank.h"
#include "player/container/image_bank.h"
#include "player/tests/container_bytes.h"

namespace {

using namespace container_bytes;

// zlib's best case: deflate cannot expand by more than about 1032 to 1.
constexpr std::uint32_t kInflateRatio = 1032;

// u32 length, u32 stored size, then the bytes, each field as given.
Bytes PackedAs(std::uint32_t length, std::uint32_t stored, const Bytes& bytes) {
  return U32(length) + U32(stored) + bytes;
}

class ContainerLimits : public testing::Test {
 protected:
  std::string Write(const Bytes& bytes) {
    const std::string path = folder_.PathOf("limits.mqc");
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
  }
  // A container whose only module holds the chunks after its header.
  std::int32_t Load(const Bytes& moduleChunks) {
    container_ = std::make_unique<CFileAppContainer>(nullptr);
    return container_->Load(nullptr, Write(Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) + moduleChunks)).c_str(),
                            &record_);
  }

  win::paths::ScratchFolder folder_;
  InterpreterThreadRecord record_;
  std::unique_ptr<CFileAppContainer> container_;
};

TEST_F(ContainerLimits, DataElementsAreRefusedBeforeTheirBlockIsAllocated) {
  const Bytes z = Deflate("hello");
  const std::uint32_t zn = static_cast<std::uint32_t>(z.size());
  const Bytes zeros(1u << 20, '\0');
  const Bytes zz = Deflate(zeros);
  struct Case {
    const char* what;
    Bytes body;
    std::int32_t result;  // 0: loads
  };
  // Each element is the last of the file but for the end chunks, which are 16 bytes.
  const Case cases[] = {
      {"packed length beyond what the stored bytes inflate to", PackedAs(zn * kInflateRatio + 65, zn, z),
       static_cast<std::int32_t>(RESULT_DATA_ERROR)},
      {"stored size beyond the end of the file", PackedAs(5, zn + 4096, z), static_cast<std::int32_t>(RESULT_DATA_ERROR)},
      {"largest block with a stored size beyond the end", PackedAs(1u << 30, 1u << 20, z),
       static_cast<std::int32_t>(RESULT_DATA_ERROR)},
      {"plain length beyond the end of the file", PackedAs(4096, 0, "abc"), static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"largest plain block beyond the end", PackedAs(1u << 30, 0, "abc"), static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      // Real data near zlib's best ratio stays within the limit.
      {"a megabyte of zeros", PackedAs(static_cast<std::uint32_t>(zeros.size()), static_cast<std::uint32_t>(zz.size()), zz),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Load(BankChunk(BankRecord(7, "Data", {Element{"e", "", c.body, false, ""}}))), 0);
    CBank* bank = container_->FindBank(7);
    ASSERT_NE(bank, nullptr);
    SetBankResult(0);
    if (c.result != 0) {
      {
        AllocationFailureScope nothing(0);
        EXPECT_EQ(bank->LoadElement(0, 0), 0);
      }
      EXPECT_EQ(GetBankResult(), c.result);
      EXPECT_EQ(bank->GetElement(0)->IsLoaded(), 0);
      // A stream over the element takes the same way.
      EXPECT_EQ(bank->GetElement(0)->OpenData(0), nullptr);
      continue;
    }
    ASSERT_EQ(bank->LoadElement(0, 0), 1) << GetBankResult();
    const CElement* element = bank->GetElement(0);
    ASSERT_EQ(element->GetDataLength(), static_cast<std::int32_t>(zeros.size()));
    EXPECT_EQ(Bytes(element->GetData(), zeros.size()), zeros);
    bank->UnloadElement(0);
  }
}

TEST_F(ContainerLimits, PackedModuleTextsOverTheLimitsLeaveTheModuleOut) {
  const Bytes z = Deflate("t = 1;");
  const std::uint32_t zn = static_cast<std::uint32_t>(z.size());
  struct Case {
    const char* what;
    Bytes block;
    bool loads;
  };
  const Case cases[] = {
      {"within the limits", PackedAs(6, zn, z), true},
      {"packed length beyond the ratio", PackedAs(zn * kInflateRatio + 65, zn, z), false},
      {"stored size beyond the end of the file", PackedAs(6, zn + 4096, z), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = VersionChunk(kV0 + 6) + Header(kV0 + 6) +
                       ModuleChunk(Chunk(0x1000, ModuleHeader("Text", kV0 + 6)) + Chunk(0x1500, c.block)) +
                       ModuleChunk(Chunk(0x1000, ModuleHeader("Other", kV0 + 6))) + End();
    container_ = std::make_unique<CFileAppContainer>(nullptr);
    ASSERT_EQ(container_->Load(nullptr, Write(file).c_str(), &record_), 0);
    if (c.loads) {
      ASSERT_EQ(container_->GetModuleCount(), 2);
      EXPECT_STREQ(container_->GetModule(0)->GetInitialText(), "t = 1;");
    } else {
      ASSERT_EQ(container_->GetModuleCount(), 1);
      EXPECT_STREQ(container_->GetModule(0)->GetName(), "Other");
    }
  }
}

// Raw image elements: the surface and the pixel block are both sized from the header.
class ImageLimits : public testing::Test {
 protected:
  void SetUp() override { InstallContainerReader(); }
  void TearDown() override {
    if (run_ != nullptr) run_->Destroy();
  }
  CImageBank* Open(const std::vector<Element>& elements) {
    const std::string path = folder_.PathOf("images.mqc");
    EXPECT_TRUE(WriteFile(path, Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) +
                                                    BankChunk(ImageBankRecord("Pictures", elements)))));
    run_ = new CInterpretor(0, &record_);
    EXPECT_EQ(run_->Initialize(nullptr, nullptr, path.c_str(), 1), 1);
    return run_->GetContainer() != nullptr ? static_cast<CImageBank*>(run_->GetContainer()->FindBank(1)) : nullptr;
  }

  win::paths::ScratchFolder folder_;
  InterpreterThreadRecord record_;
  CInterpretor* run_ = nullptr;
};

// The fields of a raw 24-bit image without a mask, then the pixel block as given.
Bytes RawHeader(int width, int height) {
  return U16(0) + U16(0) + U32(0xFFFFFFFF) + U16(0) + U16(width) + U16(height) + U16(24) + U32(0);
}

TEST_F(ImageLimits, PixelBlocksAreRefusedBeforeTheSurfaceIsMade) {
  // Twelve bytes of a 2 x 2 image's 16; 1000 x 1000 needs 3 000 000.
  const Bytes z = Deflate(Bytes(12, '\x7F'));
  const std::uint32_t zn = static_cast<std::uint32_t>(z.size());
  struct Case {
    const char* what;
    Bytes body;
    std::int32_t result;  // 0: loads
  };
  const Case cases[] = {
      {"within the limits", RawHeader(2, 2) + U32(zn) + z, 0},
      {"pixels beyond the ratio", RawHeader(1000, 1000) + U32(zn) + z, static_cast<std::int32_t>(RESULT_DATA_ERROR)},
      {"stored size beyond the end of the file", RawHeader(2, 2) + U32(zn + 4096) + z,
       static_cast<std::int32_t>(RESULT_DATA_ERROR)},
      {"plain pixels beyond the end of the file", RawHeader(1000, 1000) + U32(0) + Bytes(12, '\x7F'),
       static_cast<std::int32_t>(RESULT_END_OF_DATA)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CImageBank* bank = Open({Element{"image", "", c.body, false, ""}});
    ASSERT_NE(bank, nullptr);
    bank->SetDepth(32);
    SetBankResult(0);
    if (c.result == 0) {
      EXPECT_EQ(bank->LoadElement(0, 0), 1) << GetBankResult();
    } else {
      {
        AllocationFailureScope nothing(0);
        EXPECT_EQ(bank->LoadElement(0, 0), 0);
      }
      EXPECT_EQ(GetBankResult(), c.result);
      EXPECT_EQ(bank->GetElement(0)->IsLoaded(), 0);
    }
    run_->Destroy();
    run_ = nullptr;
  }
}

}  // namespace
