// The program state: identifier ids, source registration and its limits, moving a program
// between objects, and what a failed compile leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/file_handles.h"
#include "engine/tests/compiler_test_support.h"
#include "platform/system/scratch_folder.h"

using namespace token_record;

namespace {

// Ids stand for names without regard to case, so two spellings of one identifier compare equal by
// id alone.
TEST(IdentifierPoolTest, NamesThatDifferOnlyInCaseShareOneId) {
  CIdentifierPool pool;
  std::int32_t id = pool.Intern("Counter");
  EXPECT_EQ(pool.Intern("COUNTER"), id);
  EXPECT_EQ(pool.Intern("counter"), id);
  EXPECT_NE(pool.Intern("Counter2"), id);
  EXPECT_NE(pool.Intern("Countex"), id);
  // The first spelling is kept; the id is bucket << 16 | index.
  EXPECT_STREQ(pool.Name(id), "Counter");
  // The 7 is the length of the name. As the first name in its bucket, it gets index 0 in the low
  // 16 bits.
  EXPECT_EQ(id >> 16, CIdentifierPool::BucketOf("Counter", 7));
  EXPECT_EQ(id & 0xFFFF, 0);
  // Windows-1252 letters whose cases are not 0x20 apart still meet: 0x8A and 0x9A, 0x9F and 0xFF.
  std::int32_t upper = pool.Intern("\x8A" "ab\x9F");
  // The literal is in two pieces because A and B are hex digits: written together, they would be
  // read as part of the \x9A escape.
  EXPECT_EQ(pool.Intern("\x9A" "AB\xFF"), upper);
  EXPECT_EQ(pool.Intern("\xC0"), pool.Intern("\xE0"));
  EXPECT_EQ(pool.Name(-1), nullptr);
  EXPECT_EQ(pool.Name(31 << 16), nullptr);
  EXPECT_EQ(pool.Name(32 << 16), nullptr);
}

// Eight capital letters in four pairs whose sums are equal, so every name lands in one bucket.
std::string SameBucketName(int k) {
  // Writes k in base 26, lowest digit first, each digit as a letter and its mirror: 0 gives
  // AZAZAZAZ, 17 gives RIAZAZAZ, 27 gives BYBYAZAZ. Each pair sums to 'A' + 'Z'. Four digits give
  // 456976 different names, more than the 65537 needed, and with capitals only, no two of them
  // merge by case.
  std::string name;
  for (int i = 0; i < 4; ++i) {
    int digit = k % 26;
    k /= 26;
    name += static_cast<char>('A' + digit);
    name += static_cast<char>('Z' - digit);
  }
  return name;
}

TEST(IdentifierPoolTest, ABucketHoldsAtMost65536Names) {
  CIdentifierPool pool;
  const std::int32_t bucket = CIdentifierPool::BucketOf("AZAZAZAZ", 8);
  for (int k = 0; k < 65536; ++k) {
    std::int32_t id = pool.Intern(SameBucketName(k).c_str());
    // The index has 16 bits, so 65535 is the last that fits; 65536 would carry into the bucket
    // number. The 65537th name is therefore refused with -1.
    ASSERT_EQ(id, (bucket << 16) | k);
  }
  EXPECT_EQ(pool.Intern(SameBucketName(65536).c_str()), -1);
  // Names already there keep their ids; other buckets still take names.
  EXPECT_EQ(pool.Intern(SameBucketName(17).c_str()), (bucket << 16) | 17);
  EXPECT_GE(pool.Intern("x"), 0);
}

TEST(IdentifierPoolTest, AFullBucketStopsTheCompileWithError15AtTheName) {
  std::string text;
  for (int k = 0; k <= 65536; ++k) text += SameBucketName(k) + ";\n";
  CompileOutcome outcome = Compile(text);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.code, 15);
  EXPECT_EQ(outcome.line, 65536);
  EXPECT_EQ(outcome.column, 0);
}

