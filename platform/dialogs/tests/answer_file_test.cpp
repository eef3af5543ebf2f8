/*
 * Pins down the answer file's grammar by running ParseDialogAnswers on literal texts. One test
 * reads a file holding each kind of line and checks the parsed fields, one checks that blank and
 * comment lines yield nothing, and a table of bad texts checks the exact message and line number.
 * The messages are compared whole, so rewording one in the parser means changing its row here.
 */
#include "platform/dialogs/answer_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::dialogs {
namespace {

// Parses a text that must be accepted. A refusal fails the test with the parser's line and
// message, but the caller still runs on with whatever answers there are.
std::vector<DialogAnswer> ParseGood(const std::string& text) {
  std::vector<DialogAnswer> answers;
  int line = 0;
  std::string message;
  EXPECT_TRUE(ParseDialogAnswers(text, &answers, &line, &message)) << text << ": " << line << ": " << message;
  return answers;
}

TEST(AnswerFile, EveryKindOfLine) {
  const std::vector<DialogAnswer> a = ParseGood(
      "# answers\n"
      "\n"
      "box 6\n"
      "  BOX   Cancel   # the second box\r\n"
      "box retry\n"
      "color 0x00FF80\n"
      "font \"Times New Roman\" 12 bold ITALIC color=0xff\n"
      "font \"Arial\" 9 underline strikeout\n"
      "open \"C:\\\"\n"
      "save \"C:\\out\" \"a #1.txt\" \"b.txt\"\n"
      "print from=2 to=5 copies=3 tofile\n"
      "print\n"
      "printsetup\n"
      "folder \"D:\\work\\\"\n"
      "cancel\n");
  ASSERT_EQ(a.size(), 13u);
  EXPECT_EQ(a[0].kind, AnswerKind::kBox);
  EXPECT_EQ(a[0].button, 6);
  EXPECT_EQ(a[0].line, 3);
  // Keywords and button names ignore case, and the trailing comment and carriage return are
  // dropped: "Cancel" is id 2, as "retry" below is 4.
  EXPECT_EQ(a[1].button, 2);
  EXPECT_EQ(a[1].line, 4);
  EXPECT_EQ(a[2].button, 4);
  EXPECT_EQ(a[3].kind, AnswerKind::kColor);
  // The colour stays in the file's 0xRRGGBB order here; turning it into a COLORREF is left to the
  // dialogs.
  EXPECT_EQ(a[3].color, 0x00FF80u);
  EXPECT_EQ(a[4].kind, AnswerKind::kFont);
  EXPECT_EQ(a[4].face, "Times New Roman");
  EXPECT_EQ(a[4].size, 12);
  EXPECT_TRUE(a[4].bold && a[4].italic && !a[4].underline && !a[4].strikeout);
  EXPECT_TRUE(a[4].hasColor);
  EXPECT_EQ(a[4].color, 0xFFu);
  EXPECT_TRUE(!a[5].bold && !a[5].italic && a[5].underline && a[5].strikeout && !a[5].hasColor);
  EXPECT_EQ(a[6].kind, AnswerKind::kOpen);
  // A backslash is an ordinary character inside quotes, so a path may end in one right before the
  // closing quote.
  EXPECT_EQ(a[6].texts, std::vector<std::string>{"C:\\"});
  EXPECT_EQ(a[7].kind, AnswerKind::kSave);
  // A # between quotes belongs to the text and starts no comment.
  EXPECT_EQ(a[7].texts, (std::vector<std::string>{"C:\\out", "a #1.txt", "b.txt"}));
  EXPECT_EQ(a[8].kind, AnswerKind::kPrint);
  EXPECT_TRUE(a[8].hasRange && a[8].toFile);
  EXPECT_EQ(a[8].from, 2);
  EXPECT_EQ(a[8].to, 5);
  EXPECT_EQ(a[8].copies, 3);
  // A bare `print` line leaves the range and file flags off and the copies at 1.
  EXPECT_FALSE(a[9].hasRange || a[9].toFile);
  EXPECT_EQ(a[9].copies, 1);
  EXPECT_EQ(a[10].kind, AnswerKind::kPrintSetup);
  EXPECT_EQ(a[11].kind, AnswerKind::kFolder);
  EXPECT_EQ(a[11].texts, std::vector<std::string>{"D:\\work\\"});
  EXPECT_EQ(a[12].kind, AnswerKind::kCancel);
  EXPECT_EQ(a[12].line, 15);
}

// The last text shows that a quote inside a comment is not looked at, so leaving it open is no
// error.
TEST(AnswerFile, EmptyAndCommentOnlyFilesHoldNoAnswer) {
  for (const char* text : {"", "\n\n", "# nothing\n   \t\n", "#\"unclosed"}) EXPECT_TRUE(ParseGood(text).empty()) << text;
}

TEST(AnswerFile, BadLinesNameTheirLine) {
  const struct {
    // A string_view rather than a C string, because one row holds a NUL byte and passes its length
    // of 11 explicitly; a plain literal would end at the NUL.
    std::string_view text;
    int line;
    const char* message;
  } cases[] = {
      {"box\n", 1, "box needs one button: an id or a name"},
      {"box 1 2\n", 1, "box needs one button: an id or a name"},
      {"box maybe\n", 1, "unknown button \"maybe\""},
      {"box 0\n", 1, "unknown button \"0\""},
      {"box 99999999999\n", 1, "unknown button \"99999999999\""},
      {"box \"ok\"\n", 1, "box needs one button: an id or a name"},
      {"ok\n", 1, "unknown answer \"ok\""},
      {"\"box\" 1\n", 1, "unknown answer \"box\""},
      {"cancel\ncancel now\n", 2, "cancel takes nothing after it"},
      {"printsetup 1\n", 1, "printsetup takes nothing after it"},
      {"color red\n", 1, "bad colour \"red\" (0xRRGGBB)"},
      {"color 0x1234567\n", 1, "bad colour \"0x1234567\" (0xRRGGBB)"},
      {"color 0x\n", 1, "bad colour \"0x\" (0xRRGGBB)"},
      {"color\n", 1, "color needs one colour 0xRRGGBB"},
      {"font Arial 12\n", 1, "font needs a quoted face and a size"},
      {"font \"Arial\"\n", 1, "font needs a quoted face and a size"},
      {"font \"\" 12\n", 1, "a face name holds 1 to 31 bytes"},
      {"font \"Arial\" 0\n", 1, "bad font size \"0\""},
      {"font \"Arial\" 12 bold bold\n", 1, "font names bold twice"},
      {"font \"Arial\" 12 heavy\n", 1, "unknown font setting \"heavy\""},
      {"font \"Arial\" 12 color=0x1 color=0x2\n", 1, "font names color twice"},
      {"font \"Arial\" 12 color=blue\n", 1, "bad colour \"blue\" (0xRRGGBB)"},
      {"open\n", 1, "open needs a path"},
      {"save C:\\x\n", 1, "save takes quoted texts, not \"C:\\x\""},
      {"open \"\"\n", 1, "open takes no empty text"},
      {"folder \"a\" \"b\"\n", 1, "folder needs one path"},
      {"open \"C:\\x\n", 1, "a text has no closing quote"},
      {"open \"a\"\"b\"\n", 1, "a text must be followed by a blank"},
      {"open a\"b\"\n", 1, "a quote inside a word"},
      {std::string_view("open \"a\0b\"\n", 11), 1, "a text holds a NUL byte"},
      {"print from=1\n", 1, "print needs from= and to= together"},
      {"print from=5 to=2\n", 1, "print from= is past to="},
      {"print copies=0\n", 1, "bad copies number \"0\""},
      {"print copies=70000\n", 1, "bad copies number \"70000\""},
      {"print to=3 to=4 from=1\n", 1, "print names to twice"},
      {"print tofile tofile\n", 1, "print names tofile twice"},
      {"print pages=3\n", 1, "unknown print setting \"pages=3\""},
      {"\n# fine\nbox ok\n\nbox nope\nbox yes\n", 5, "unknown button \"nope\""},
  };
  // Each row starts with fresh outputs, so a line or message cannot carry over from the row
  // before. In the last row the bad button is the second answer but the fifth line, and 5 is what
  // must be reported.
  for (const auto& c : cases) {
    std::vector<DialogAnswer> answers;
    int line = 0;
    std::string message;
    EXPECT_FALSE(ParseDialogAnswers(c.text, &answers, &line, &message)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace platform::dialogs
