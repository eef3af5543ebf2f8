// marquee-pack end to end in-process: refused manifests name their line, exit non-zero and leave
// no file behind; players are patched into executable copies or refused.
#include "tools/pack/pack_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives a test its own folder on the real file system and runs the tool in-process through Pack,
// which keeps the two output streams of the latest run for the checks that follow.
class PackFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number in the name keeps test processes that run at the same time from working in
    // one folder, where Files() would see the files of both.
    std::random_device seed;
    folder_ = fs::temp_directory_path() / ("marquee-pack-test-" + std::to_string(seed()));
    fs::create_directories(folder_);
  }
  // Removes whatever a run left as well, so a failed expectation does not leave files for later
  // runs.
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The unnamed stream is closed at the end of the statement, so the text is on disk before Pack
  // reads it. Binary mode keeps line ends such as \r\n exactly as the case spells them.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  void WriteBytes(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty, so a test that needs the file to exist has to
  // check Files() or the size as well.
  Bytes Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The arguments start after the program name, as RunPack expects them. Both texts are replaced
  // on each call, so a test with several runs must check message_ before the next one.
  int Pack(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = RunPack(args, out, err);
    output_ = out.str();
    message_ = err.str();
    return status;
  }

  // Only the files the test wrote itself are left.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      // Folders are left out, so one that a test or the tool creates does not count as a file left
      // behind. Names are relative to the test folder, such as out/sub/a.mqm.
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder_).string());
    }
    // Directory iteration has no fixed order; sorting lets the tests compare with a list written
    // in alphabetical order.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  // What the latest Pack call wrote to its normal stream; the help text goes there.
  std::string output_;
  // What the latest Pack call wrote to its error stream, also printed when an expectation on it
  // fails.
  std::string message_;
};

// One manifest that must be refused with exit status 2. 'message' is only a fragment of the
// expected text, while 'line' is counted from 1 and must match exactly.
struct RefusedManifest {
  // Becomes the last part of the test name, so it must be unique among the cases and made of
  // letters and digits.
  const char* what;
  const char* manifest;
  int line;
  const char* message;
};

// PackFolder already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring in a second Test base.
class PackRefusedManifest : public PackFolder, public ::testing::WithParamInterface<RefusedManifest> {};

// Checks the exit status, the position and the fragment of the message, and the folder's contents
// for each refused manifest.
TEST_P(PackRefusedManifest, NamesTheLineAndLeavesNoFile) {
  const RefusedManifest& c = GetParam();
  Write("app.pack", c.manifest);
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc")}), 2);
  const std::string where = Path("app.pack") + ":" + std::to_string(c.line) + ": ";
  // rfind with position 0 can only match at the very start, which makes this a prefix test.
  EXPECT_EQ(message_.rfind("marquee-pack: " + where, 0), 0u) << message_;
  EXPECT_NE(message_.find(c.message), std::string::npos) << message_;
  // Also catches temporary files. When an external name is used twice, RunPack has already written
  // the first file under its temporary name before it meets the second, and the OutputSet must
  // remove it.
  EXPECT_EQ(Files(), std::vector<std::string>{"app.pack"});
}