TEST(SourceRegistrationTest, OwnedTextsAreCopiedAndFreeIndexesReused) {
  CTokenInfos program;
  char text[] = "abc";
  EXPECT_EQ(program.AddSourceText(text, 3, kSourceOwnsText, "One", 7), 0);
  EXPECT_EQ(program.AddSourceText(text, 3, 0, nullptr, 8), 1);
  // Changing the caller's buffer tells the two kinds apart: source 0 has its own copy, while
  // source 1 still points at this buffer, which must outlive its use.
  text[0] = 'X';
  EXPECT_STREQ(program.GetSourceText(0), "abc");
  EXPECT_EQ(program.GetSourceText(1), text);
  EXPECT_STREQ(program.GetSourceName(0), "One");
  EXPECT_EQ(program.GetSourceName(1), nullptr);
  EXPECT_EQ(program.GetSourceExtra(0), 7);
  EXPECT_EQ(program.GetSourceFlags(0), kSourceOwnsText);
  EXPECT_EQ(program.GetSourceCount(), 2);
  EXPECT_EQ(program.GetSourceText(2), nullptr);
  // Only the given length is copied, and a NUL ends it.
  EXPECT_EQ(program.AddSourceText("defgh", 2, kSourceOwnsText | kSourceMain, "Two", 0), 2);
  EXPECT_STREQ(program.GetSourceText(2), "de");
}

TEST(SourceRegistrationTest, MoreThan255SourcesAreRefusedNamingTheFirstThatDoesNotFit) {
  CTokenInfos program;
  std::vector<std::string> names;
  for (int i = 0; i < 256; ++i) names.push_back("Source" + std::to_string(i));
  for (int i = 0; i < 255; ++i) program.AddSourceText("a;", 2, kSourceOwnsText, names[i].c_str(), 0);
  // 255 sources are still accepted, so the failure below comes from the one added after this
  // compile.
  ASSERT_TRUE(CompileInto(program));
  program.AddSourceText("b;", 2, kSourceOwnsText, names[255].c_str(), 0);
  ASSERT_FALSE(CompileInto(program));
  EXPECT_EQ(program.GetErrorCode(), 15);
  EXPECT_STREQ(program.GetLastError()->GetSourceName(), "Source255");
  // The error concerns a whole source and no place in it: it carries the source's name, but line
  // -1.
  EXPECT_EQ(program.GetLastError()->Line(), -1);
  char text[64];
  program.GetErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Error #15.");
}

TEST(SourceRegistrationTest, ASourceBeyond16MegabytesIsRefusedAndOneBelowIsPositionedExactly) {
  const std::size_t limit = std::size_t{1} << 24;
  // With the '#' the text is 2^24 - 1 bytes long, one below the refused length. It is a single
  // line, so the column of the error equals the offset, 16777214.
  std::string text(limit - 2, ' ');
  text += '#';  // at offset 2^24 - 2: the largest offsets still fit in a position
  CTokenInfos program;
  program.AddSourceText(text.data(), static_cast<std::int32_t>(text.size()), 0, "Big", 0);
  ASSERT_FALSE(CompileInto(program));
  EXPECT_EQ(program.GetErrorCode(), 16);
  EXPECT_EQ(program.GetLastError()->Column(), static_cast<std::int32_t>(limit - 2));

  // The first program's source is not owned and points into this string, so that program must not
  // be compiled or read again from here on.
  text.assign(limit, ' ');
  CTokenInfos huge;
  huge.AddSourceText(text.data(), static_cast<std::int32_t>(text.size()), 0, "Huge", 0);
  ASSERT_FALSE(CompileInto(huge));
  EXPECT_EQ(huge.GetErrorCode(), 15);
  EXPECT_STREQ(huge.GetLastError()->GetSourceName(), "Huge");
}

