// The container reader on hand-made files: the chunk walk and its results, versions, modules,
// external files, start-offset forms, data elements and their streams, lookups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/input_stream.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"
#include "player/container/file_bank.h"
#include "player/container/start_offset.h"
#include "player/tests/container_bytes.h"

namespace {

using namespace container_bytes;

// Each test assembles a container from the builders in container_bytes.h, writes it to a scratch
// folder and loads it with a new CFileAppContainer. Load keeps that container in the fixture, so
// modules, banks and elements taken from it are valid only until the next Load. Text then reads
// element contents through the same load and unload calls that other code would use.
class ContainerReader : public testing::Test {
 protected:
  // Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
  // value. After a failed write the path is still returned.
  std::string Write(const Bytes& bytes, const std::string& name = "app.mqc") {
    const std::string path = folder_.PathOf(name);
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
  }
  // setupMode has to be in the record before the container loads, because it decides whether
  // configuration modules are kept.
  std::int32_t Load(const Bytes& bytes, std::int32_t setupMode = 0) {
    record_.setupMode = setupMode;
    // Assigning the new container destroys the previous one before Write puts new bytes under the
    // same app.mqc name.
    container_ = std::make_unique<CFileAppContainer>(nullptr);
    return container_->Load(nullptr, Write(bytes).c_str(), &record_);
  }
  // The cast is unchecked and gives access to the file module's own GetVersion; the index must be
  // that of a loaded module.
  CFileAppModule* Module(std::int32_t i) { return static_cast<CFileAppModule*>(container_->GetModule(i)); }
  // Copies by GetDataLength rather than up to a NUL, so embedded zeros survive. The element is
  // unloaded again before returning, and a failed load gives a marker text that matches no
  // expected value.
  std::string Text(CBank* bank, std::int32_t index) {
    if (!bank->LoadElement(index, 0)) return "<not loaded>";
    const CElement* element = bank->GetElement(index);
    std::string text(element->GetData() != nullptr ? element->GetData() : "", element->GetDataLength());
    bank->UnloadElement(index);
    return text;
  }

  // Members are destroyed in reverse order, so the container goes first, then the record it was
  // given, and the scratch folder last.
  win::paths::ScratchFolder folder_;
  InterpreterThreadRecord record_;
  std::unique_ptr<CFileAppContainer> container_;
};

// Speed, colour, release and 3-D sound all differ from the defaults in Settings, so a field that
// was skipped or read from the wrong place shows up as a wrong value.
TEST_F(ContainerReader, MinimalContainerHasOneModuleWithItsSettings) {
  Settings s;
  s.speed = 70;
  s.color = 0x00123456;
  s.release = 0;
  s.sound3d = 0;
  ASSERT_EQ(Load(Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6, "", s)))), 0);
  ASSERT_EQ(container_->GetModuleCount(), 1);
  CAppModule* main = container_->GetCurrentModule();
  ASSERT_EQ(main, container_->GetModule(0));
  EXPECT_STREQ(main->GetName(), "Main");
  EXPECT_EQ(main->GetSpeed(), 70);
  EXPECT_EQ(main->GetColor(), 0x00123456);
  EXPECT_EQ(main->GetReleaseFlag(), 0);
  EXPECT_EQ(main->Get3DSoundFlag(), 0);
  EXPECT_EQ(container_->GetMode(), 1);
  EXPECT_EQ(container_->GetVersion(), kV0 + 6);
}