// Each manifest is fine up to the line named.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackRefusedManifest,
    ::testing::Values(
        RefusedManifest{"UnknownStatement", "version 0x44550006\nmodul Main\n", 2, "unknown statement 'modul'"},
        RefusedManifest{"UnknownKey", "module Main sped=3\n", 1, "unknown key sped for module"},
        RefusedManifest{"ExtraWord", "module Main extra\n", 1, "unexpected word 'extra'"},
        RefusedManifest{"KeyTwice", "module Main speed=1 speed=2\n", 1, "the key speed is given twice"},
        RefusedManifest{"BadNumber", "module Main speed=fast\n", 1, "speed must be a number"},
        RefusedManifest{"NumberTooLarge", "module Main speed=65536\n", 1, "speed must lie between 0 and 65535"},
        RefusedManifest{"VersionOutOfRange", "version 0x44550007\n", 1, "the version must lie between"},
        RefusedManifest{"BankOutsideModule", "version 0x44550006\nbank script S\n", 2, "bank belongs to a module"},
        RefusedManifest{"ElementOutsideBank", "module M\nelement E data=\"x\"\n", 2, "element belongs to a bank"},
        RefusedManifest{"ElementAfterTopLevelChunk", "module M\nbank string S\nchunk 0x1001\nelement E data=\"x\"\n",
                        4, "element belongs to a bank"},
        RefusedManifest{"UnknownBankType", "module M\nbank pictures P\n", 2, "the bank type must be"},
        RefusedManifest{"ElementWithoutData", "module M\nbank string S\nelement E\n", 3, "element needs data="},
        RefusedManifest{"BareWordAsContent", "module M\nbank string S\nelement E data=hello\n", 3,
                        "data must be a quoted text, @file, hex:digits or <<END"},
        RefusedManifest{"OddHex", "module M\nbank binary B\nelement E data=hex:ABC\n", 3,
                        "an odd number of hexadecimal digits"},
        RefusedManifest{"UnterminatedQuote", "module M\nbank string S\nelement E data=\"open\n", 3,
                        "does not end on its line"},
        RefusedManifest{"NulInFileName", "module M\nbank binary B\nelement E data=@\"a.bin\\0x\"\n", 3,
                        "the file name for data holds a NUL byte"},
        RefusedManifest{"UnknownEscape", "module M\nbank string S\nelement E data=\"\\q\"\n", 3,
                        "unknown escape \\q"},
        RefusedManifest{"UnterminatedHeredoc", "module M\nbank script S\nelement E data=<<END\nx = 1;\n", 3,
                        "has no end line 'END'"},
        RefusedManifest{"LineAfterAHeredoc", "module M\nbank script S\nelement E data=<<END\na\nEND\r\nbogus\n", 6,
                        "unknown statement 'bogus'"},
        RefusedManifest{"NameTooLong",
                        "module M\nbank string "
                        "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"
                        "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"
                        "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS\n",
                        2, "longer than 259 bytes"},
        RefusedManifest{"Mode4BeforeVersion5", "version 0x44550004\nheader mode=4\n", 2,
                        "mode 4 is stored from container version 0x44550005"},
        RefusedManifest{"ModeWithoutModeField", "version 0x44550000\nheader mode=2\n", 2,
                        "the mode is stored from container version 0x44550001"},
        RefusedManifest{"ClassesBeforeVersion6", "version 0x44550005\nheader classes=\"Sprite\"\n", 2,
                        "the class list is stored from container version 0x44550006"},
        RefusedManifest{"BankVersionBeforeVersion2", "version 0x44550001\nmodule M\nbank string S version=0x16740002\n",
                        3, "a bank version is stored from container version 0x44550002"},
        RefusedManifest{"ElementInImageBank", "module M\nbank image I\nelement E data=\"x\"\n", 3,
                        "written with image"},
        RefusedManifest{"ImageInDataBank", "module M\nbank binary B\nimage E pixels=hex:00 width=1 height=1 bpp=8\n", 3,
                        "image elements belong in an image bank"},
        RefusedManifest{"ValuesOutsideAnimations", "module M\nbank binary B\nelement E data=\"x\" values=1,2\n", 3,
                        "values belong to animation elements"},
        RefusedManifest{"ExternalOutsideTheFolder", "module M external=../up.mqm\n", 1,
                        "external names a file in the output's folder"},
        RefusedManifest{"ContentForAReference", "module external-ref=other.mqm\nbank string S\n", 2,
                        "has no content here"},
        RefusedManifest{"KeysForAModuleReference", "module external-ref=other.mqm speed=4\n", 1,
                        "only named here: speed has nothing to set"},
        RefusedManifest{"KeysForABankReference", "module M\nbank string S external-ref=s.mqb version=1\n", 2,
                        "only named here: version has nothing to set"},
        RefusedManifest{"SameExternalTwice", "module A external=m.mqm\nmodule B external=m.mqm\n", 2,
                        "would be written twice"},
        RefusedManifest{"BadForm", "form sideways\n", 1, "form must be marker or trailer"},
        RefusedManifest{"ImageWithoutSource", "module M\nbank image I\nimage P width=1 height=1 bpp=8\n", 3,
                        "exactly one of imagefile=, pixels= and decode="},
        RefusedManifest{"ImageWithTwoSources",
                        "module M\nbank image I\nimage P pixels=hex:00 decode=@x.bmp width=1 height=1 bpp=8\n", 3,
                        "exactly one of imagefile=, pixels= and decode="},
        RefusedManifest{"PixelsWithoutSize", "module M\nbank image I\nimage P pixels=hex:00 bpp=8\n", 3,
                        "raw pixels need width, height and bpp"},
        RefusedManifest{"OddDepth", "module M\nbank image I\nimage P pixels=hex:00 width=1 height=1 bpp=12\n", 3,
                        "bpp must be 8, 15, 16, 24 or 32"},
        RefusedManifest{"PixelCountWrong", "module M\nbank image I\nimage P pixels=hex:0000 width=2 height=2 bpp=8\n",
                        3, "pixels: 2 bytes, expected 4 (rows as they are) or 8 (rows padded to 32 bits)"},
        RefusedManifest{"MaskSizeWrong",
                        "module M\nbank image I\nimage P pixels=hex:0000 width=2 height=1 bpp=8 mask=hex:FF\n", 3,
                        "mask: 1 bytes, expected width x height = 2"},
        RefusedManifest{"MaskInOldBank",
                        "version 0x44550006\nmodule M\nbank image I version=0x16740001\n"
                        "image P pixels=hex:00 width=1 height=1 bpp=8 mask=hex:FF\n",
                        4, "image flags and masks are stored from bank version 0x16740002"},
        RefusedManifest{"UndecodableFile", "module M\nbank image I\nimage P decode=hex:00112233\n", 3,
                        "decode: the image codec does not read the file"},
        RefusedManifest{"UnreadableImageFile", "module M\nbank image I\nimage P imagefile=\"not an image\"\n", 3,
                        "imagefile: the image codec does not read the file"},
        RefusedManifest{"FileWithoutItsMask", "module M\nbank image I\nimage P decode=@" PACK_TEST_DATA "/rgb.bmp mask=yes\n",
                        3, "mask=yes: the image file carries no mask"},
        RefusedManifest{"SizeOfADecodedImage",
                        "module M\nbank image I\nimage P decode=@" PACK_TEST_DATA "/rgb.bmp width=3\n", 3,
                        "a decoded image takes its size from the file"},
        RefusedManifest{"PaletteOutsideImageBanks", "module M\nbank string S\npalette grey\n", 3,
                        "a palette table belongs to an image bank"},
        RefusedManifest{"PaletteOfWrongSize", "module M palette=hex:000000\n", 1,
                        "must be grey or 768 (RGB) or 1024 (RGB and flags) bytes, not 3"}),
    [](const auto& info) { return std::string(info.param.what); });

