// The executable stream that the parser makes: records copied or dropped, new records for
// blocks, jump offsets and block records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/compiler_test_support.h"

using namespace token_record;

namespace {

// One row pairs a source text with what compiling it must give. A dump lists the records in order
// as token numbers, with a name or operands behind a colon: "x++;" becomes "63:x 128 103", where
// 103 is the ";". Operands that are offsets count bytes from the start of the whole stream, so
// changing the length of a record shifts the expected numbers behind it.
struct Case {
  const char* text;
  const char* dump;  // or "error <code>"
};

// Folds success and failure into one string, so that a single table can hold both kinds of row.
std::string Outcome(const std::string& text) {
  CompileOutcome outcome = Compile(text);
  return outcome.ok ? outcome.dump : "error " + std::to_string(outcome.code);
}

// A failed row does not end the loop, since EXPECT_EQ lets later rows run; the source is printed
// because all rows share this one assertion.
void ExpectOutcomes(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(Outcome(cases[i].text), cases[i].dump) << "source: " << cases[i].text;
}

// Lowest byte first, whatever the byte order of the host: 128 becomes 80 00 00 00 and 9 << 16
// becomes 00 00 09 00.
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length counts these four header bytes too, so the While record below, with three words
// behind its header, has 4 + 3 * 4 = 16. In that expected stream the records with flags 1 end in a
// position word, and those with flags 0 have none.
void AppendHeader(std::vector<std::uint8_t>& bytes, std::uint16_t token, std::uint8_t length, std::uint8_t flags) {
  bytes.push_back(static_cast<std::uint8_t>(token));
  bytes.push_back(static_cast<std::uint8_t>(token >> 8));
  bytes.push_back(length);
  bytes.push_back(flags);
}

TEST(ParserTest, TheWorkedWhileExampleByteForByte) {
  CTokenInfos program;
  const std::string text = "While (i < 3) i += 1;";
  program.AddSourceText(text.data(), static_cast<std::int32_t>(text.size()), 2, "Test", 0);
  ASSERT_TRUE(CompileInto(program));

  const std::uint32_t i = 9u << 16;  // the bucket of "i" is ('I' & 0x1F) = 9, index 0
  std::vector<std::uint8_t> expected;
  // 128 is the offset just behind the loop, where the end record stands; then come block index 0
  // and the source position of "While". The "(" at position 6 leaves no record.
  AppendHeader(expected, 79, 16, 1), AppendU32(expected, 128), AppendU32(expected, 0), AppendU32(expected, 0);
  AppendHeader(expected, 63, 20, 1), AppendU32(expected, 0), AppendU32(expected, 0), AppendU32(expected, i),
      AppendU32(expected, 7);
  AppendHeader(expected, 123, 8, 1), AppendU32(expected, 9);
  AppendHeader(expected, 87, 8, 0), AppendU32(expected, 3);
  AppendHeader(expected, 99, 8, 1), AppendU32(expected, 12);
  // The source has no braces, so the parser makes this pair, without positions. They point at each
  // other: the open one stands at 16 + 20 + 8 + 8 + 8 = 60 and holds 116, the close one stands at
  // 116 and holds 60.
  AppendHeader(expected, 101, 12, 0), AppendU32(expected, 116), AppendU32(expected, 0);
  AppendHeader(expected, 63, 20, 1), AppendU32(expected, 0), AppendU32(expected, 0), AppendU32(expected, i),
      AppendU32(expected, 14);
  AppendHeader(expected, 107, 8, 1), AppendU32(expected, 16);
  AppendHeader(expected, 87, 8, 0), AppendU32(expected, 1);
  AppendHeader(expected, 103, 8, 1), AppendU32(expected, 20);
  AppendHeader(expected, 102, 12, 0), AppendU32(expected, 60), AppendU32(expected, 0);
  AppendHeader(expected, 0, 4, 0);

  // Asserted first, because the next comparison copies 132 bytes and would read past the end of a
  // shorter stream.
  ASSERT_EQ(program.GetCodeLength(), 132);
  EXPECT_EQ(std::vector<std::uint8_t>(program.GetCode(), program.GetCode() + 132), expected);
  ASSERT_EQ(program.GetBlockTable().GetCount(), 1);
  const BlockRecord* block = program.GetBlock(0);
  EXPECT_EQ(block->kind, kBlockWhile);
  EXPECT_EQ(block->openOffset, 60);
  EXPECT_EQ(block->closeOffset, 116);
  // The condition starts at 16, right behind the While record.
  EXPECT_EQ(block->firstExtra, 16);
  EXPECT_EQ(block->secondExtra, 0);
  EXPECT_EQ(program.GetIdentifierName(static_cast<std::int32_t>(i)), std::string("i"));
}

TEST(ParserTest, EmptyProgramsHoldOnlyTheEndRecord) {
  // A lone ";" is an empty statement and leaves no record, unlike the ";" that ends a real one.
  for (const char* text : {"", "// nothing\n", ";;", "\r\n\t "}) {
    CTokenInfos program;
    program.AddSourceText(text, static_cast<std::int32_t>(std::strlen(text)), 2, "Test", 0);
    ASSERT_TRUE(CompileInto(program)) << text;
    EXPECT_EQ(program.GetCodeLength(), 4);
    EXPECT_EQ(Token(program.GetCode()), kTokEnd);
    EXPECT_EQ(Length(program.GetCode()), 4);
  }
  CTokenInfos none;
  ASSERT_TRUE(CompileInto(none));
  EXPECT_EQ(none.GetCodeLength(), 4);
  EXPECT_EQ(none.GetErrorCode(), 0);
}

TEST(ParserTest, ExpressionStatements) {
  // A grouping "(" stays as 98, while the "(" of a call, the "[" of an index and the dot vanish,
  // because the name's token (62, 64 to 67) already tells how it is used. A missing ";" as in "x"
  // gives 6, but two operands side by side give 16.
  const Case cases[] = {
      {"x++;", "63:x 128 103"},
      {"++x;", "error 16"},
      {"x = y = 1;", "63:x 106 63:y 106 87:1 103"},
      {"x = a ? b : c;", "63:x 106 63:a 117 63:b 153 63:c 103"},
      {"x = (a + b) * -c;", "63:x 106 98 63:a 130 63:b 99 133 131 63:c 103"},
      {"x = (a).y;", "63:x 106 98 63:a 99 66:y 103"},
      {"x = - -y;", "error 16"},
      {"x = !y ~ 1;", "63:x 106 126 63:y 127 87:1 103"},
      {"a[1, 2] = 3;", "64:a 87:1 100 87:2 155 106 87:3 103"},
      {"a[1][2] = 3;", "error 16"},
      {"a.b[1].c = 2;", "63:a 67:b 87:1 155 66:c 106 87:2 103"},
      {"This.x = 1;", "76 66:x 106 87:1 103"},
      {"Math.Abs(1);", "2 65:Abs 87:1 99 103"},
      {"Window.RED;", "58 66:RED 103"},
      {"Math;", "error 16"},
      {"Write(1);", "81 65:Write 87:1 99 103"},
      {"CurWindow.Show();", "81 65:Show 99 103"},
      {"\"abc\".Length();", "90:[abc] 65:Length 99 103"},
      {"x", "error 6"},
      {"x = 1 y = 2;", "error 16"},
      // A ")" that closes nothing is refused, not left in the stream.
      {"x = 1);", "error 6"},
      {"a[1)] = 2;", "error 16"},
      // A String member without "()" on the next line.
      {"x = \"abc\"\n.Length;", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));
}

TEST(ParserTest, CallsAndArgumentLists) {
  // Left-out arguments keep their commas, so "f(1,,3);" has two 100s in a row and an argument's
  // place can still be counted.
  const Case cases[] = {
      {"f(1,);", "62:f 87:1 100 99 103"},
      {"f(,1);", "62:f 100 87:1 99 103"},
      {"f(1,,3);", "62:f 87:1 100 100 87:3 99 103"},
      {"f(g(1), 2);", "62:f 62:g 87:1 99 100 87:2 99 103"},
      {"f().x;", "error 16"},
      {"f(1).x;", "62:f 87:1 99 66:x 103"},
      {"o.m(1).n();", "63:o 65:m 87:1 99 65:n 99 103"},
      {"f(1 2);", "error 16"},
      {"f(1;", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));
}

TEST(ParserTest, New) {
  // The brackets are required even without arguments. A name that is no known class still passes
  // when it is written as a call, as 62:Foo.
  const Case cases[] = {
      {"x = New Window;", "error 16"},
      {"x = New 5;", "error 30"},
      {"x = New y;", "error 30"},
      {"x = New Window();", "63:x 106 69 58 99 103"},
      {"x = New Window(1, 2);", "63:x 106 69 58 87:1 100 87:2 99 103"},
      {"x = New Foo(1);", "63:x 106 69 62:Foo 87:1 99 103"},
      {"New Window();", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));
}

TEST(ParserTest, KeywordStatements) {
  const Case cases[] = {
      {"Var x = 1;", "68 63:x 106 87:1 103"},
      {"Var a, b;", "error 6"},
      {"Delete x;", "74 63:x 103"},
      {"Return;", "71 103"},
      {"Return x + 1;", "71 63:x 130 87:1 103"},
      {"Break;", "72 103"},
      {"Continue", "error 6"},
      {"/* c */", "error 16"},
      {"}", "error 16"},
      {"Else x;", "error 16"},
      {"Case 1: x;", "error 16"},
      {"5;", "error 16"},
      {"in;", "error 16"},
      {"x.;", "error 16"},
      {"[1];", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));
}

TEST(ParserTest, IfAndElseChains) {
  // An If or Else record takes 12 bytes, so in the first row the Else stands at 12 + 20 + 8 + 20 +
  // 8 = 68 and ends its statement at 68 + 12 + 20 + 8 = 108. Without an Else, the If operand is
  // the offset behind its own statement.
  const Case cases[] = {
      // The If operand is the offset of the Else record, the Else operand the offset after it.
      {"If (a) b; Else c;", "77:68 63:a 99 63:b 103 78:108 63:c 103"},
      {"If (x) ;", "77:40 63:x 99"},
      {"If (a) b; Else c; Else d;", "77:68 63:a 99 63:b 103 78:108 63:c 103 78:148 63:d 103"},
      {"If (x y) z;", "error 16"},
      {"If x;", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));
}

TEST(ParserTest, LoopsGetBlockRecordsAndBracesOfTheirOwn) {
  // The body's open brace takes 12 bytes even when the source spells it, while a close brace from
  // the source takes 16: in "For (;;) {}" they stand at 32 and 44, and the loop ends at 60. The
  // empty step also loses its 99.
  const Case cases[] = {
      {"For (i = 0; i < 3; i++) x;",
       "70:192,0 63:i 106 87:0 103 63:i 123 87:3 103 63:i 128 99 101:180,0 63:x 103 102:140,0"},
      {"For (;;) {}", "70:60,0 103 103 101:44,0 102:32,0"},
      {"While (a) { b; c; }", "79:128,0 63:a 99 101:112,0 63:b 103 63:c 103 102:44,0"},
      {"For (Var i = 0; i < 1; i++) x;", "error 16"},
      {"For (i = 0) x;", "error 6"},
      {"For (i = 0; i < 3 j; i++) x;", "error 6"},
      {"For (;; i++;) x;", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));

  CTokenInfos program;
  // The second loop shows that offsets count from the start of the program, not of the statement.
  const char* text = "For (i = 0; i < 3; i++) x; For (;;) {}";
  program.AddSourceText(text, static_cast<std::int32_t>(std::strlen(text)), 2, "T", 0);
  ASSERT_TRUE(CompileInto(program));
  ASSERT_EQ(program.GetBlockTable().GetCount(), 2);
  const BlockRecord* full = program.GetBlock(0);
  EXPECT_EQ(full->kind, kBlockFor);
  EXPECT_EQ(full->openOffset, 140);
  EXPECT_EQ(full->closeOffset, 180);
  // The condition starts at 16 + 20 + 8 + 8 + 8 = 60 and the step 44 bytes later, at 104.
  EXPECT_EQ(full->firstExtra, 60);
  EXPECT_EQ(full->secondExtra, 104);
  const BlockRecord* bare = program.GetBlock(1);
  // 0 marks an absent condition or step; a real one cannot start there, as the For record comes
  // before it.
  EXPECT_EQ(bare->firstExtra, 0);
  EXPECT_EQ(bare->secondExtra, 0);
  EXPECT_EQ(bare->openOffset, 192 + 32);
  EXPECT_EQ(bare->closeOffset, 192 + 44);
}

TEST(ParserTest, SwitchLabelsFormAChain) {
  // The Switch record points at the first label, a Case at the next label, and the last label
  // holds 0: 56, 116, 140, 0 in the second row. The colon behind a Case value becomes a 103, and
  // the ";" behind Break is dropped.
  const Case cases[] = {
      {"Switch (x) { Default: y; }", "82:56,0 63:x 99 101:96,0 84:0 63:y 103 102:40,0"},
      {"Switch (x) { Case 1: a; Break; Case 2: Default: b; }",
       "82:56,0 63:x 99 101:180,0 83:116 87:1 103 63:a 103 72 83:140 87:2 103 84:0 63:b 103 102:40,0"},
      {"Switch (x) { }", "82:0,0 63:x 99 101:56,0 102:40,0"},
      {"Switch (x) { Case 1: Break; }", "82:56,0 63:x 99 101:88,0 83:0 87:1 103 72 102:40,0"},
      {"Switch (x) { Case 1: Break; a; }", "error 16"},
      {"Switch (x) { Case 1 a; }", "error 16"},
      {"Switch (x) { Case 1: a;", "error 16"},
      {"Switch (x) a;", "error 16"},
  };
  ExpectOutcomes(cases, std::size(cases));

  CTokenInfos program;
  const char* text = "Switch (x) { Case 1: a; Break; Case 2: Default: b; }";
  program.AddSourceText(text, static_cast<std::int32_t>(std::strlen(text)), 2, "T", 0);
  ASSERT_TRUE(CompileInto(program));
  const BlockRecord* block = program.GetBlock(0);
  EXPECT_EQ(block->kind, kBlockSwitch);
  EXPECT_EQ(block->openOffset, 40);
  EXPECT_EQ(block->closeOffset, 180);
  // The Default body starts behind its 12-byte label record at 140.
  EXPECT_EQ(block->secondExtra, 152);
}

TEST(ParserTest, FunctionsAndPlainBlocks) {
  // Empty parameter brackets leave no records, so "g()" and "g" give the same stream. The second
  // operand is the block index, given in order of opening: in the nested row the outer block is 0
  // and the function 1.
  const Case cases[] = {
      {"Function f(a, b) { Return a; }", "75:0,0 98 63:a 100 63:b 99 101:128,0 71 63:a 103 102:80,0"},
      {"Function g() {}", "75:0,0 101:28,0 102:16,0"},
      {"Function g {}", "75:0,0 101:28,0 102:16,0"},
      {"{ x; }", "101:44,0 63:x 103 102:0,0"},
      {"{ Function f() {} }", "101:60,0 75:0,1 101:44,1 102:32,1 102:0,0"},
      {"Function f() x", "error 4"},
      {"Function f(a b) {}", "error 16"},
      {"Function f(a,) {}", "error 16"},
      {"{ x;", "error 3"},
      {"Function f() { x;", "error 3"},
      {"While (a) { x;", "error 3"},
  };
  ExpectOutcomes(cases, std::size(cases));

  CTokenInfos program;
  const char* text = "x; Function Go(a) { Return a; }";
  program.AddSourceText(text, static_cast<std::int32_t>(std::strlen(text)), 2, "T", 5);
  ASSERT_TRUE(CompileInto(program));
  const BlockRecord* block = program.GetBlock(0);
  EXPECT_EQ(block->kind, kBlockFunction);
  EXPECT_EQ(block->module, 5);
  EXPECT_EQ(std::string(program.GetIdentifierName(block->firstExtra)), "Go");
  EXPECT_EQ(block->secondExtra, 28);  // the Function record follows "x" and ";"
  EXPECT_EQ(Token(program.GetCode() + block->secondExtra), kTokFunction);
  EXPECT_EQ(Token(program.GetCode() + block->openOffset), kTokOpenBrace);
  EXPECT_EQ(Token(program.GetCode() + block->closeOffset), kTokCloseBrace);
}

// The names are numbered from 0: "f(", 3 and ");" give "f(a0, a1, a2);".
std::string List(const char* first, int count, const char* last) {
  std::string text = first;
  for (int i = 0; i < count; ++i) text += (i ? ", a" : "a") + std::to_string(i);
  return text + last;
}

TEST(ParserTest, ArgumentParameterAndIndexLimits) {
  // Each limit is tested on both sides: 15 arguments or parameters and 10 indexes pass, one more
  // raises 13.
  EXPECT_TRUE(Compile(List("f(", 15, ");")).ok);
  EXPECT_EQ(Compile(List("f(", 16, ");")).code, 13);
  EXPECT_TRUE(Compile(List("o.m(", 15, ");")).ok);
  EXPECT_EQ(Compile(List("o.m(", 16, ");")).code, 13);
  EXPECT_TRUE(Compile(List("Function f(", 15, ") {}")).ok);
  EXPECT_EQ(Compile(List("Function f(", 16, ") {}")).code, 13);
  EXPECT_TRUE(Compile(List("x = a[", 10, "];")).ok);
  EXPECT_EQ(Compile(List("x = a[", 11, "];")).code, 13);
}

TEST(ParserTest, PositionsAreCopiedAndNameTheirSource) {
  // In "b@1:2" the 1 is the source index and the 2 a byte offset in that source, behind its line
  // break and blank.
  CompileOutcome outcome = CompileAll({{"a;"}, {"\n b;"}}, true);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.dump, "63:a@0 103@1 63:b@1:2 103@1:3");
}

TEST(ParserTest, MainSourceMarkersAreStatements) {
  // The source added with type 10 is framed by 85, which carries its module 4, and 86; the one
  // with type 2 gets no frame.
  CompileOutcome outcome = CompileAll({{"x;", "Main", 10, 4}, {"y;", "Other", 2, 9}});
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.dump, "85:4 103 63:x 103 86 103 63:y 103");
}

TEST(ParserTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  // The exact limit is left open: 5000 levels must fail with 15, and 200 bracket levels must still
  // compile.
  std::string deep = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
  EXPECT_EQ(Compile(deep).code, 15);
  std::string blocks = std::string(5000, '{') + std::string(5000, '}');
  EXPECT_EQ(Compile(blocks).code, 15);
  std::string fine = "x = " + std::string(200, '(') + "1" + std::string(200, ')') + ";";
  EXPECT_TRUE(Compile(fine).ok);
}

}  // namespace
