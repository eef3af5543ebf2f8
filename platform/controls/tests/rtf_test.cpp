// The rich edit document without a window (undo levels, formats, URL detection, search) and the
// RTF reader and writer: tables of documents and the text they read as, limits, round trips.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/richedit_document.h"
#include "platform/controls/richedit_messages.h"
#include "platform/controls/rtf_reader.h"
#include "platform/controls/rtf_writer.h"

namespace platform::controls {
namespace {

// Calls the document model and the RTF code directly and compares text, formats and positions with
// known results. Plain makes the simplest RichText, one run of the default format over the whole
// text, for tests that start from given content. A RichText holds its formats as runs in text
// order whose lengths add up to the length of the text, and the reader tests check that sum. The
// reader takes RTF and a base format and fills a RichText; the writer goes the other way, and the
// round trip joins the two.
RichText Plain(const std::string& text) { return RichText{text, {{text.size(), CharFormat{}}}}; }

TEST(RichDocument, MultilevelUndoKeepsAtMostTheLimitAndRedoes) {
  RichDocument doc;
  // Multilevel mode with room for three steps. Five are made below, so the insertions of "a" and
  // "b" can no longer be undone.
  doc.SetUndoMode(true, 3);
  for (const char* word : {"a", "b", "c", "d", "e"}) {
    doc.ReplaceSelection(word, true);
    doc.BreakTypingRun();
  }
  EXPECT_EQ(doc.text(), "abcde");
  int undone = 0;
  while (doc.Undo()) ++undone;
  EXPECT_EQ(undone, 3);
  EXPECT_EQ(doc.text(), "ab");
  EXPECT_TRUE(doc.CanRedo());
  EXPECT_TRUE(doc.Redo());
  // Stops one short of the three possible redos, so that "e" is still waiting when the next change
  // arrives.
  EXPECT_TRUE(doc.Redo());
  EXPECT_EQ(doc.text(), "abcd");
  // A new change forgets what could be redone.
  doc.ReplaceSelection("!", true);
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_EQ(doc.text(), "abcd!");
}

TEST(RichDocument, SingleLevelUndoRedoesWithTheNextUndo) {
  RichDocument doc;
  // With a single level, undo swaps the text before and after the last change. A second call
  // therefore brings " two" back, and CanRedo stays false throughout because there is no separate
  // redo.
  doc.SetUndoMode(false, 1);
  doc.ReplaceSelection("one", true);
  doc.ReplaceSelection(" two", true);
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(doc.text(), "one");
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(doc.text(), "one two");
}

TEST(RichDocument, TypedCharactersUndoAsOneAndUndoRestoresFormats) {
  RichDocument doc;
  // Setting the text is not itself an undo step: once the typing is undone, CanUndo is false.
  doc.SetText(Plain("xy"));
  doc.MoveCaret(2, false);
  // No BreakTypingRun between the characters, so the three join into one step and a single undo
  // removes "123".
  for (const char* c : {"1", "2", "3"}) doc.Type(c);
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(doc.text(), "xy");
  EXPECT_FALSE(doc.CanUndo());

  CharFormat bold;
  bold.effects |= win::CFE_BOLD;
  // Makes "x" bold and leaves "y" plain, so the undo of the replacement has to restore two
  // different runs and not one format for both.
  doc.ApplyFormat(0, 1, bold, win::CFM_BOLD);
  doc.Select(0, 2);
  doc.ReplaceSelection("z", true);
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(doc.text(), "xy");
  EXPECT_TRUE(doc.FormatAt(0).effects & win::CFE_BOLD);
  EXPECT_FALSE(doc.FormatAt(1).effects & win::CFE_BOLD);
}

TEST(RichDocument, RangeFormatMasksWhatDiffers) {
  RichDocument doc;
  doc.SetText(Plain("abcd"));
  CharFormat f;
  f.effects = win::CFE_ITALIC;
  f.face = "Courier New";
  // The range ends before its second position, so this covers "c" and "d".
  doc.ApplyFormat(2, 4, f, win::CFM_ITALIC | win::CFM_FACE);
  win::DWORD mask = 0;
  doc.RangeFormat(0, 4, &mask);
  EXPECT_FALSE(mask & win::CFM_ITALIC);
  EXPECT_FALSE(mask & win::CFM_FACE);
  // The mask says that an attribute is the same all through the range, not that it is on: none of
  // the four characters is bold, hence the bit is set.
  EXPECT_TRUE(mask & win::CFM_BOLD);
  const CharFormat got = doc.RangeFormat(2, 4, &mask);
  EXPECT_TRUE(mask & win::CFM_FACE);
  EXPECT_EQ(got.face, "Courier New");
  EXPECT_TRUE(got.effects & win::CFE_ITALIC);
}

TEST(RichDocument, UrlDetectionFindsEverySchemeAndForgetsEditedOnes) {
  RichDocument doc;
  doc.SetUrlDetection(true);
  doc.SetText(Plain("see http://a.b and WWW.x.org, ftp://f mailto:m@x https://s plain www."));
  struct Case { const char* word; bool link; };
  for (const Case c : {Case{"http://a.b", true}, Case{"WWW.x.org,", true}, Case{"ftp://f", true}, Case{"mailto:m@x", true},
                       Case{"https://s", true}, Case{"plain", false}, Case{"www.", false}, Case{"see", false}}) {
    const std::size_t at = doc.text().find(c.word);
    std::size_t start = 0, end = 0;
    EXPECT_EQ(doc.LinkRange(at, &start, &end), c.link) << c.word;
    if (c.link) {
      EXPECT_EQ(start, at) << c.word;
      // The end is the position after the last character.
      EXPECT_EQ(end, at + std::string(c.word).size()) << c.word;
    }
  }
  doc.Select(4, 8);
  doc.ReplaceSelection("xx", true);
  EXPECT_FALSE(doc.IsLink(4));
}

TEST(RichDocument, FindDownUpCaseAndWholeWords) {
  RichDocument doc;
  doc.SetText(Plain("Cat scatter cat CAT"));
  struct Case { const char* what; long from, to; win::DWORD flags; long found; };
  // The words start at 0, 4, 12 and 16, with another "cat" inside "scatter" at 5, which the
  // whole-word search passes over. Without FR_DOWN the search runs backward from its start: from
  // 15 it finds the match ending there, and from -1 it begins at the end of the text. An empty
  // string and a start past the end find nothing.
  const Case cases[] = {
      {"cat", 0, -1, win::FR_DOWN, 0},
      {"cat", 1, -1, win::FR_DOWN, 5},
      {"cat", 1, -1, win::FR_DOWN | win::FR_WHOLEWORD, 12},
      {"CAT", 0, -1, win::FR_DOWN | win::FR_MATCHCASE, 16},
      {"cat", 5, -1, win::FR_DOWN | win::FR_MATCHCASE, 5},
      {"cat", 0, 7, win::FR_DOWN, 0},
      {"dog", 0, -1, win::FR_DOWN, -1},
      {"cat", 15, 0, 0, 12},   // upward from 15
      {"cat", -1, 0, win::FR_MATCHCASE, 12},
      {"", 0, -1, win::FR_DOWN, -1},
      {"cat", 100, -1, win::FR_DOWN, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.Find(c.what, c.from, c.to, c.flags), c.found) << c.what << " from " << c.from << " flags " << c.flags;
  }
}

struct ReadCase {
  const char* rtf;
  const char* text;
};

TEST(RtfReader, ReadsTheSubsetAsText) {
  const ReadCase cases[] = {
      {R"({\rtf1\ansi hello})", "hello"},
      {R"({\rtf1 a\par b\line c\tab d})", "a\r\nb\r\nc\td"},
      {R"({\rtf1 \{x\} \\ y})", "{x} \\ y"},
      {R"({\rtf1 caf\'e9 \'4A})", "caf\xe9 J"},
      {R"({\rtf1 \u233?x\uc2\u8364\'80\'80y\uc1\u20013?z})", "\xe9x\x80y?z"},
      {R"({\rtf1 a{\*\unknown hidden}b{\stylesheet{\s0 Normal;}}c})", "abc"},
      {R"({\rtf1 a{\foo hidden}b{\b shown}c})", "abshownc"},
      {"{\\rtf1 a\\bin3 {{}b}", "ab"},
      {"{\\rtf1 a\\bin999 xyz", "a"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} after})", "link after"},
      {"{\\rtf1 line\r\nbreaks\n ignored}", "linebreaks ignored"},
      {R"({\rtf1 a} trailing)", "a"},
  };
  for (const ReadCase& c : cases) {
    RichText out;
    EXPECT_TRUE(ReadRtf(c.rtf, CharFormat{}, &out)) << c.rtf;
    EXPECT_EQ(out.text, c.text) << c.rtf;
    // Runs that covered less or more than the text would leave characters without a format or
    // point past the end.
    std::size_t total = 0;
    for (const FormatRun& run : out.runs) total += run.length;
    EXPECT_EQ(total, out.text.size()) << c.rtf;
  }
}