TEST_F(ContainerReader, EveryVersionReadsItsOwnHeaderLayout) {
  struct Case {
    std::uint32_t version;
    std::uint32_t storedMode;
    std::int32_t mode;
  };
  // Columns are version, stored mode, expected mode. Up to 0x44550000 no mode is stored and the
  // answer is 1. From there to 0x44550004 a stored 1 means mode 2, while 0 and 7 mean mode 1. From
  // 0x44550005 the stored number is the mode itself.
  const Case cases[] = {{kV0 - 1, 0, 1}, {kV0, 0, 1},     {kV0 + 1, 1, 2}, {kV0 + 2, 0, 1}, {kV0 + 3, 1, 2},
                        {kV0 + 4, 7, 1}, {kV0 + 5, 4, 4}, {kV0 + 5, 2, 2}, {kV0 + 6, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " mode " << c.storedMode);
    Settings s;
    s.speed = 42;
    // Before 0x44550004 the initial text sits in the module header; from that version on it has
    // its own packed 0x1500 chunk.
    const bool old = c.version < kV0 + 4;
    Bytes chunks = Chunk(0x1000, ModuleHeader("M", c.version, old ? "a = 1;" : "", s));
    if (!old) chunks += Chunk(0x1500, Packed("b = 2;"));
    chunks += BankChunk(BankRecord(5, "Texts", {Data("T", "hello")}, c.version >= kV0 + 2,
                                   c.version >= kV0 + 2 ? kBankV2 : kBankV1));
    // The header grows with the version: the mode after 0x44550000, another 32-bit field from
    // 0x44550003 and the packed class list from 0x44550006. Reading a field that the version lacks
    // would shift everything after it.
    Bytes file = VersionChunk(c.version);
    Bytes header = U32(0);
    if (c.version > kV0) header += U32(c.storedMode);
    if (c.version >= kV0 + 3) header += U32(0);
    // The length 13 is explicit because the names contain NULs: 4 + 1 for Bank and 7 + 1 for
    // Program. Without it the string would stop after Bank.
    if (c.version >= kV0 + 6) header += Packed(U32(2) + Bytes("Bank\0Program\0", 13));
    file += Chunk(0x1300, header) + ModuleChunk(chunks) + End();
    const std::int32_t expected = c.mode == 4 ? CONTAINER_BAD_LAYOUT : 0;  // mode 4 needs its block
    ASSERT_EQ(Load(file), expected);
    // Checked before the early continue, since the mode is expected to be set even when the load
    // then fails for want of the mode 4 block.
    EXPECT_EQ(container_->GetMode(), c.mode);
    if (expected != 0) continue;
    CAppModule* m = container_->GetModule(0);
    EXPECT_EQ(m->GetSpeed(), 42);
    EXPECT_STREQ(m->GetInitialText(), old ? "a = 1;" : "b = 2;");
    CBank* texts = m->FindBank(5);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(Text(texts, 0), "hello");
    const CRefStringArray& names = container_->GetClassNames();
    if (c.version >= kV0 + 6) {
      ASSERT_EQ(names.GetCount(), 2);
      EXPECT_STREQ(names[0].CStr(), "Bank");
    } else {
      // The default list: every built-in class but Bank, and the fifteen 3-D names.
      EXPECT_EQ(names.GetCount(), 74);
      for (std::int32_t i = 0; i < names.GetCount(); ++i) EXPECT_STRNE(names[i].CStr(), "Bank");
    }
  }
}

// The 0x1700 chunk between the first header and its module is passed over without disturbing the
// walk.
TEST_F(ContainerReader, TwoProjectsEachReadWithTheirOwnVersion) {
  // The first project is old (initial text in the header), the second new; the mode and the
  // class list come from the first header only.
  Bytes file = VersionChunk(kV0 + 3) + Header(kV0 + 3, 1) + Chunk(0x1700, "scrambled") +
               ModuleChunk(Chunk(0x1000, ModuleHeader("First", kV0 + 3, "x = 1;"))) + VersionChunk(kV0 + 6) +
               Header(kV0 + 6, 1, {"Program"}) + ModuleChunk(Chunk(0x1000, ModuleHeader("Second", kV0 + 6))) + End();
  ASSERT_EQ(Load(file), 0);
  ASSERT_EQ(container_->GetModuleCount(), 2);
  EXPECT_STREQ(container_->GetCurrentModule()->GetName(), "First");
  EXPECT_STREQ(container_->GetModule(0)->GetInitialText(), "x = 1;");
  EXPECT_STREQ(container_->GetModule(1)->GetName(), "Second");
  EXPECT_EQ(Module(1)->GetVersion(), kV0 + 6);
  // Stored mode 1 means 2 at version 0x44550003 but 1 at 0x44550006, so a 2 here can only come
  // from the first header. Likewise the 74 default names below show that the second header's
  // single Program entry was not taken.
  EXPECT_EQ(container_->GetMode(), 2);
  EXPECT_EQ(container_->GetVersion(), kV0 + 3);
  EXPECT_EQ(container_->GetClassNames().GetCount(), 74);
  CRefStringArray modules;
  container_->GetModuleList(modules);
  ASSERT_EQ(modules.GetCount(), 2);
  EXPECT_STREQ(modules[1].CStr(), "Second");
}

