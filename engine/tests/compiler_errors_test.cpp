// Every compile error number with the line and column it is reported at, for every kind of line
// end; the error text and the error box title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/compiler_test_support.h"

namespace {

struct ErrorCase {
  std::string text;  // the second line of the source; "\n" stands for the line end under test
  std::int32_t code;
  std::int32_t line;
  std::int32_t column;
};

std::string WithLineEnds(std::string text, const std::string& eol) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Arguments(int count) {
  std::string text = "f(";
  for (int i = 0; i < count; ++i) text += (i ? ", a" : "a") + std::to_string(i);
  return text + ");";
}

std::vector<ErrorCase> Cases() {
  std::string nesting = "x = " + std::string(1200, '(') + "1" + std::string(1200, ')') + ";";
  std::string arguments = Arguments(16);
  return {
      // The end inside a block: at the last positioned record before the end.
      {"{ b = 2;", 3, 1, 7},
      {"Function f() {\n b;", 3, 2, 2},
      {"Function f() x;", 4, 1, 13},
      {"Var a, b;", 6, 1, 5},
      {"b = 1 ]", 6, 1, 6},
      {"For (i = 0; i < 1 b) c;", 6, 1, 18},
      {arguments, 13, 1, static_cast<std::int32_t>(arguments.find("a15"))},
      {"x = a[1,2,3,4,5,6,7,8,9,10,b];", 13, 1, 27},
      // Nesting beyond 1000 levels: the statement and its expression are two of them.
      {nesting, 15, 1, 4 + 999},
      {"b = 1 +;", 16, 1, 7},
      {"b = #;", 16, 1, 4},
      {"b = 1.2.3;", 16, 1, 7},
      {"If (b\n c;", 16, 2, 1},
      {"b = \"text\".Length;", 16, 1, 10},
      // New before a literal: the literal has no position, so New's is taken.
      {"b = New 5;", 30, 1, 4},
      {"Function\nf() {}", 40, 1, 8},
  };
}

TEST(CompilerErrorsTest, EveryErrorIsReportedAtItsLineAndColumnForEveryLineEnd) {
  for (const std::string eol : {"\n", "\r\n", "\r", "\n\r"}) {
    for (const ErrorCase& c : Cases()) {
      std::string text = WithLineEnds("a = 1;\n" + c.text, eol);
      CompileOutcome outcome = Compile(text);
      std::string where = "line end " + std::to_string(eol.size()) + (eol[0] == '\r' ? "CR" : "LF") +
                          ", source: " + c.text.substr(0, 40);
      EXPECT_FALSE(outcome.ok) << where;
      EXPECT_EQ(outcome.code, c.code) << where;
      EXPECT_EQ(outcome.line, c.line) << where;
      EXPECT_EQ(outcome.column, c.column) << where;
      EXPECT_EQ(outcome.sourceName, "Test") << where;
    }
  }
}

TEST(CompilerErrorsTest, LinesAndColumnsCountEveryLineBreak) {
  CompileOutcome first = Compile("#");
  EXPECT_EQ(first.line, 0);
  EXPECT_EQ(first.column, 0);
  // Two LF bytes are two line breaks; CR LF and LF CR one each.
  CompileOutcome twoLf = Compile("a;\n\n  #");
  EXPECT_EQ(twoLf.line, 2);
  EXPECT_EQ(twoLf.column, 2);
  CompileOutcome mixed = Compile("a;\r\n\n\r\r\n#");
  EXPECT_EQ(mixed.line, 3);
  EXPECT_EQ(mixed.column, 0);
}

TEST(CompilerErrorsTest, AnErrorNamesTheSourceItLiesIn) {
  CTokenInfos program;
  program.AddSourceText("a;", 2, 2, "Main://Scripts/One.src", 1);
  program.AddSourceText("b;\nc +;", 7, 2, "Main://Scripts/Two.src", 1);
  ASSERT_FALSE(CompileInto(program));
  ASSERT_NE(program.GetLastError(), nullptr);
  EXPECT_EQ(program.GetErrorCode(), 16);
  EXPECT_STREQ(program.GetLastError()->GetSourceName(), "Main://Scripts/Two.src");
  EXPECT_EQ(program.GetLastError()->Line(), 1);
  EXPECT_EQ(program.GetLastError()->Column(), 3);
  char text[256];
  program.GetErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Error #16 at line 2.");
  char title[150];
  program.GetErrorTitle(title, sizeof title);
  EXPECT_STREQ(title, "Main - Two");
}

TEST(CompilerErrorsTest, ErrorTitles) {
  struct TitleCase {
    const char* name;
    int size;
    const char* title;
  };
  const TitleCase cases[] = {
      {"Main://Scripts/Game.src", 150, "Main - Game"},
      {"Main://Scripts/Folder/Game", 150, "Main - Game"},
      {"Main://Scripts/Game.v2.src", 150, "Main - Game"},
      {"Scripts/Game.src", 150, "Game"},
      {"Main:Game", 150, "Main"},
      {"InitSource", 150, ""},
      {nullptr, 150, ""},
      // Cut to size - 1 characters; " - " is added only when its 3 characters fit.
      {"Main://S/Game.src", 5, "Main"},
      {"Main://S/Game.src", 7, "Main"},
      {"Main://S/Game.src", 8, "Main - "},
      {"Main://S/Game.src", 10, "Main - Ga"},
      {"ModuleName://S/Game", 5, "Modu"},
      {"Scripts/Game", 3, "Ga"},
  };
  for (const TitleCase& c : cases) {
    CTokenInfos program;
    program.SetLastError(CIError(16, 0, c.name, 0, 0));
    char title[150] = "garbage";
    program.GetErrorTitle(title, c.size);
    EXPECT_STREQ(title, c.title) << (c.name ? c.name : "(none)") << " size " << c.size;
  }
  CTokenInfos none;
  char title[16] = "garbage";
  none.GetErrorTitle(title, sizeof title);
  EXPECT_STREQ(title, "");
}

TEST(CompilerErrorsTest, ErrorTextWithoutALastError) {
  CTokenInfos program;
  char text[64];
  program.GetErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Error #0.");
  EXPECT_EQ(program.GetErrorCode(), 0);
}

TEST(CompilerErrorsTest, UnexpectedFailureIsError44WithoutPosition) {
  // The parser finds no tokenizer output to read.
  TestRegistry registry;
  EXPECT_FALSE(registry.Parse());
  ASSERT_NE(registry.GetLastError(), nullptr);
  EXPECT_EQ(registry.GetErrorCode(), 44);
  EXPECT_EQ(registry.GetLastError()->Line(), 0);
  EXPECT_FALSE(registry.GetLastError()->HasSourceName());
}

}  // namespace