TEST(RtfReader, RefusesWhatIsNoDocumentAndTooDeepGroups) {
  RichText out;
  EXPECT_FALSE(ReadRtf("plain text", CharFormat{}, &out));
  std::string deep = "{\\rtf1 ";
  // The document's own brace is the first level, so the loop starts at 1 and the total is exactly
  // kRtfMaxDepth. None of the groups is closed, which the reader accepts.
  for (std::size_t i = 1; i < kRtfMaxDepth; ++i) deep += "{";
  deep += "x";
  EXPECT_TRUE(ReadRtf(deep, CharFormat{}, &out));
  EXPECT_EQ(out.text, "x");
  // One opening brace more than the limit.
  EXPECT_FALSE(ReadRtf("{" + deep, CharFormat{}, &out));
}

TEST(RtfReader, FormatsFromTheTablesAndDefaultsForUnknownIndexes) {
  // \deff0 makes Arial the default font. The colour table begins with an empty entry, so \cf1 is
  // the red one after it.
  const std::string rtf =
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern\fcharset0 Courier New;}})"
      R"({\colortbl ;\red255\green0\blue0;})"
      R"(\f1\fs40\cf1\b\i\ul\strike A\plain B\f7\cf9\fs0 C\fs9999 D\b0 E{\fldrslt L}})";
  RichText out;
  ASSERT_TRUE(ReadRtf(rtf, CharFormat{}, &out));
  ASSERT_EQ(out.text, "ABCDEL");
  std::vector<CharFormat> per_char;
  // Spreads the runs out to one format a character, so that an index into the text is also an
  // index here, however the reader split the runs.
  for (const FormatRun& run : out.runs) per_char.insert(per_char.end(), run.length, run.format);
  const CharFormat& a = per_char[0];
  EXPECT_EQ(a.face, "Courier New");
  // \fs counts half-points and the height is in twips, ten to a half-point: 40 gives 400.
  EXPECT_EQ(a.height, 400);
  EXPECT_EQ(a.colour, win::RGB(255, 0, 0));
  // The automatic colour bit is masked out here and checked by itself on the next line, since an
  // explicit colour must clear it.
  EXPECT_EQ(a.effects & ~win::CFE_AUTOCOLOR, win::CFE_BOLD | win::CFE_ITALIC | win::CFE_UNDERLINE | win::CFE_STRIKEOUT);
  EXPECT_FALSE(a.effects & win::CFE_AUTOCOLOR);
  EXPECT_EQ(per_char[1], CharFormat{});  // \plain: the base format in the default font
  EXPECT_EQ(per_char[2].face, "Arial");  // \f7 is in no table: the default font
  EXPECT_TRUE(per_char[2].effects & win::CFE_AUTOCOLOR);  // \cf9 likewise
  EXPECT_EQ(per_char[2].height, 10);  // \fs0 kept at one half-point
  // 9999 half-points would be 99990 twips; the height is held at 16380.
  EXPECT_EQ(per_char[3].height, 16380);
  // Text in a field's result group is marked as a link, even with no instruction group beside it.
  EXPECT_TRUE(per_char[5].effects & win::CFE_LINK);
}