// The version chunk must come before the 0x1000 chunk, whose layout depends on it. Inside a module
// it holds two bytes, where the one at file level holds four.
TEST_F(ContainerReader, ModuleVersionChunkChangesTheLayoutOfLaterChunks) {
  // Read with 0x44550006, the module's 0x1400 chunk sets the low half to 3: its header then
  // carries the initial text.
  const Bytes chunks = Chunk(0x1400, U16(3)) + Chunk(0x1000, ModuleHeader("M", kV0 + 3, "old text"));
  ASSERT_EQ(Load(Simple(kV0 + 6, chunks)), 0);
  EXPECT_STREQ(container_->GetModule(0)->GetInitialText(), "old text");
  EXPECT_EQ(Module(0)->GetVersion(), kV0 + 3);
}

// The same bytes are loaded twice and only setupMode differs. The 0x1800 module is left out in
// mode 0, and in mode 1 it is added after the ordinary one.
TEST_F(ContainerReader, ConfigurationModuleOnlyInSetupMode) {
  const Bytes file = VersionChunk(kV0 + 6) + Header(kV0 + 6) +
                     ModuleChunk(Chunk(0x1000, ModuleHeader("Main", kV0 + 6))) +
                     ModuleChunk(Chunk(0x1000, ModuleHeader("Setup", kV0 + 6)), true) + End();
  ASSERT_EQ(Load(file, 0), 0);
  EXPECT_EQ(container_->GetModuleCount(), 1);
  ASSERT_EQ(Load(file, 1), 0);
  ASSERT_EQ(container_->GetModuleCount(), 2);
  EXPECT_EQ(container_->GetModule(1)->IsConfigurationModule(), 1);
  EXPECT_EQ(container_->GetModule(0)->IsConfigurationModule(), 0);
}

TEST_F(ContainerReader, LayoutFailuresAnswerTheirResults) {
  const Bytes module = ModuleChunk(Chunk(0x1000, ModuleHeader("Main", kV0 + 6)));
  // Mode 4 requires this 0x1001 chunk and mode 1 refuses it. The arbitrary contents do not stop
  // the mode 4 case from loading.
  const Bytes block = Chunk(0x1001, "any");
  struct Case {
    const char* what;
    Bytes file;
    std::int32_t result;
  };
  // In the wrapping case the size 0xFFFFFFF8 plus the 8 bytes of chunk header is 0 in 32 bits, so
  // a plain 32-bit sum would appear to lie inside the file. The limit therefore has to be tested
  // without that overflow, and the answer is the same as for a chunk that is merely too long.
  const Case cases[] = {
      {"mode 4 without its block", VersionChunk(kV0 + 6) + Header(kV0 + 6, 4) + module + End(), -1},
      {"mode 4 with its block", VersionChunk(kV0 + 6) + Header(kV0 + 6, 4) + block + module + End(), 0},
      {"mode 1 with a block", VersionChunk(kV0 + 6) + Header(kV0 + 6, 1) + block + module + End(), -1},
      {"no end chunk", VersionChunk(kV0 + 6) + Header(kV0 + 6) + module, static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"no chunk at all", End(), -1},
      {"empty file", "", static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"only unknown chunks", Chunk(0x2222, "x") + End(), -1},
      {"no module", VersionChunk(kV0 + 6) + Header(kV0 + 6) + End(), CONTAINER_NO_APPLICATION},
      {"chunk past the end", VersionChunk(kV0 + 6) + U16(0x1200) + U16(0) + U32(1000) + "abc",
       static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"chunk size that wraps", VersionChunk(kV0 + 6) + U16(0x2000) + U16(0) + U32(0xFFFFFFF8) + module + End(),
       static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"unknown chunks skipped", VersionChunk(kV0 + 6) + Chunk(0x2345, "zz") + Header(kV0 + 6) + Chunk(0x0001, "") +
                                     module + Chunk(0x7000, "yyyy") + End(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.file), c.result);
  }
}