TEST(ProgramStateTest, MoveFromTakesEverythingAndLeavesTheOtherEmpty) {
  CTokenInfos compiled;
  compiled.AddSourceText("While (a) b;", 12, kSourceOwnsText, "Main", 3);
  ASSERT_TRUE(CompileInto(compiled));
  // The compile succeeded and left no error to carry over, so one is set by hand to show that the
  // move takes it too.
  compiled.SetLastError(CIError(21, 0, "Main", 1, 2));
  const std::int32_t length = compiled.GetCodeLength();
  // Copied before the move, because afterwards compiled no longer has the code to compare with.
  std::vector<std::uint8_t> code(compiled.GetCode(), compiled.GetCode() + length);

  CTokenInfos running;
  running.AddSourceText("old", 3, kSourceOwnsText, "Old", 0);  // freed by the move
  running.SetLastError(CIError(5, 0, nullptr, 0, 0));
  running.MoveFrom(compiled);
  EXPECT_EQ(std::vector<std::uint8_t>(running.GetCode(), running.GetCode() + running.GetCodeLength()), code);
  EXPECT_EQ(running.GetBlockTable().GetCount(), 1);
  EXPECT_EQ(running.GetErrorCode(), 21);
  EXPECT_EQ(running.GetSourceCount(), 1);
  EXPECT_STREQ(running.GetSourceName(0), "Main");
  // The record of a starts 16 bytes into the code. Its id means something only in the pool that
  // made it, so the right name shows that the pool came along.
  EXPECT_STREQ(running.GetIdentifierName(NameId(running.GetCode() + 16)), "a");

  EXPECT_EQ(compiled.GetCode(), nullptr);
  EXPECT_EQ(compiled.GetCodeLength(), 0);
  EXPECT_EQ(compiled.GetBlockTable().GetCount(), 0);
  EXPECT_EQ(compiled.GetLastError(), nullptr);
  EXPECT_EQ(compiled.GetSourceCount(), 0);
  EXPECT_EQ(compiled.GetPool(), nullptr);
}

TEST(ProgramStateTest, AFailedCompileLeavesTheProgramAsItWas) {
  CTokenInfos program;
  program.AddSourceText("While (a) b;", 12, kSourceOwnsText, "One", 0);
  ASSERT_TRUE(CompileInto(program));
  std::vector<std::uint8_t> code(program.GetCode(), program.GetCode() + program.GetCodeLength());
  // The address is kept as well as the count, so that a table rebuilt with equal contents would
  // also be noticed.
  const BlockRecord* block = program.GetBlock(0);

  // The first source is still good; this one fails at "+;" with its Switch already open, so the
  // compile breaks off in the middle of a block. The source itself stays registered afterwards.
  program.AddSourceText("Switch (x) { Case 1: c +; }", 27, kSourceOwnsText, "Two", 0);
  ASSERT_FALSE(CompileInto(program));
  EXPECT_EQ(program.GetErrorCode(), 16);
  EXPECT_EQ(std::vector<std::uint8_t>(program.GetCode(), program.GetCode() + program.GetCodeLength()), code);
  ASSERT_EQ(program.GetBlockTable().GetCount(), 1);
  EXPECT_EQ(program.GetBlock(0), block);
  EXPECT_EQ(program.GetSourceCount(), 2);
  EXPECT_NE(program.GetPool(), nullptr);
}

TEST(ProgramStateTest, ARecompileReplacesTheBlockTable) {
  CTokenInfos program;
  program.AddSourceText("While (a) { b; }", 16, kSourceOwnsText, "One", 0);
  ASSERT_TRUE(CompileInto(program));
  // The same source is compiled twice into one program. Were blocks appended, the count would be
  // 2.
  ASSERT_TRUE(CompileInto(program));
  EXPECT_EQ(program.GetBlockTable().GetCount(), 1);
  EXPECT_EQ(Operand(program.GetCode(), 1), 0);  // the While names block 0
}