TEST(RtfWriter, RoundTripsTextAndFormats) {
  RichText rich;
  CharFormat plain, bold, red, link;
  bold.effects |= win::CFE_BOLD | win::CFE_UNDERLINE;
  bold.face = "Times New Roman";
  bold.height = 360;
  red.colour = win::RGB(200, 10, 30);
  // Assigned and not added, which leaves CFE_AUTOCOLOR off so that the explicit red takes effect.
  red.effects = win::CFE_ITALIC | win::CFE_STRIKEOUT;
  link.effects |= win::CFE_LINK;
  // The texts hold what the writer has to escape or translate: braces, a backslash, a byte above
  // ASCII, a tab and line ends. Neighbours differ in format, so the run count can be compared one
  // to one after reading.
  const std::pair<std::string, CharFormat> pieces[] = {
      {"Plain {braces} \\ and caf\xe9\r\n", plain}, {"bold\ttab", bold}, {"red", red}, {"www.example.com", link}, {" end\r\n", plain}};
  for (const auto& [text, format] : pieces) {
    rich.text += text;
    rich.runs.push_back({text.size(), format});
  }
  const std::string rtf = WriteRtf(rich);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  RichText back;
  ASSERT_TRUE(ReadRtf(rtf, CharFormat{}, &back));
  EXPECT_EQ(back.text, rich.text);
  ASSERT_EQ(back.runs.size(), rich.runs.size());
  for (std::size_t i = 0; i < rich.runs.size(); ++i) {
    EXPECT_EQ(back.runs[i].length, rich.runs[i].length) << i;
    EXPECT_EQ(back.runs[i].format, rich.runs[i].format) << i;
  }
  // Writing what was read gives the same bytes, so repeated saving does not change a document.
  EXPECT_EQ(WriteRtf(back), rtf);
}

TEST(RtfReader, UnicodeOutsideTheCodePageBecomesAQuestionMark) {
  struct Case { long code; char byte; };
  // 0xE9 has the same value in code page 1252, while the euro and trademark signs move to 0x80 and
  // 0x99. 0x81 is unassigned there, so it becomes a question mark like the Chinese character and
  // the negative code.
  for (const Case c : {Case{'A', 'A'}, Case{0xE9, '\xe9'}, Case{0x20AC, '\x80'}, Case{0x2122, '\x99'}, Case{0x81, '?'},
                       Case{0x4E2D, '?'}, Case{-5, '?'}}) {
    EXPECT_EQ(UnicodeTo1252(c.code), c.byte) << c.code;
  }
}

}  // namespace
}  // namespace platform::controls