// One bad module must not cost the others: a damaged text, an overlong name and an absent external
// file each drop only their own module.
TEST_F(ContainerReader, BadModulesAreSkippedWhileTheLoadSucceeds) {
  Bytes badZlib = Packed("initial text of the module");
  // Bytes 0 to 7 are the two sizes, and 8 and 9 the zlib header. Changing 10 and 12 leaves those
  // intact, so the damage is met only while inflating.
  badZlib[10] ^= 0x55;
  badZlib[12] ^= 0x55;
  const Bytes longName(300, 'n');
  const Bytes file = VersionChunk(kV0 + 6) + Header(kV0 + 6) +
                     ModuleChunk(Chunk(0x1000, ModuleHeader("Broken", kV0 + 6)) + Chunk(0x1500, badZlib)) +
                     ModuleChunk(Chunk(0x1000, ModuleHeader(longName, kV0 + 6))) +
                     Chunk(0x1200, Counted("missing-module.mqm")) +
                     ModuleChunk(Chunk(0x1000, ModuleHeader("Good", kV0 + 6)) + Chunk(0x4444, "?") +
                                 BankChunk(BankRecord(7, "Data", {Data("d", "1234")}))) +
                     End();
  ASSERT_EQ(Load(file), 0);
  ASSERT_EQ(container_->GetModuleCount(), 1);
  // Good becomes the current module although three module chunks precede it, because the skipped
  // ones take no place in the list. Its unknown 0x4444 chunk is also ignored.
  EXPECT_STREQ(container_->GetCurrentModule()->GetName(), "Good");
  EXPECT_EQ(Text(container_->FindBank(7), 0), "1234");
}

// An external bank file is a bare bank record with no chunk around it. An external module file is
// the module's chunk list with its end chunk, but without the counted name that starts an inline
// module chunk.
TEST_F(ContainerReader, ExternalModulesAndBanksLiveBesideTheContainer) {
  const Bytes bankFile = BankRecord(5, "Texts", {Data("Title", "external text")});
  const Bytes moduleFile = Chunk(0x1000, ModuleHeader("Outside", kV0 + 6)) + ExternalBankChunk("texts.mqb") + End();
  Write(bankFile, "texts.mqb");
  Write(moduleFile, "outside.mqm");
  const Bytes file = VersionChunk(kV0 + 6) + Header(kV0 + 6) + Chunk(0x1200, Counted("outside.mqm")) + End();
  ASSERT_EQ(Load(file), 0);
  ASSERT_EQ(container_->GetModuleCount(), 1);
  EXPECT_STREQ(container_->GetModule(0)->GetName(), "Outside");
  CBank* texts = container_->FindBank(5);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(Text(texts, 0), "external text");
  EXPECT_NE(container_->FindElement("Outside://Texts/Title", 5, 1), nullptr);

  char full[64];
  container_->MakeFullPath(full, sizeof full, "x.bin");
  // The scratch folder's path may be longer than the buffer, so the expected text is cut to 63
  // characters, leaving room for the NUL.
  EXPECT_EQ(std::string(full), folder_.PathOf("x.bin").substr(0, sizeof full - 1));
  container_->MakeFullPath(full, sizeof full, "D:\\abs.bin");
  EXPECT_STREQ(full, "D:\\abs.bin");
  container_->MakeFullPath(full, sizeof full, "\\root.bin");
  EXPECT_STREQ(full, "\\root.bin");
  char small[6];
  container_->MakeFullPath(small, sizeof small, "D:\\long-name.bin");
  // Absolute and rooted names are used as they are, but still cut to the buffer: six bytes hold
  // five characters and the NUL.
  EXPECT_STREQ(small, "D:\\lo");
}