// A file that a manifest line names and that cannot be read: exit 3, the line named, nothing written.
struct UnreadableFile {
  // Used as the last part of the test name, under the same rules as in RefusedManifest.
  const char* what;
  const char* manifest;
  // Counted over all lines of the manifest, blank ones included: the first case has an empty third
  // line and expects 4.
  int line;
  const char* message;
};

// A suite of its own because the status differs: 3 for a file problem instead of 2 for a refused
// manifest.
class PackUnreadableFile : public PackFolder, public ::testing::WithParamInterface<UnreadableFile> {};

// Status 3 together with a line number means the failure travels as a PackError with its own
// status; RunPack prints no line for a FileProblem.
TEST_P(PackUnreadableFile, IsAFileProblemOfItsLine) {
  const UnreadableFile& c = GetParam();
  Write("app.pack", c.manifest);
  // Made for every case but needed only by those that name @folder. It stays empty, so it does not
  // show up in Files().
  fs::create_directories(folder_ / "folder");
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc")}), 3);
  const std::string where = Path("app.pack") + ":" + std::to_string(c.line) + ": ";
  EXPECT_EQ(message_.rfind("marquee-pack: " + where, 0), 0u) << message_;
  EXPECT_NE(message_.find(c.message), std::string::npos) << message_;
  EXPECT_EQ(Files(), std::vector<std::string>{"app.pack"});
}