TEST(ProgramStateTest, RunTimeErrorsTakeTheLastPositionUpToTheCurrentRecord) {
  CTokenInfos program;
  program.AddSourceText("a;\nx = 5;", 9, kSourceOwnsText, "Main://S/Run.src", 0);
  ASSERT_TRUE(CompileInto(program));
  // The phase decides where an error takes its position from; while running, that is the code up
  // to the read cursor.
  program.SetPhase(kPhaseRunning);
  std::uint8_t* r = program.GetCode();
  while (Token(r) != kTokInteger) r = Next(r);
  program.SetReadCursor(r);  // the literal 5 has no position: "=" before it has
  try {
    program.ThrowError(21, 3);
    FAIL();
  } catch (const CIError& error) {
    EXPECT_EQ(error.Code(), 21);
    EXPECT_EQ(error.Argument(), 3);
    // In the second line, "x = 5;", the "=" is at column 2; the literal itself would be at column
    // 4.
    EXPECT_EQ(error.Line(), 1);
    EXPECT_EQ(error.Column(), 2);
    EXPECT_STREQ(error.GetSourceName(), "Main://S/Run.src");
  }
  // The executor's cursor is left alone.
  EXPECT_EQ(program.GetReadCursor(), r);
  EXPECT_NE(program.GetCode(), nullptr);

  program.SetReadCursor(program.GetCode());
  // With the cursor back at the start, the search answers the semicolon that ends "a;", not the
  // one after the 5.
  EXPECT_EQ(program.FindRecord(kTokSemicolon), program.GetCode() + 20);
}

TEST(ProgramStateTest, ErrorsOutsideCompilingAndRunning) {
  CTokenInfos program;
  program.AddSourceText("a", 1, kSourceOwnsText, "Name", 0);
  program.SetPhase(kPhaseReadingFile);
  try {
    program.ThrowError(17, 0);
  } catch (const CIError& error) {
    EXPECT_FALSE(error.HasSourceName());
    EXPECT_EQ(error.Line(), -1);
    EXPECT_EQ(error.Column(), -1);
  }
  program.SetPhase(kPhaseIdle);
  try {
    program.ThrowError(15, 0);
  } catch (const CIError& error) {
    EXPECT_STREQ(error.GetSourceName(), "Name");
    EXPECT_EQ(error.Line(), 0);
  }
  try {
    program.ThrowError(0, 5);
  } catch (const CIError& error) {
    EXPECT_EQ(error.Code(), 0);
    EXPECT_FALSE(error.HasSourceName());
  }
  try {
    program.RaiseExpected(kTokSemicolon);
  } catch (const CIError& error) {
    // A missing semicolon has a code of its own; a missing parenthesis gets 16, the code other
    // syntax errors in these tests have.
    EXPECT_EQ(error.Code(), 6);
  }
  try {
    program.RaiseExpected(kTokCloseParen);
  } catch (const CIError& error) {
    EXPECT_EQ(error.Code(), 16);
  }
}

}  // namespace

namespace {

TEST(SourceRegistrationTest, SourceFilesAreReadWholeOrRefusedWithError17) {
  win::paths::ScratchFolder scratch;
  ASSERT_TRUE(scratch.IsReady());
  const std::string path = scratch.PathOf("Game.src");
  FileHandle file = CreateFileHandle(path.c_str());
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  const char text[] = "x = 1;\r\ny = ;";
  // The terminator is left out, so the file holds 13 bytes without a NUL. The comparison with text
  // below shows that the loaded copy is ended all the same.
  ASSERT_EQ(WriteFileBlock(file, text, sizeof text - 1), 0u);
  CloseFileHandle(file);

  CTokenInfos program;
  ASSERT_TRUE(program.AddSourceFile(path.c_str()));
  EXPECT_STREQ(program.GetSourceText(0), text);
  EXPECT_EQ(program.GetSourceName(0), nullptr);
  EXPECT_EQ(program.GetSourceFlags(0), kSourceOwnsText);
  EXPECT_FALSE(CompileInto(program));
  EXPECT_EQ(program.GetErrorCode(), 16);
  // "\r\n" counts as one line break, and the semicolon standing where a value is expected is at
  // column 4 of the second line.
  EXPECT_EQ(program.GetLastError()->Line(), 1);
  EXPECT_EQ(program.GetLastError()->Column(), 4);

  CTokenInfos missing;
  EXPECT_FALSE(missing.AddSourceFile(scratch.PathOf("None.src").c_str()));
  // Unlike ThrowError, a file that cannot be read throws nothing here: the call answers false, the
  // error is kept in the program, and no source is added.
  EXPECT_EQ(missing.GetErrorCode(), 17);
  EXPECT_EQ(missing.GetLastError()->Line(), -1);
  EXPECT_FALSE(missing.GetLastError()->HasSourceName());
  EXPECT_EQ(missing.GetSourceCount(), 0);
}

}  // namespace