TEST_F(ContainerReader, StartOffsetForms) {
  const Bytes app = Simple(kV0 + 6, Chunk(0x1000, ModuleHeader("Main", kV0 + 6)));
  const Bytes player = "PLAYER-BYTES" + Bytes(100, 'p');
  const std::uint32_t at = static_cast<std::uint32_t>(player.size());
  InterpreterThreadRecord record;
  {
    // The marker form: the stored offset points at the first chunk.
    CFileAppContainer c(nullptr);
    EXPECT_EQ(c.LoadFile(Write(player + app, "marker.exe").c_str(), at, &record), 0);
    EXPECT_EQ(c.GetModuleCount(), 1);
  }
  {
    // The trailer form: 0xFFFFFFFF, the offset in the last 8 bytes.
    CFileAppContainer c(nullptr);
    // The last 8 bytes are a zero word followed by the offset, so the reader must go to the end of
    // the file before it can find the first chunk.
    EXPECT_EQ(c.LoadFile(Write(player + app + U32(0) + U32(at), "trailer.exe").c_str(), START_OFFSET_IN_TRAILER,
                         &record),
              0);
    EXPECT_EQ(c.GetModuleCount(), 1);
    EXPECT_EQ(c.PeekCaptureFlag(folder_.PathOf("trailer.exe").c_str(), START_OFFSET_IN_TRAILER), 0u);
  }
  {
    CFileAppContainer c(nullptr);
    // An offset of 0 in the trailer means that no application was appended, even though one is
    // present in these bytes.
    EXPECT_EQ(c.LoadFile(Write(player + app + U32(0) + U32(0), "none.exe").c_str(), START_OFFSET_IN_TRAILER, &record),
              CONTAINER_NO_APPLICATION);
  }
  {
    // A stored offset of 0: no application in the player's own file.
    const std::uint32_t saved = GetStoredStartOffset();
    // The stored offset outlives the container object, so the old value is put back below;
    // otherwise later loads in this process would see none.
    SetStoredStartOffset(START_OFFSET_NONE);
    CFileAppContainer c(nullptr);
    EXPECT_EQ(c.Load(nullptr, nullptr, &record), CONTAINER_NO_APPLICATION);
    EXPECT_EQ(c.PeekCaptureFlag(), 0u);
    SetStoredStartOffset(saved);
  }
  {
    CFileAppContainer c(nullptr);
    // A named file that is absent answers an open failure, which callers can tell apart from a
    // player with no application.
    EXPECT_EQ(c.Load(nullptr, folder_.PathOf("absent.mqc").c_str(), &record), static_cast<std::int32_t>(RESULT_OPEN_FAILED));
  }
  {
    // The capture flag of the first header.
    const Bytes captured = VersionChunk(kV0 + 6) + Chunk(0x1300, U32(7) + U32(1) + U32(0) + Packed(U32(0))) + End();
    CFileAppContainer c(nullptr);
    // The flag is the first word of the header chunk. Reading it needs no module, as this file has
    // none.
    EXPECT_EQ(c.PeekCaptureFlag(Write(player + captured, "capture.exe").c_str(), at), 7u);
  }
}