// A case checks a single fragment, so the missing file is covered twice: once for the key at the
// start of the message, once for the file name and the system's reason at its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackUnreadableFile,
    ::testing::Values(
        UnreadableFile{"MissingFile", "module M\nbank binary B\n\nelement E data=@nowhere.bin\n", 4,
                       "data: cannot read the file "},
        UnreadableFile{"MissingFileNamed", "module M\nbank binary B\nelement E data=@nowhere.bin\n", 3,
                       "nowhere.bin: The system cannot find the file specified."},
        UnreadableFile{"FolderAsData", "module M\nbank binary B\nelement E data=@folder\n", 3,
                       "/folder: Access is denied."},
        UnreadableFile{"MissingImage", "module M\nbank image I\nimage P decode=@none.bmp\n", 3,
                       "none.bmp: The system cannot find the file specified."},
        UnreadableFile{"FolderAsPalette", "module M palette=@folder\n", 1, "palette: cannot read the file"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PackFolder, AnEmptyManifestIsRefused) {
  // The second text has a comment, an empty line and a line of blanks; the lexer yields no
  // statement for them, which makes it equal to the empty text.
  for (const char* text : {"", "# nothing but a comment\n\n   \n"}) {
    Write("app.pack", text);
    EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc")}), 2) << text;
    EXPECT_EQ(message_, "marquee-pack: " + Path("app.pack") + ": the manifest holds no statement\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"app.pack"});
  }
}

// The refused line is the last one, after module A has named an external file whose place is
// already taken. Neither that older file nor the older output may be touched.
TEST_F(PackFolder, ARefusedManifestKeepsAnOlderOutputAndItsExternalFiles) {
  // ABC has three hexadecimal digits, half a byte too many or too few, and this is what gets the
  // manifest refused.
  Write("app.pack", "module A external=a.mqm\nmodule B\nbank binary B\nelement E data=hex:ABC\n");
  Write("out.mqc", "old");
  Write("a.mqm", "old module");
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc")}), 2);
  EXPECT_EQ(Read("out.mqc"), Bytes({'o', 'l', 'd'}));
  // "old module" is ten bytes long; an unchanged size stands for an unchanged file here.
  EXPECT_EQ(Read("a.mqm").size(), 10u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.mqm", "app.pack", "out.mqc"}));
}

TEST_F(PackFolder, WritesTheContainerAndItsExternalFilesBesideIt) {
  Write("app.pack", "version 0x44550006\nmodule A external=sub/a.mqm\nbank binary B external=b.mqb\n"
                    "element E data=\"e\"\n");
  // The output's own folder has to exist beforehand. Only folders below it, here out/sub, are
  // created by the tool.
  fs::create_directories(folder_ / "out");
  // ASSERT ends the test on a failed run, since the file list would only repeat the failure; the
  // tool's message is printed instead.
  ASSERT_EQ(Pack({Path("app.pack"), "-o", Path("out/app.mqc")}), 0) << message_;
  EXPECT_EQ(Files(), (std::vector<std::string>{"app.pack", "out/app.mqc", "out/b.mqb", "out/sub/a.mqm"}));
}

// Covers the replacing of both kinds of file, the container and an external one, in a single
// commit.
TEST_F(PackFolder, AWrittenContainerReplacesAnOlderOneAndLeavesNoTemporaryFile) {
  Write("app.pack", "version 0x44550006\nmodule A external=a.mqm\n");
  Write("out.mqc", "old");
  Write("a.mqm", "old module");
  // This is the temporary name OutputSet gives to out.mqc. Add deletes such a leftover before
  // writing, and the commit moves the new file away from that name, so it must be gone afterwards.
  Write("out.mqc.pack-partial", "left by a run that did not end");
  ASSERT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc")}), 0) << message_;
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.mqm", "app.pack", "out.mqc"}));
  const Bytes out = Read("out.mqc");
  // Stops the test before the bytes are indexed if the file is empty or cut short.
  ASSERT_GE(out.size(), 4u);
  // The low byte comes first: bytes 00 14 give 0x00 | (0x14 << 8) = 0x1400.
  EXPECT_EQ(out[0] | (out[1] << 8), 0x1400);  // the version chunk's id
  // The old text had ten bytes, so another size means that the file was replaced. The check
  // depends on the new module file not being ten bytes long too.
  EXPECT_NE(Read("a.mqm").size(), 10u);
}

// A command line that must end with status 1. The names in it need no files behind them, because
// RunPack returns before it opens anything.
struct BadCommandLine {
  const char* what;
  std::vector<std::string> args;
};

class PackCommandLine : public PackFolder, public ::testing::WithParamInterface<BadCommandLine> {};

// Looks for the usage line anywhere in the message, because some refusals print a specific
// complaint before it and others print the usage alone.
TEST_P(PackCommandLine, IsRefusedWithTheUsage) {
  EXPECT_EQ(Pack(GetParam().args), 1);
  EXPECT_NE(message_.find("usage: marquee-pack MANIFEST -o OUTPUT [--player PLAYER]"), std::string::npos);
}

// The cases reach different exits of RunPack. Without a manifest or an output the argument loop
// ends normally and the check behind it refuses; a final -o with no value, a second manifest and
// an unknown option are unexpected arguments; a second -o is reported as given twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackCommandLine,
    ::testing::Values(BadCommandLine{"Nothing", {}}, BadCommandLine{"NoOutput", {"app.pack"}},
                      BadCommandLine{"NoManifest", {"-o", "out"}},
                      BadCommandLine{"OutputWithoutName", {"app.pack", "-o"}},
                      BadCommandLine{"TwoManifests", {"a.pack", "b.pack", "-o", "out"}},
                      BadCommandLine{"UnknownOption", {"a.pack", "-o", "out", "--fast"}},
                      BadCommandLine{"TwoOutputs", {"a.pack", "-o", "x", "-o", "y"}}),
    [](const auto& info) { return std::string(info.param.what); });

// No line number is expected, as the manifest itself could not be read. The folder stays empty
// because this test writes no file.
TEST_F(PackFolder, AMissingManifestIsAFileProblem) {
  EXPECT_EQ(Pack({Path("none.pack"), "-o", Path("out.mqc")}), 3);
  EXPECT_EQ(message_, "marquee-pack: cannot read " + Path("none.pack") + ": The system cannot find the file specified.\n");
  EXPECT_TRUE(Files().empty());
}

// Both paths go through the same reading function, so the same wording is expected for a folder in
// either role.
TEST_F(PackFolder, AFolderAsTheManifestOrThePlayerIsAFileProblem) {
  fs::create_directories(folder_ / "folder");
  EXPECT_EQ(Pack({Path("folder"), "-o", Path("out.mqc")}), 3);
  EXPECT_EQ(message_, "marquee-pack: cannot read " + Path("folder") + ": Access is denied.\n");
  Write("app.pack", "module M\n");
  // The manifest is fine here, so the run gets as far as the player. The output does not exist
  // yet, so it cannot be taken for the same file, and reading the folder is what fails.
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("saver"), "--player", Path("folder")}), 3);
  EXPECT_EQ(message_, "marquee-pack: cannot read " + Path("folder") + ": Access is denied.\n");
  // The container was already built in memory at that point, but no output file may have been
  // started.
  EXPECT_EQ(Files(), std::vector<std::string>{"app.pack"});
}

