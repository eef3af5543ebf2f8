// The rich edit control through its messages and a recording parent: the two libraries as
// built-in modules, selection edge cases, text ranges, streams with their callbacks and counts,
// formats, undo levels, search, links clicked with EN_LINK, and FORMATRANGE onto a memory DC.
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/richedit_messages.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/base/last_error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/system/module.h"
#include "platform/window/activation.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

// Drives a rich edit control purely by window messages and checks what comes back as text,
// selection, formats, stream counts and parent notifications. SetUp loads the library that
// registers the control's class, so a test can create its window with Rich and then change and
// read it through Select, Selection and Text. StreamIn and StreamOut put a Buffer behind the
// EDITSTREAM callback, which hands over a few bytes a call and can fail on a chosen one. Tests
// that watch the parent use the recorder of the base fixture and clear it before the input that
// matters.
class RichEditControl : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The switch outlives a test, and while it is on RICHED20.DLL does not load. It is cleared
    // before the load here and again in TearDown, so a test that stops half way cannot spoil the
    // next one.
    controls::SetOnlyRichEdit1Loadable(false);
    library_ = LoadLibraryA("RICHED20.DLL");
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // A test may have released the library itself; it then leaves library_ null so that the module
    // is not freed twice.
    if (library_) FreeLibrary(library_);
    controls::SetOnlyRichEdit1Loadable(false);
    ControlTest::TearDown();
  }

  // The window class exists only while the library is loaded, so this relies on SetUp. A failed
  // creation is reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value; callers get the null handle.
  HWND Rich(const char* text = "", const char* cls = controls::kRichEdit2ClassName, int width = 200, int height = 100) {
    HWND hwnd = Control(cls, "R", ES_MULTILINE, text, 10, 10, width, height);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
  }

  static std::string Text(HWND hwnd) {
    // WM_GETTEXT counts the terminating zero in the buffer size but not in its answer. For "abc"
    // the buffer is 4 bytes, the answer 3, and the resize below drops the zero.
    std::string s(static_cast<std::size_t>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    s.resize(static_cast<std::size_t>(SendMessage(hwnd, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()))));
    return s;
  }
  static CHARRANGE Selection(HWND hwnd) {
    CHARRANGE r{};
    SendMessage(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The two values go through unordered and unchecked, since the control's treatment of reversed,
  // negative and too large positions is itself under test.
  static void Select(HWND hwnd, LONG a, LONG b) {
    CHARRANGE r{a, b};
    SendMessage(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }

  // A memory reader and writer behind EDITSTREAM callbacks, with a fault to inject.
  struct Buffer {
    std::string data;
    // Index of the next byte to read; the writer appends and leaves it alone.
    std::size_t at = 0;
    std::size_t block = 7;  // small blocks, so that a stream takes many calls
    // Negative means no fault. 0 fails the first call, 1 lets one block through and fails the
    // second.
    int fail_after = -1;    // calls before the callback answers an error
    // Counted only when a fault is set, because the test of fail_after comes first in the
    // condition and cuts the increment off.
    int calls = 0;
  };
  static DWORD ReadCallback(DWORD_PTR cookie, BYTE* bytes, LONG count, LONG* done) {
    auto* b = reinterpret_cast<Buffer*>(cookie);
    // The old count is compared, then raised: with fail_after 1 the first call compares 0 and goes
    // on, the second compares 1 and answers 5. On this path neither the buffer nor the done count
    // is written.
    if (b->fail_after >= 0 && b->calls++ >= b->fail_after) return 5;
    // The smallest of the room offered, the block size and what is left. Once the data is used up
    // this is 0, and zero bytes with a zero return is how the callback tells the control that the
    // stream has ended.
    const std::size_t n = std::min({static_cast<std::size_t>(count), b->block, b->data.size() - b->at});
    std::memcpy(bytes, b->data.data() + b->at, n);
    b->at += n;
    *done = static_cast<LONG>(n);
    return 0;
  }
  static DWORD WriteCallback(DWORD_PTR cookie, BYTE* bytes, LONG count, LONG* done) {
    auto* b = reinterpret_cast<Buffer*>(cookie);
    if (b->fail_after >= 0 && b->calls++ >= b->fail_after) return 6;
    // Takes at most one block even when more is offered and reports the smaller count, so the
    // control has to come back with the rest. The text written by a later comparison is complete
    // only if it does.
    const std::size_t n = std::min(static_cast<std::size_t>(count), b->block);
    b->data.append(reinterpret_cast<const char*>(bytes), n);
    *done = static_cast<LONG>(n);
    return 0;
  }
  static LRESULT StreamIn(HWND hwnd, WPARAM format, Buffer* b, DWORD* error = nullptr) {
    // The cookie carries the Buffer's address to the static callback. The error field starts at 0
    // and is filled in by the control, which is why it is read back after the message.
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(b), 0, &ReadCallback};
    const LRESULT got = SendMessage(hwnd, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    if (error) *error = es.dwError;
    return got;
  }
  // The Buffer can live on the stack because the callbacks run inside SendMessage and are over
  // when it returns. The error and count are optional outputs; the bytes collected so far are
  // returned even when the stream failed.
  static std::string StreamOut(HWND hwnd, WPARAM format, DWORD* error = nullptr, LRESULT* count = nullptr, int fail_after = -1) {
    Buffer b;
    b.fail_after = fail_after;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, &WriteCallback};
    const LRESULT n = SendMessage(hwnd, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    if (error) *error = es.dwError;
    if (count) *count = n;
    return b.data;
  }

  HMODULE library_ = nullptr;
};

TEST_F(RichEditControl, LibrariesAreBuiltInModulesThatRegisterTheirClasses) {
  EXPECT_NE(Rich("two"), nullptr);
  // A full path in other letter case must lead to the same built-in module as the bare name.
  HMODULE v1 = LoadLibraryA("C:\\Windows\\System32\\riched32.dll");
  ASSERT_NE(v1, nullptr);
  EXPECT_NE(Control(controls::kRichEdit1ClassName, "R1", ES_MULTILINE, "one"), nullptr);
  EXPECT_TRUE(FreeLibrary(v1));

  // The switch for machines without the newer library.
  FreeLibrary(library_);
  // Tells TearDown that this reference is already gone.
  library_ = nullptr;
  controls::SetOnlyRichEdit1Loadable(true);
  // Cleared first, so that the code checked below must come from the failed load and not from an
  // earlier call.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("riched20.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  v1 = LoadLibraryA("RICHED32.DLL");
  EXPECT_NE(v1, nullptr);
  FreeLibrary(v1);
}

TEST_F(RichEditControl, VersionOneAnswersNoneOfTheNewerMessages) {
  HMODULE v1 = LoadLibraryA("riched32.dll");
  HWND r = Control(controls::kRichEdit1ClassName, "R1", ES_MULTILINE, "");
  ASSERT_NE(r, nullptr);
  // The 1 in wParam makes the replacement undoable; without it there would be nothing for EM_UNDO
  // to take back.
  SendMessage(r, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("abc"));
  // The newer control answers the limit it has set, as the undo test for it shows. Here 0 means
  // that the message has no effect.
  EXPECT_EQ(SendMessage(r, EM_SETUNDOLIMIT, 10, 0), 0);
  EXPECT_EQ(SendMessage(r, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(r), "");
  EXPECT_EQ(SendMessage(r, EM_CANREDO, 0, 0), 0);
  EXPECT_EQ(SendMessage(r, EM_REDO, 0, 0), 0);
  // One level: a second undo takes the first one back.
  EXPECT_EQ(SendMessage(r, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(r), "abc");
  FreeLibrary(v1);
}

// The cases run in order on one control of ten characters, and the last two depend on the caret
// that the case before them left at 4. Reversed ends are swapped, an end of -1 means the end of
// the text, and an end past the text is cut to 10.
TEST_F(RichEditControl, ExSetSelectionEdgeCases) {
  HWND r = Rich("0123456789");
  struct Case { LONG start, end; LONG want_min, want_max; };
  const Case cases[] = {
      {2, 5, 2, 5},    {5, 2, 2, 5},   {0, -1, 0, 10}, {3, 100, 3, 10},
      {-1, 4, 4, 4},   // no selection, the caret at cpMax
      {-1, 77, 4, 4},  // cpMax is no position: the caret stays
      {-1, -1, 4, 4},
  };
  for (const Case& c : cases) {
    Select(r, c.start, c.end);
    const CHARRANGE got = Selection(r);
    EXPECT_EQ(got.cpMin, c.want_min) << c.start << "," << c.end;
    EXPECT_EQ(got.cpMax, c.want_max) << c.start << "," << c.end;
  }
  // The selection type separates three lengths: nothing, exactly one character, and more than one,
  // which adds SEL_MULTICHAR to SEL_TEXT.
  Select(r, 1, 1);
  EXPECT_EQ(SendMessage(r, EM_SELECTIONTYPE, 0, 0), SEL_EMPTY);
  Select(r, 1, 2);
  EXPECT_EQ(SendMessage(r, EM_SELECTIONTYPE, 0, 0), SEL_TEXT);
  Select(r, 1, 5);
  EXPECT_EQ(SendMessage(r, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
}

TEST_F(RichEditControl, TextRangesAreCutToTheText) {
  HWND r = Rich("Hello world");
  struct Case { LONG start, end; const char* text; };
  // Unlike a selection, a reversed range is not swapped: 5 to 2 reads as empty. An end of -1 or
  // 500 stops at the 11 characters of the text, and a start past them also gives an empty string.
  for (const Case c : {Case{0, 5, "Hello"}, Case{6, -1, "world"}, Case{6, 500, "world"}, Case{5, 2, ""}, Case{40, 50, ""}}) {
    char buffer[64];
    // Filled with a visible letter so that the terminating zero must come from the control, also
    // for the empty ranges.
    std::memset(buffer, 'x', sizeof buffer);
    TEXTRANGEA range{{c.start, c.end}, buffer};
    EXPECT_EQ(SendMessage(r, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), static_cast<LRESULT>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST_F(RichEditControl, StreamsInAndOutThroughCallbacks) {
  HWND r = Rich();
  Buffer in;
  in.data = "line one\nline two\r\nthree";
  // Starts as an error, so the 0 expected below shows that the control's own result was copied
  // out.
  DWORD error = 1;
  // The input is 24 bytes, read as 7, 7, 7 and 3. The lone line feed is stored as a carriage
  // return and a line feed, and the answer counts the 25 characters stored, not the bytes read.
  EXPECT_EQ(StreamIn(r, SF_TEXT, &in, &error), 25);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(Text(r), "line one\r\nline two\r\nthree");
  EXPECT_EQ(SendMessage(r, EM_GETLINECOUNT, 0, 0), 3);

  LRESULT count = 0;
  EXPECT_EQ(StreamOut(r, SF_TEXT, &error, &count), Text(r));
  EXPECT_EQ(count, 25);
  const std::string rtf = StreamOut(r, SF_RTF);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);

  // An error of the writer stops the stream: its code and the bytes written before it.
  StreamOut(r, SF_TEXT, &error, &count, 2);
  EXPECT_EQ(error, 6u);
  // Two calls of 7 bytes went through before the third failed.
  EXPECT_EQ(count, 14);

  // The selection alone, replaced and written.
  Select(r, 0, 4);
  Buffer word;
  word.data = "{\\rtf1 {\\b LINE}}";
  // With SFF_SELECTION the stream replaces the four selected characters and the rest stays. The
  // answer is the 4 characters of "LINE", not the length of the RTF around them.
  EXPECT_EQ(StreamIn(r, SF_RTF | SFF_SELECTION, &word), 4);
  EXPECT_EQ(Text(r).substr(0, 9), "LINE one\r");
  Select(r, 0, 4);
  EXPECT_EQ(StreamOut(r, SF_TEXT | SFF_SELECTION), "LINE");
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  SendMessage(r, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // The bold came in with the RTF, so a selection stream carries formats as well as text.
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);

  // A reader's error is reported; what came before it is kept.
  Buffer failing;
  failing.data = "abcdefghijklmnop";
  failing.fail_after = 1;
  // One block of 7 bytes, "abcdefg", arrives before the second call fails.
  EXPECT_EQ(StreamIn(r, SF_TEXT, &failing, &error), 7);
  EXPECT_EQ(error, 5u);

  // RTF out and in again keeps text and formats.
  SetWindowTextA(r, "plain bold");
  Select(r, 6, 10);
  // The structure still holds what the earlier query returned; the mask limits the change to
  // weight and colour. CFE_AUTOCOLOR has to be absent from the effects for crTextColor to count.
  cf.dwMask = CFM_BOLD | CFM_COLOR;
  cf.dwEffects = CFE_BOLD;
  cf.crTextColor = RGB(0, 128, 0);
  SendMessage(r, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  Buffer again;
  again.data = StreamOut(r, SF_RTF);
  // Emptied so that the text and formats checked next can come only from the stream.
  SetWindowTextA(r, "");
  StreamIn(r, SF_RTF, &again);
  EXPECT_EQ(Text(r), "plain bold");
  // One character inside "bold", away from the edges of its run.
  Select(r, 7, 8);
  // Wiped so that the bold and green set above cannot pass for an answer.
  std::memset(&cf, 0, sizeof cf);
  cf.cbSize = sizeof cf;
  SendMessage(r, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
  EXPECT_EQ(cf.crTextColor, RGB(0, 128, 0));
}

TEST_F(RichEditControl, CharFormatsOfTheSelection) {
  HWND r = Rich("abcdef");
  Select(r, 1, 3);
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_ITALIC;
  cf.dwEffects = CFE_ITALIC;
  // Heights are in twips, twenty to a point, so this is 12 points.
  cf.yHeight = 240;
  std::strcpy(cf.szFaceName, "Courier New");
  EXPECT_NE(SendMessage(r, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 0);
  CHARFORMATA got{};
  got.cbSize = sizeof got;
  SendMessage(r, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.yHeight, 240);
  EXPECT_STREQ(got.szFaceName, "Courier New");
  EXPECT_TRUE(got.dwEffects & CFE_ITALIC);
  EXPECT_TRUE(got.dwMask & CFM_FACE);
  // Takes in the unformatted "a" beside the formatted "bc". The mask of the answer then drops the
  // bits whose values differ within the range, where it had kept CFM_FACE for the uniform one.
  Select(r, 0, 3);
  SendMessage(r, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
  EXPECT_FALSE(got.dwMask & CFM_FACE);
  EXPECT_FALSE(got.dwMask & CFM_ITALIC);
  // A structure of the wrong size is refused.
  cf.cbSize = 12;
  EXPECT_EQ(SendMessage(r, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 0);
}

TEST_F(RichEditControl, UndoLevelsFollowTheTextModeAndLimit) {
  HWND r = Rich();
  // Sent while the control is still empty, as a mode change requires; 0 is success.
  EXPECT_EQ(SendMessage(r, EM_SETTEXTMODE, TM_RICHTEXT | TM_SINGLECODEPAGE | TM_MULTILEVELUNDO, 0), 0);
  EXPECT_EQ(SendMessage(r, EM_SETUNDOLIMIT, 2, 0), 2);
  // Three undoable changes against a limit of two: the oldest, the insertion of "a", falls out of
  // the history and survives the undo loop below.
  for (const char* word : {"a", "b", "c"}) SendMessage(r, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(word));
  int undone = 0;
  while (SendMessage(r, EM_UNDO, 0, 0)) ++undone;
  EXPECT_EQ(undone, 2);
  EXPECT_EQ(Text(r), "a");
  int redone = 0;
  while (SendMessage(r, EM_CANREDO, 0, 0) && SendMessage(r, EM_REDO, 0, 0)) ++redone;
  EXPECT_EQ(redone, 2);
  EXPECT_EQ(Text(r), "abc");
  // The mode changes only while the control is empty.
  EXPECT_NE(SendMessage(r, EM_SETTEXTMODE, TM_SINGLELEVELUNDO, 0), 0);
}

TEST_F(RichEditControl, FindTextAndLimits) {
  HWND r = Rich("one Two one two");
  // The words start at 0, 4, 8 and 12. Ignoring case the search meets "Two" at 4, with case it
  // goes on to 12, and a start at 5 skips the first one as well.
  FINDTEXTA find{{0, -1}, "two"};
  EXPECT_EQ(SendMessage(r, EM_FINDTEXT, FR_DOWN, reinterpret_cast<LPARAM>(&find)), 4);
  EXPECT_EQ(SendMessage(r, EM_FINDTEXT, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)), 12);
  find.chrg = {5, -1};
  EXPECT_EQ(SendMessage(r, EM_FINDTEXT, FR_DOWN | FR_WHOLEWORD, reinterpret_cast<LPARAM>(&find)), 12);
  find.lpstrText = "three";
  EXPECT_EQ(SendMessage(r, EM_FINDTEXT, FR_DOWN, reinterpret_cast<LPARAM>(&find)), -1);

  // The text has 15 characters, so the limit leaves room for one more: the x is taken and the y is
  // refused.
  SendMessage(r, EM_EXLIMITTEXT, 0, 16);
  EXPECT_EQ(SendMessage(r, EM_GETLIMITTEXT, 0, 0), 16);
  SetFocus(r);
  // A negative start sets the caret without a selection, here at the end, so that the typed
  // characters are added and replace nothing.
  Select(r, -1, 15);
  rec().Take();
  SendMessage(r, WM_CHAR, 'x', 0);
  SendMessage(r, WM_CHAR, 'y', 0);
  EXPECT_EQ(Text(r), "one Two one twox");
  EXPECT_EQ(Commands().size(), 1u);  // EN_MAXTEXT only: no EN_CHANGE without the event mask
}

TEST_F(RichEditControl, ClickOnALinkSendsEnLinkForDownAndUp) {
  HWND r = Rich("go www.example.com now", controls::kRichEdit2ClassName, 300, 60);
  // Switched on after the text is set, so this also checks that existing text is scanned.
  SendMessage(r, EM_AUTOURLDETECT, 1, 0);
  // The control sends EN_LINK only when this bit is in its event mask.
  SendMessage(r, EM_SETEVENTMASK, 0, ENM_LINK);
  std::vector<ENLINK> links;
  rec().SetHandler([&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    // The common header is the first member of ENLINK, so the code can be read through this type
    // for other notifications too; the remaining members count only once the code is EN_LINK.
    const auto* link = reinterpret_cast<const ENLINK*>(lparam);
    // Copied, because the structure behind lparam belongs to the sender and need not outlive the
    // message.
    if (link->nmhdr.code == EN_LINK) links.push_back(*link);
    return 0;
  });
  CHARFORMATA cf{};
  cf.cbSize = sizeof cf;
  // The address covers positions 3 to 18, so this is a character inside it.
  Select(r, 5, 6);
  SendMessage(r, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EXPECT_TRUE(cf.dwEffects & CFE_LINK);
  // The x of the link's middle, from where its characters are drawn.
  Pump();
  ClickAt(r, 60, 6);
  ClickAt(r, 3, 6);  // "go": no link
  // One down and one up from the first click; the click on plain text adds none. The count is
  // asserted because the elements are indexed next.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(links[1].msg, WM_LBUTTONUP);
  for (const ENLINK& link : links) {
    EXPECT_EQ(link.nmhdr.hwndFrom, r);
    EXPECT_EQ(link.chrg.cpMin, 3);
    EXPECT_EQ(link.chrg.cpMax, 18);
  }
}

TEST_F(RichEditControl, FormatRangeDrawsOntoAMemoryDcAndAnswersTheNextCharacter) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(i) + "\r\n";
  HWND r = Rich(text.c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // A negative height makes the bitmap top-down, with row 0 at the top.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 200, 100};
  // Painted white first, so that a pixel of another colour later means that something was drawn.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  // The rectangle is in twips, 1440 to the inch: at 96 dots per inch, 200 by 100 pixels become
  // 3000 by 1500. The character range 0 to -1 offers the whole text.
  FORMATRANGE fr{dc, dc, {0, 0, MulDiv(200, 1440, dpi), MulDiv(100, 1440, dpi)}, {0, 0, 0, 0}, {0, -1}};
  // Measuring only draws nothing.
  const LRESULT measured = SendMessage(r, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_GT(measured, 0);
  EXPECT_LT(measured, static_cast<LRESULT>(text.size()));
  // The answer is the first character that did not fit. Page breaks fall between lines, so the
  // text from there begins with a fresh "Line ".
  EXPECT_EQ(text.compare(static_cast<std::size_t>(measured), 5, "Line "), 0);
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) dark += GetPixel(dc, x, y) != RGB(255, 255, 255);
  EXPECT_EQ(dark, 0);
  // Drawing must stop at the same character as measuring, or pages laid out by one would not match
  // the other.
  EXPECT_EQ(SendMessage(r, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr)), measured);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) dark += GetPixel(dc, x, y) != RGB(255, 255, 255);
  EXPECT_GT(dark, 50);
  // From the answer on, the next page; past the end, the end.
  fr.chrg.cpMin = static_cast<LONG>(measured);
  EXPECT_GT(SendMessage(r, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&fr)), measured);
  // With nothing left to format the answer is the start itself, which lets a page loop end.
  fr.chrg = {static_cast<LONG>(text.size()), -1};
  EXPECT_EQ(SendMessage(r, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&fr)), static_cast<LRESULT>(text.size()));
  // A null range formats nothing; it tells the control to drop what it cached for the device.
  EXPECT_EQ(SendMessage(r, EM_FORMATRANGE, 0, 0), 0);
  // A bitmap cannot be deleted properly while it is selected, so the old one goes back into the DC
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(RichEditControl, WordWrapMakesLinesOfTheWidth) {
  HWND r = Rich("aaaa bbbb cccc dddd eeee ffff gggg hhhh", controls::kRichEdit2ClassName, 60, 100);
  const LRESULT lines = SendMessage(r, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  // Every line after the first starts at a word.
  for (LRESULT line = 1; line < lines; ++line) {
    const LRESULT start = SendMessage(r, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    // Each word is four letters and a space, so words start at multiples of five; a line broken
    // inside a word would start elsewhere.
    EXPECT_EQ((start % 5), 0) << line;
    EXPECT_EQ(SendMessage(r, EM_EXLINEFROMCHAR, 0, start), line);
  }
  // Margins of zero leave at least as much width as before, so the number of lines may fall but
  // not grow.
  SendMessage(r, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  EXPECT_LE(SendMessage(r, EM_GETLINECOUNT, 0, 0), lines);
}

}  // namespace
}  // namespace platform::testing