// Bank types 7, 5 and 2 go through the same element calls, but differ in what surrounds the data:
// type 5 adds a NUL in memory, and type 2 has two extra header values.
TEST_F(ContainerReader, DataElementsLoadLockAndStream) {
  const Bytes big(5000, 'z');
  const Bytes chunks = Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) +
                       BankChunk(BankRecord(7, "Data", {Data("plain", "plain bytes", false), Gap(),
                                                        Data("packed", big, true, "Sub"), Data("empty", "")})) +
                       BankChunk(BankRecord(5, "Texts", {Data("a", "first"), Data("b", Bytes("with\0nul", 8))})) +
                       BankChunk(BankRecord(2, "Anims", {Element{"clip", "", Packed("anim"), false, U16(5) + U16(6)}}));
  ASSERT_EQ(Load(Simple(kV0 + 6, chunks)), 0);
  CBank* data = container_->FindBank(7);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetElementCount(), 4);
  // A gap has a zero in the offset table. It counts as an element and keeps its index, so the
  // packed element after it is still number 2, but there is no object to return.
  EXPECT_EQ(data->GetElement(1), nullptr);
  EXPECT_EQ(data->LoadElement(1, 0), 0);
  EXPECT_EQ(data->LoadElement(9, 0), 0);
  EXPECT_EQ(data->GetElement(2)->GetIndex(), 2);
  EXPECT_STREQ(data->GetElement(2)->GetFolder(), "Sub");
  EXPECT_EQ(Text(data, 0), "plain bytes");
  EXPECT_EQ(Text(data, 2), big);
  // An empty element loads successfully with length 0, so a length of 0 does not mean that loading
  // failed.
  EXPECT_EQ(data->LoadElement(3, 0), 1);
  EXPECT_EQ(data->GetElement(3)->GetDataLength(), 0);
  EXPECT_EQ(data->FindElement("PACKED"), 2);
  EXPECT_EQ(data->FindElement("nothing"), -1);
  EXPECT_EQ(data->FindElement(nullptr), -1);

  // Locks keep the data until every lock is undone.
  ASSERT_EQ(data->LoadElement(0, 0), 1);
  // Two locks are taken, so the unload below has no effect. The first unlock answers 1 for the
  // lock that remains, the second 0, and a third stays at 0 instead of going negative. Only then
  // does another unload release the data, after which a lock is refused with 0.
  EXPECT_EQ(data->LockElement(0), 1);
  EXPECT_EQ(data->LockElement(0), 1);
  data->UnloadElement(0);
  EXPECT_EQ(data->GetElement(0)->IsLoaded(), 1);
  EXPECT_EQ(data->UnlockElement(0), 1);
  EXPECT_EQ(data->UnlockElement(0), 0);
  EXPECT_EQ(data->UnlockElement(0), 0);
  data->UnloadElement(0);
  EXPECT_EQ(data->GetElement(0)->IsLoaded(), 0);
  EXPECT_EQ(data->LockElement(0), 0);

  // Streams over unloaded data: plain bytes from the file (shared or reopened), packed ones inflated.
  for (std::int32_t mode : {0, 1}) {
    // The caller owns the stream that OpenData returns, hence the unique_ptr.
    std::unique_ptr<CInputStream> plain(data->GetElement(0)->OpenData(mode));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Size(), 11u);
    char bytes[11];
    ASSERT_EQ(plain->ReadExact(bytes, 11), RESULT_OK);
    EXPECT_EQ(std::string(bytes, 11), "plain bytes");
  }
  std::unique_ptr<CInputStream> packed(data->GetElement(2)->OpenData(0));
  ASSERT_NE(packed, nullptr);
  // Size reports the inflated length, not the much smaller number of bytes stored in the file.
  EXPECT_EQ(packed->Size(), 5000u);

  // String elements end with a NUL, which their stream covers; unloaded ones give no stream.
  CBank* texts = container_->FindBank(5);
  EXPECT_EQ(texts->GetElement(0)->OpenData(0), nullptr);
  ASSERT_EQ(texts->LoadElement(0, 0), 1);
  std::unique_ptr<CInputStream> text(texts->GetElement(0)->OpenData(0));
  ASSERT_NE(text, nullptr);
  // Five letters and the NUL. GetDataLength leaves the NUL out, which is why Text gives back
  // exactly the stored characters.
  EXPECT_EQ(text->Size(), 6u);
  EXPECT_EQ(Text(texts, 1), Bytes("with\0nul", 8));

  // The two 16-bit values lie between the folder name and the packed data, and are available
  // before the element is loaded.
  auto* anim = static_cast<CAnimElement*>(container_->FindBank(2)->GetElement(0));
  EXPECT_EQ(anim->value1, 5);
  EXPECT_EQ(anim->value2, 6);
  EXPECT_EQ(Text(container_->FindBank(2), 0), "anim");
}

// Version 0x44550001 is below 0x44550002, so the records have no version word and the packed data
// follows the folder name directly. Taking four bytes for animation values here would misread the
// sizes of the clip.
TEST_F(ContainerReader, OldBanksHaveNoVersionAndNoAnimationValues) {
  const Bytes chunks = Chunk(0x1000, ModuleHeader("Main", kV0 + 1)) +
                       BankChunk(BankRecord(2, "Anims", {Data("clip", "a1")}, false, kBankV1)) +
                       BankChunk(BankRecord(7, "Data", {Data("d", "d1")}, false, kBankV1));
  ASSERT_EQ(Load(Simple(kV0 + 1, chunks)), 0);
  EXPECT_EQ(Text(container_->FindBank(2), 0), "a1");
  EXPECT_EQ(Text(container_->FindBank(7), 0), "d1");
}

