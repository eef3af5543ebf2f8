// The tokenizer's flat records for the edge cases of literals, names, punctuation and comments.
#include <gtest/gtest.h>

#include <string>

#include "engine/tests/compiler_test_support.h"

namespace {

struct Case {
  const char* text;
  const char* dump;
};

void ExpectDumps(const Case* cases, size_t count, bool withPositions = false) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(TokenizeDump(cases[i].text, withPositions), cases[i].dump) << "source: " << cases[i].text;
  }
}

TEST(TokenizerTest, IntegerAndRealLiterals) {
  const Case cases[] = {
      {"2147483646", "87:2147483646"},
      {"2147483647", "91:2147483647"},
      {"99999999999999999999", "91:1e+20"},
      {"007", "87:7"},
      {"3.", "91:3"},
      {"3e0", "91:3"},
      {"3.25", "91:3.25"},
      // D and d are exponent letters too, as are E and e.
      {"2d3", "91:2000"},
      {"2D-1", "91:0.2"},
      {"2E3", "91:2000"},
      {"25e-1", "91:2.5"},
      // After the exponent letter signs are taken up to the end of the literal; the value stops
      // at the first one that does not fit.
      {"1e5+3", "91:100000"},
      {"1e5 +3", "91:100000 130 87:3"},
      // An exponent letter right behind the digits belongs to the literal.
      {"5else", "91:5 63:lse"},
      {"1.e2", "91:100"},
      {"1.5x", "91:1.5 63:x"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, MalformedRealLiteralsAreSyntaxErrorsAtTheOffendingCharacter) {
  const Case cases[] = {
      {"1.2.3", "error 16 0:3"},
      {"1e5e2", "error 16 0:3"},
      {"1e2.5", "error 16 0:3"},
      {"x = 1..2", "error 16 0:6"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, HexadecimalAndBinaryLiterals) {
  const Case cases[] = {
      {"0x7FFFFFFF", "88:2147483647"},
      {"0xffffffff", "88:-1"},
      {"0XFFFFFFFF", "88:-1"},
      // Nine significant digits: the ninth is read afresh as a literal of its own.
      {"0x123456789", "88:305419896 87:9"},
      {"0xFFFFFFFFF", "88:-1 63:F"},
      // Leading zeros always fit.
      {"0x0000000001", "88:1"},
      {"0x", "88:0"},
      {"0xg", "88:0 63:g"},
      {"0b101", "88:5"},
      {"0B11111111111111111111111111111111", "88:-1"},
      {"0b102", "88:2 87:2"},
      {"0b", "88:0"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, BareMembersGetTheirImplicitOwnerInFront) {
  const Case cases[] = {
      {"Abs(-5)", "2 65:Abs 131 87:5 99"},
      {"abs(1)", "2 65:abs 87:1 99"},
      {"Random", "2 66:Random"},
      {"Write(\"x\")", "81 65:Write 90:[x] 99"},
      {"SetFont(\"Arial\", 12)", "81 65:SetFont 90:[Arial] 100 87:12 99"},
      {"RED", "81 66:RED"},
      {"Wait(10)", "56 65:Wait 87:10 99"},
      {"SOFTWARE", "57 66:SOFTWARE"},
      {"IsKeyDown(65)", "4 65:IsKeyDown 87:65 99"},
      {"OnDownload = f", "39 66:OnDownload 106 63:f"},
      {"GetFileName()", "59 65:GetFileName 99"},
      // Draw modes name Surface even through Window, and Keyboard's ADD carries no owner.
      {"COPYALL", "9 66:COPYALL"},
      {"ADD", "9 66:ADD"},
      {"Arr[1]", "64:Arr 87:1 155"},
      // Members written without implicit owner stay plain names.
      {"OnClose = f", "63:OnClose 106 63:f"},
      {"DoModal()", "62:DoModal 99"},
      {"ESCAPE", "63:ESCAPE"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, TheImplicitOwnerHasNoPositionAndTheMemberHasTheName) {
  EXPECT_EQ(TokenizeDump("  Abs(x)", true), "2 65:Abs@2 63:x@6 99@7");
  EXPECT_EQ(TokenizeDump("CurWindow.Write(1)", true), "81@0 65:Write@9 87:1 99@17");
}

TEST(TokenizerTest, ClassesThatAreNotEnabledAreUnknown) {
  TestRegistry registry(std::vector<std::string>{"Window", "math"});  // names match byte for byte
  registry.EnsurePool();
  const char* text = "Abs(1); Write(2); Math; Window";
  registry.AddSource(text, 0, "T", 0);
  ASSERT_TRUE(registry.Tokenize(text, 0, 0));
  EXPECT_EQ(DumpRecords(registry.Output(), registry.OutputLength(), registry.GetPool()),
            "62:Abs 87:1 99 103 81 65:Write 87:2 99 103 63:Math 103 58");
}

TEST(TokenizerTest, KeywordsInAnyCase) {
  const Case cases[] = {
      {"WHILE (x)", "79:0,0 98 63:x 99"},
      {"if else case default", "77:0 78:0 83:0 84:0"},
      {"for switch", "70:0,0 82:0,0"},
      {"var NEW return break continue delete this IN curwindow", "68 69 71 72 73 74 76 80 81"},
      {"True false On OFF", "93 94 95 96"},
      {"window math", "58 2"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, PunctuationMatchesTheLongestSpelling) {
  const Case cases[] = {
      {"a<<=b", "63:a 115 63:b"},
      {"a>>b", "63:a 139 63:b"},
      {"x=-1", "63:x 106 131 87:1"},
      {"f());", "62:f 99 99 103"},
      {"a||b|c", "63:a 119 63:b 135 63:c"},
      {"a|=b^=c", "63:a 112 63:b 113 63:c"},
      {"!!a", "126 126 63:a"},
      {"a!=b==c<=d>=e", "63:a 125 63:b 122 63:c 121 63:d 120 63:e"},
      {"a+++b", "63:a 128 130 63:b"},
      {"{}", "101:0,0 102:0,0"},
      {"a?b:c", "63:a 117 63:b 153 63:c"},
      {"&& & &= ~ % %= * *= / /=", "118 134 111 127 137 114 133 109 132 110"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, UnknownPunctuationIsASyntaxErrorAtIt) {
  const Case cases[] = {
      {"a # b", "error 16 0:2"},
      {"x = 1;\n  \\", "error 16 1:2"},
      {"@", "error 16 0:0"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, Comments) {
  const Case cases[] = {
      {"a // b # c\nd", "63:a 63:d"},
      {"a;// comment", "63:a 103"},
      {"// only a comment", ""},
      // Block comments are not comments: the parser rejects their tokens.
      {"/* x */", "157 63:x 158"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, StringLiterals) {
  const Case cases[] = {
      {"\"abc\"", "90:[abc]"},
      {"'it\"s'", "90:[it\"s]"},
      {"\"a\\n\"", "90:[a\\n]"},
      {"\"\"", "90:[]"},
      {"(\"x\")", "98 90:[x] 99"},
      // An unterminated string ends at the line break without error.
      {"\"abc\nd", "90:[abc] 63:d"},
      {"\"abc\r\nd", "90:[abc] 63:d"},
      {"\"abc", "90:[abc]"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, StringRecordsArePaddedToWholeWords) {
  TestRegistry registry;
  registry.EnsurePool();
  const char* text = "\"abc\" \"abcd\"";
  registry.AddSource(text, 0, "T", 0);
  ASSERT_TRUE(registry.Tokenize(text, 0, 0));
  const std::uint8_t* r = registry.Output();
  EXPECT_EQ(token_record::Length(r), 8 + 4);   // 3 bytes: 8 before the position
  EXPECT_EQ(token_record::Length(token_record::Next(r)), 12 + 4);  // 4 bytes: 12
}

TEST(TokenizerTest, StringLiteralsLongerThanARecordHoldsAreRefused) {
  EXPECT_EQ(TokenizeDump("x = \"" + std::string(243, 'a') + "\""), "63:x 106 90:[" + std::string(243, 'a') + "]");
  EXPECT_EQ(TokenizeDump("x = \"" + std::string(244, 'a') + "\""), "error 16 0:4");
  EXPECT_EQ(TokenizeDump("x = '" + std::string(255, 'a') + "'"), "error 16 0:4");
  EXPECT_EQ(TokenizeDump("x = \"" + std::string(300, 'a')), "error 16 0:4");
}

TEST(TokenizerTest, StringMemberCalls) {
  EXPECT_EQ(TokenizeDump("\"abc\".Length()", true), "90:[abc]@0 65:Length@0 99@13");
  EXPECT_EQ(TokenizeDump("'abc' . Mid(1)"), "90:[abc] 65:Mid 87:1 99");
  // A String member without "(" would be dropped without a trace: refused at the dot.
  EXPECT_EQ(TokenizeDump("x = \"abc\".Length;"), "error 16 0:9");
  EXPECT_EQ(TokenizeDump("x = \"abc\".5"), "error 16 0:9");
  EXPECT_EQ(TokenizeDump("x = \"abc\".Length\n()"), "error 16 0:9");
}

TEST(TokenizerTest, MemberNamesAfterADot) {
  const Case cases[] = {
      {"a.b", "63:a 66:b"},
      {"a.b(1)", "63:a 65:b 87:1 99"},
      {"a . b [1]", "63:a 67:b 87:1 155"},
      {"a.Function", "63:a 66:Function"},
      {"Math.ABS(1)", "2 65:ABS 87:1 99"},
      {"f().g", "62:f 99 66:g"},
      {"a[1].b", "64:a 87:1 155 66:b"},
      // A dot without a name behind it stays a dot; the parser rejects it.
      {"a.1", "63:a 151 87:1"},
      {"a.;", "63:a 151 103"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, TheBracketMustStandOnTheSameLine) {
  const Case cases[] = {
      {"f (1)", "62:f 87:1 99"},
      {"f\t(1)", "62:f 87:1 99"},
      {"f\n(1)", "63:f 98 87:1 99"},
      {"a\r\n[1]", "63:a 154 87:1 155"},
      {"a.b\n(1)", "63:a 66:b 98 87:1 99"},
  };
  ExpectDumps(cases, std::size(cases));
}

TEST(TokenizerTest, NamesAreCutAfter255Bytes) {
  std::string longName(300, 'n');
  EXPECT_EQ(TokenizeDump(longName), "63:" + std::string(255, 'n') + " 63:" + std::string(45, 'n'));
  // The rest is read as a lexeme of its own, whatever class it starts with.
  EXPECT_EQ(TokenizeDump(std::string(255, 'n') + "12"), "63:" + std::string(255, 'n') + " 87:12");
}

TEST(TokenizerTest, HighBytesAreLettersAndTheNoBreakSpaceIsABlank) {
  EXPECT_EQ(TokenizeDump("caf\xE9\xA0x"), "63:caf\xE9 63:x");
  EXPECT_EQ(TokenizeDump("a\x01" "b"), "63:a 63:b");
}

TEST(TokenizerTest, FunctionHeaders) {
  EXPECT_EQ(TokenizeDump("Function f(a) {}", false, 2, 7), "75:f/7 98 63:a 99 101:0,0 102:0,0");
  EXPECT_EQ(TokenizeDump("function  Go\n{", true), "75:Go/0@0 101:0,0@13");
  // The name must stand on the same line.
  EXPECT_EQ(TokenizeDump("x;\nFunction\n f() {}"), "error 40 1:8");
  EXPECT_EQ(TokenizeDump("Function 1()"), "error 40 0:9");
  EXPECT_EQ(TokenizeDump("Function"), "error 40 0:8");
}

TEST(TokenizerTest, MainSourcesAreFramedByMarkers) {
  EXPECT_EQ(TokenizeDump("x;", true, 10, 3), "85:3 103 63:x@0 103@1 86 103");
  EXPECT_EQ(TokenizeDump("", true, 10, 0), "85:0 103 86 103");
  EXPECT_EQ(TokenizeDump("", true, 6, 0), "");
}

TEST(TokenizerTest, PositionsAreByteOffsetsOfTheLexemeStart) {
  EXPECT_EQ(TokenizeDump("If (a == 10)\n  b = 'x';", true),
            "77:0@0 98@3 63:a@4 122@6 87:10 99@11 63:b@15 106@17 90:[x]@19 103@22");
}

}  // namespace