// Help goes to the normal stream with status 0, and the error stream stays empty.
TEST_F(PackFolder, HelpPrintsTheUsageAndDoesNothingElse) {
  EXPECT_EQ(Pack({"--help"}), 0);
  EXPECT_EQ(output_.rfind("usage: marquee-pack MANIFEST -o OUTPUT [--player PLAYER]\n", 0), 0u) << output_;
  EXPECT_EQ(message_, "");
  // --help also wins behind a complete command line: it returns from the argument loop before the
  // manifest is opened. app.pack does not exist here, so trying to read it would give status 3.
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("out.mqc"), "--help"}), 0);
  EXPECT_TRUE(Files().empty());
}

// --player: the copy keeps the player's bytes and file mode, with the container behind it.
const Bytes kMarker = {0x77, 0x77, 0x12, 0x57, 0x08, 0x04};

Bytes PlayerWith(int markers) {
  Bytes p = {'E', 'L', 'F'};
  for (int i = 0; i < markers; ++i) {
    p.insert(p.end(), kMarker.begin(), kMarker.end());
    // Four zero bytes for the offset field, then one more byte so that the field is not the end of
    // the player.
    p.insert(p.end(), {0, 0, 0, 0, 'd'});
  }
  return p;
}

// Reads the low byte first and does not check the range, so at + 3 must lie inside the vector. The
// top byte is cast before its shift because a value from 0x80 up, shifted by 24, does not fit a
// signed int.
std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// 'markers' is how many markers the player gets, 'form' is the word behind the manifest's form
// statement. An empty 'message' is found in any text, so successful cases check nothing there.
struct PlayerCase {
  const char* what;
  int markers;
  const char* form;
  int status;
  const char* message;
};