TEST_F(ContainerReader, CorruptElementDataStaysUnloaded) {
  Bytes packed = Packed(Bytes(300, 'q'));
  // Byte 9 is the second byte of the zlib header, after the two size words, so the stream is
  // damaged while both sizes stay correct.
  packed[9] ^= 0x7F;
  const Bytes chunks =
      Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) +
      BankChunk(BankRecord(7, "Data", {Element{"bad", "", packed, false, ""},
                                       Element{"huge", "", U32(0x7FFFFFFF) + U32(5) + "abcde", false, ""},
                                       Element{"short", "", U32(400) + U32(0) + "abc", false, ""}}));
  ASSERT_EQ(Load(Simple(kV0 + 6, chunks)), 0);
  CBank* data = container_->FindBank(7);
  // The three elements fail in different ways: a damaged stream, a claim of 0x7FFFFFFF bytes from
  // five stored ones, and 400 plain bytes where three were written. Their bank still loads,
  // because element data is not read until asked for.
  EXPECT_EQ(data->LoadElement(0, 0), 0);
  EXPECT_EQ(GetBankResult(), static_cast<std::int32_t>(RESULT_DATA_ERROR));
  EXPECT_EQ(data->GetElement(0)->IsLoaded(), 0);
  EXPECT_EQ(data->LoadElement(1, 0), 0);
  EXPECT_EQ(data->LoadElement(2, 0), 0);
  EXPECT_EQ(data->GetElement(2)->OpenData(0), nullptr);
}

// Unlike damaged element data, a fault in a bank's own tables drops the whole bank, while the
// module and its other banks remain.
TEST_F(ContainerReader, BankTablesThatCannotBeReadRefuseTheBank) {
  struct Case {
    const char* what;
    Bytes record;
    std::int32_t result;
  };
  const Bytes good = BankRecord(7, "Good", {Data("x", "y")});
  // One element whose table entry points 5000 bytes into a record that is far shorter.
  Bytes headerPastEnd = U32(7) + Counted("Bad") + U32(kBankV2) + U32(1) + U32(5000);
  // With four bytes per table entry, 0x40000000 entries come to 2^32 bytes, which is 0 in 32 bits.
  // The count must therefore be checked before such a product is relied on.
  Bytes countTooBig = U32(7) + Counted("Bad") + U32(kBankV2) + U32(0x40000000);
  Bytes nameTooLong = U32(7) + Counted(Bytes(260, 'b')) + U32(kBankV2) + U32(0);
  // In the palette count case the offset 8 is measured from the offset field itself: 4 bytes for
  // the field and 4 for the element count lead to the tail, which claims 1000 palettes that are
  // not there.
  const Case cases[] = {
      {"element header past the end", headerPastEnd, CONTAINER_BAD_ELEMENT},
      {"palette table past the end", BankRecord(1, "Bad", {}, true, kBankV2, U32(100000)), CONTAINER_BAD_EXTRA},
      {"palette count beyond the file", BankRecord(1, "Bad", {}, true, kBankV2, U32(8), U32(1000)),
       CONTAINER_BAD_EXTRA},
      {"count beyond the file", countTooBig, static_cast<std::int32_t>(RESULT_END_OF_DATA)},
      {"name over 259 bytes", nameTooLong, static_cast<std::int32_t>(RESULT_DATA_ERROR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad bank is the last chunk of its module, so the module's own walk is not disturbed.
    const Bytes chunks = Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) + BankChunk(good) + BankChunk(c.record);
    ASSERT_EQ(Load(Simple(kV0 + 6, chunks)), 0);
    CAppModule* m = container_->GetModule(0);
    ASSERT_EQ(m->GetBankCount(), 1);
    EXPECT_STREQ(m->GetBank(0)->GetName(), "Good");
    // Good is read before the bad bank, so the result left after the load is that of the bad one.
    EXPECT_EQ(GetBankResult(), c.result);
  }
}

TEST_F(ContainerReader, LookupsByNameIndexAndPath) {
  const Bytes chunks = Chunk(0x1000, ModuleHeader("Main", kV0 + 6)) +
                       BankChunk(BankRecord(0, "Scripts", {Data("s.src", "x = 1;")})) +
                       BankChunk(BankRecord(1, "Pictures", {}, true, kBankV2, U32(0))) +
                       BankChunk(BankRecord(7, "Data", {Data("Ball", "1", true, "Pictures"), Data("Cube", "2")}));
  const Bytes second = Chunk(0x1000, ModuleHeader("Other", kV0 + 6)) +
                       BankChunk(BankRecord(7, "More", {Data("Ball", "3")}));
  const Bytes file =
      VersionChunk(kV0 + 6) + Header(kV0 + 6) + ModuleChunk(chunks) + ModuleChunk(second) + End();
  ASSERT_EQ(Load(file), 0);
  CElement* ball = container_->FindElement("Pictures/Ball", 7, 1);
  ASSERT_NE(ball, nullptr);
  EXPECT_STREQ(ball->GetName(), "Ball");
  // The type argument is 1, yet the type 7 element is found: a bank named in the path decides, and
  // letter case is ignored in every part.
  EXPECT_EQ(container_->FindElement("main://DATA/pictures/ball", 1, 1), ball);
  EXPECT_EQ(container_->FindElement("Cube", 7, 1), container_->GetElement(1, 7, 1));
  // The third argument hides script banks, type 0. With 1 the script is not found even by its full
  // path; with 0 it is.
  EXPECT_EQ(container_->FindElement("Main://Scripts/s.src", 0, 1), nullptr);
  EXPECT_NE(container_->FindElement("Main://Scripts/s.src", 0, 0), nullptr);
  EXPECT_EQ(container_->GetElement(0, 0, 1), nullptr);
  EXPECT_EQ(container_->FindElement("Other://More/Ball", 7, 1)->GetBank()->GetType(), 7);
  EXPECT_EQ(container_->FindBankByPath("data"), container_->FindBank(7));
  EXPECT_EQ(container_->FindBankByPath("OTHER://more"), container_->GetModule(1)->GetBank(0));
  // More belongs to the second module, and a bank name without a module is looked up only in the
  // current one.
  EXPECT_EQ(container_->FindBankByPath("More"), nullptr);
  char path[64];
  ball->GetPath(path, sizeof path);
  EXPECT_STREQ(path, "Main://Data/Pictures/Ball");

  CRefStringArray banks;
  // Lists the bank types to leave out and must finish with BANK_TYPE_LIST_END, which marks where
  // it stops. Leaving out type 0 takes Scripts from the three banks.
  const std::int32_t withoutScripts[] = {0, BANK_TYPE_LIST_END};
  container_->GetBankList("MAIN", banks, withoutScripts);
  ASSERT_EQ(banks.GetCount(), 2);
  EXPECT_STREQ(banks[0].CStr(), "Pictures");

  // Switching modules changes what names mean.
  container_->SetCurrentModule(container_->GetModule(1));
  container_->FindElement("Ball", 7, 1)->GetPath(path, sizeof path);
  EXPECT_STREQ(path, "Other://More/Ball");
  // A null module selects the first one again rather than leaving the container without a current
  // module.
  container_->SetCurrentModule(nullptr);
  EXPECT_EQ(container_->GetCurrentModule(), container_->GetModule(0));

  // OpenResource takes either an element path or a file path. Cube holds the single byte "2",
  // hence size 1; the absent file gives null, and the container's own file can be opened while it
  // is loaded.
  std::unique_ptr<CInputStream> resource(container_->OpenResource("Main://Data/Cube", 1, 0));
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->Size(), 1u);
  EXPECT_EQ(container_->OpenResource(folder_.PathOf("nothing-here").c_str(), 1, 0), nullptr);
  std::unique_ptr<CInputStream> fileResource(container_->OpenResource(folder_.PathOf("app.mqc").c_str(), 1, 0));
  EXPECT_NE(fileResource, nullptr);
}

// Equal hashes for names that differ only in case agree with the lookups above, which ignore case
// as well.
TEST(ContainerNames, HashIgnoresLetterCase) {
  EXPECT_EQ(ContainerNameHash("Main://Data/Ball"), ContainerNameHash("MAIN://data/BALL"));
  EXPECT_EQ(ContainerNameHash(""), 0);
  // Bytes are signed: a high byte lowers the sum.
  EXPECT_EQ(ContainerNameHash("\xC0"), static_cast<std::int8_t>(0xC0));
}

}  // namespace