class PackPlayer : public PackFolder, public ::testing::WithParamInterface<PlayerCase> {};

// Runs one player through the tool and checks that the player itself is unchanged in every case,
// then either that no output exists or that the copy is patched in the right places.
TEST_P(PackPlayer, PatchesACopyOrLeavesNothing) {
  const PlayerCase& c = GetParam();
  Write("app.pack", std::string("form ") + c.form + "\nversion 0x44550006\nmodule M\n");
  const Bytes player = PlayerWith(c.markers);
  WriteBytes("player", player);
  // Sets a mode that includes execute bits, which a newly created file would not normally have, so
  // that the comparison at the end can tell a copied mode from a default one.
  fs::permissions(Path("player"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(Pack({Path("app.pack"), "--player", Path("player"), "-o", Path("saver")}), c.status);
  EXPECT_NE(message_.find(c.message), std::string::npos) << message_;
  EXPECT_EQ(Read("player"), player);
  // A refused player leaves nothing more to look at; the checks below would index into an empty
  // vector.
  if (c.status != 0) {
    EXPECT_EQ(Files(), (std::vector<std::string>{"app.pack", "player"}));
    return;
  }
  Bytes out = Read("saver");
  const bool trailer = std::string(c.form) == "trailer";
  // The field lies at 3 + 6 = 9, behind the opening bytes and the marker. It holds 14, the size of
  // the player, in the marker form and 0xFFFFFFFF in the trailer form.
  EXPECT_EQ(Read32(out, 9), trailer ? 0xFFFFFFFFu : player.size());
  if (trailer) {
    // In the trailer form the start offset is in the last four bytes of the file instead.
    EXPECT_EQ(Read32(out, out.size() - 4), player.size());
  }
  // The container starts with its version chunk.
  EXPECT_EQ(Read32(out, player.size()), 0x00001400u);
  // The version value follows the first eight bytes of the container.
  EXPECT_EQ(Read32(out, player.size() + 8), 0x44550006u);
  // RunPack passes the player as the file whose mode the output takes; it is copied first and then
  // overwritten with the new bytes.
  EXPECT_EQ(fs::status(Path("saver")).permissions(), fs::status(Path("player")).permissions());
}

// The marker is searched before the form is looked at, so each refusal needs to be tried with only
// one of the two forms.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackPlayer,
    ::testing::Values(PlayerCase{"MarkerForm", 1, "marker", 0, ""}, PlayerCase{"TrailerForm", 1, "trailer", 0, ""},
                      PlayerCase{"NoMarker", 0, "marker", 2, "holds no start-offset marker"},
                      PlayerCase{"TwoMarkers", 2, "trailer", 2, "marker 2 times"}),
    [](const auto& info) { return std::string(info.param.what); });

// Refused with status 2 as a bad request, not 3 as a file problem. The check comes before any
// output file is started, so the player must read back byte for byte.
TEST_F(PackFolder, TheOutputCannotBeThePlayer) {
  Write("app.pack", "module M\n");
  WriteBytes("player", PlayerWith(1));
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("player"), "--player", Path("player")}), 2);
  EXPECT_NE(message_.find("would replace the player itself"), std::string::npos) << message_;
  EXPECT_EQ(Read("player"), PlayerWith(1));
}

// A player that cannot be opened is not taken for the output file, so the run goes on to read it
// and ends with status 3 there.
TEST_F(PackFolder, AMissingPlayerIsAFileProblem) {
  Write("app.pack", "module M\n");
  EXPECT_EQ(Pack({Path("app.pack"), "-o", Path("saver"), "--player", Path("nothing")}), 3);
  EXPECT_EQ(Files(), std::vector<std::string>{"app.pack"});
}

}  // namespace
