/*
 * Checks a string class whose copies share one counted text until one of them changes. Bytes()
 * compares contents, Refs() reads the owner count and EmptyText() gives the address of the text
 * that empty strings share. Where EXPECT_EQ gets two CStr() results it compares addresses, not
 * characters, and that is how the tests tell sharing from an equal private copy. The later tests
 * cover formatting, resource texts and counting across threads.
 */
#include "engine/foundation/ref_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Passes the length along, so that bytes after an embedded NUL are compared too.
std::string Bytes(const CRefString& s) { return std::string(s.CStr(), static_cast<std::size_t>(s.Length())); }
std::int32_t Refs(const CRefString& s) { return s.Header()->refs; }
const char* EmptyText() {
  static const CRefString empty;
  return empty.CStr();
}

// Default, empty, null, copied and concatenated empties must all end at the same address. The cast
// gives the null the type of a text pointer.
TEST(RefString, EmptyStringsShareOneUncountedText) {
  CRefString a;
  CRefString b("");
  CRefString c(static_cast<const char*>(nullptr));
  CRefString d(a);
  CRefString e = ConcatStrings(a, b);
  for (const CRefString* s : {&a, &b, &c, &d, &e}) {
    EXPECT_EQ(s->CStr(), EmptyText());
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->CStr()[0], '\0');
  }
  EXPECT_EQ(Refs(a), -1);  // copies never count it
}

TEST(RefString, CopiesShareUntilOneChanges) {
  CRefString a("hello");
  CRefString b(a);
  CRefString c;
  c = a;
  EXPECT_EQ(a.CStr(), b.CStr());
  EXPECT_EQ(a.CStr(), c.CStr());
  EXPECT_EQ(Refs(a), 3);

  // Each change takes its string out of the group of three, so a is left as sole owner with a
  // count of 1.
  b.AppendChar('!');
  c.ToUpper();
  EXPECT_EQ(Bytes(a), "hello");
  EXPECT_EQ(Bytes(b), "hello!");
  EXPECT_EQ(Bytes(c), "HELLO");
  EXPECT_EQ(Refs(a), 1);

  CRefString d(a);
  EXPECT_EQ(d.ReplaceChar('l', 'l'), 0);  // equal bytes: nothing to do, so no private copy
  EXPECT_EQ(d.CStr(), a.CStr());
  EXPECT_EQ(d.ReplaceChar('l', 'L'), 2);
  EXPECT_EQ(Bytes(d), "heLLo");
  EXPECT_EQ(Bytes(a), "hello");
}

// There are two kinds of empty string: the shared text, which is not counted, and an owned buffer
// of length 0, which is counted and shared like any other.
TEST(RefString, OwnedEmptyBufferIsSharedAndKept) {
  CRefString a("  ");
  a.TrimRight();
  ASSERT_TRUE(a.IsEmpty());
  ASSERT_NE(a.CStr(), EmptyText());  // trimming keeps the owned buffer
  CRefString b(a);
  EXPECT_EQ(b.CStr(), a.CStr());
  EXPECT_EQ(Refs(a), 2);

  CRefString c("abc");
  const char* text = c.CStr();
  c.Assign(CRefString());
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.CStr(), text);  // assigning no bytes keeps the owned buffer
  EXPECT_EQ(c.Header()->capacity, 3);
}

// A move hands over the buffer without touching the count, so it is still 1 after two moves.
TEST(RefString, MoveLeavesTheSourceEmpty) {
  CRefString a("text");
  const char* text = a.CStr();
  CRefString b(std::move(a));
  EXPECT_EQ(b.CStr(), text);
  EXPECT_EQ(a.CStr(), EmptyText());  // a moved-from string is the empty string
  a = std::move(b);
  EXPECT_EQ(a.CStr(), text);
  EXPECT_EQ(Refs(a), 1);
}

// A negative start becomes 0 without shortening the count, so (-3, 2) gives ab and not an empty
// string. A count past the end is cut, and a slice that covers the whole text returns the same
// buffer.
TEST(RefString, SlicesClampAndShareWholeResults) {
  const CRefString s("abcdef");
  struct Case {
    std::int32_t first, count;
    const char* expected;
  } cases[] = {{-3, 2, "ab"}, {4, 10, "ef"}, {9, 1, ""}, {6, 1, ""}, {2, -1, ""}, {1, 3, "bcd"}, {0, 6, "abcdef"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(s.Mid(c.first, c.count)), c.expected) << c.first << "," << c.count;
  }
  EXPECT_EQ(s.Mid(0, 6).CStr(), s.CStr());
  EXPECT_EQ(s.Mid(9, 1).CStr(), EmptyText());
  EXPECT_EQ(Bytes(s.MidFrom(4)), "ef");
  EXPECT_EQ(Bytes(s.MidFrom(-5)), "abcdef");
  // The start has to be clamped before it is subtracted from the length, since 6 - INT32_MIN does
  // not fit in 32 bits.
  EXPECT_EQ(Bytes(s.MidFrom(INT32_MIN)), "abcdef");
  EXPECT_EQ(Bytes(s.Left(2)), "ab");
  EXPECT_EQ(s.Left(-1).CStr(), EmptyText());
  EXPECT_EQ(Bytes(s.Right(2)), "ef");
  const CRefString abc("abc");
  EXPECT_EQ(abc.Right(10).CStr(), abc.CStr());
  EXPECT_EQ(abc.Left(3).CStr(), abc.CStr());
  EXPECT_EQ(Bytes(CRefString("key=value").LeftUntilAny("=:")), "key");
  EXPECT_EQ(Bytes(CRefString("plain").LeftUntilAny("=")), "plain");
}

TEST(RefString, Search) {
  const CRefString s("abc");
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find("bc"), 1);
  EXPECT_EQ(s.Find("x"), -1);
  EXPECT_EQ(s.FindFrom("c", 3), -1);
  // The length itself is a valid start, where only the empty text is found; beyond it nothing is.
  EXPECT_EQ(s.FindFrom("", 3), 3);
  EXPECT_EQ(s.FindFrom("a", 4), -1);
  EXPECT_EQ(s.FindFrom("a", -2), 0);
  EXPECT_EQ(CRefString("a/b/c").FindLastChar('/'), 3);
  EXPECT_EQ(s.FindLastChar('/'), -1);
  // As with strrchr, the terminator counts as part of the text, so its index is the length.
  EXPECT_EQ(s.FindLastChar('\0'), 3);
}

// In aXa each a becomes aa and the search goes on after the inserted text, otherwise it would
// never end. A null replacement deletes, while a null or empty search text matches nothing and
// answers 0.
TEST(RefString, ReplaceTextCountsAndNeverRescansInsertedText) {
  struct Case {
    const char* text;
    const char* old_text;
    const char* new_text;
    int count;
    const char* expected;
  } cases[] = {
      {"aXa", "a", "aa", 2, "aaXaa"},
      {"banana", "a", nullptr, 3, "bnn"},
      {"banana", "", "x", 0, "banana"},
      {"banana", nullptr, "x", 0, "banana"},
      {"aaaa", "aa", "b", 2, "bb"},
      {"abcabc", "abc", "", 2, ""},
      {"one two", "two", "three", 1, "one three"},
      {"xyz", "q", "r", 0, "xyz"},
  };
  for (const Case& c : cases) {
    CRefString s(c.text);
    EXPECT_EQ(s.ReplaceText(c.old_text, c.new_text), c.count) << c.text;
    EXPECT_EQ(Bytes(s), c.expected) << c.text;
  }
}

TEST(RefString, ReplaceTextInPlaceAndOnSharedBuffers) {
  CRefString grow("a-b-c");
  // The text grows from 5 to 9 bytes, well within 64, so the address must not change.
  grow.WritableBuffer(64);  // room, so the text grows in place
  const char* text = grow.CStr();
  EXPECT_EQ(grow.ReplaceText("-", "<->"), 2);
  EXPECT_EQ(Bytes(grow), "a<->b<->c");
  EXPECT_EQ(grow.CStr(), text);

  CRefString shrink("a<->b<->c");
  text = shrink.CStr();
  EXPECT_EQ(shrink.ReplaceText("<->", "-"), 2);
  EXPECT_EQ(Bytes(shrink), "a-b-c");
  EXPECT_EQ(shrink.CStr(), text);
  // The text is now 5 bytes long, but the buffer keeps the room of the original 9.
  EXPECT_EQ(shrink.Header()->capacity, 9);

  CRefString original("a-b");
  CRefString copy(original);
  EXPECT_EQ(copy.ReplaceText("-", "+"), 1);
  EXPECT_EQ(Bytes(original), "a-b");
  EXPECT_EQ(Bytes(copy), "a+b");
  CRefString untouched(original);
  EXPECT_EQ(untouched.ReplaceText("z", "y"), 0);
  EXPECT_EQ(untouched.CStr(), original.CStr());  // no occurrence: not even unshared
}

TEST(RefString, ReplaceTextCoversEverySegmentOfTextWithNulBytes) {
  for (const char* replacement : {"bb", ""}) {
    CRefString s("xa\0ya\0a", 7);
    std::string expected = std::string("xa\0ya\0a", 7);
    int count = 0;
    // Works out the expected text independently. It searches from the start each time, which ends
    // only because neither replacement contains an a.
    for (std::size_t at; (at = expected.find('a')) != std::string::npos; ++count) expected.replace(at, 1, replacement);
    EXPECT_EQ(s.ReplaceText("a", replacement), count);
    EXPECT_EQ(Bytes(s), expected);
    EXPECT_EQ(s.CStr()[s.Length()], '\0');
  }
}

TEST(RefString, TextWithNulBytes) {
  // The length is given because a plain C string would end at the first NUL.
  CRefString s("a\0b", 3);
  EXPECT_EQ(s.Length(), 3);
  s.AppendBytes(2, "\0c");
  EXPECT_EQ(Bytes(s), std::string("a\0b\0c", 5));
  EXPECT_EQ(s.Compare("a"), 0);       // comparison sees the text up to its first NUL
  EXPECT_EQ(s.ReplaceChar('\0', '_'), 2);  // ReplaceChar sees all of it
  EXPECT_EQ(Bytes(s), "a_b_c");
}

TEST(RefString, TrimBothEnds) {
  CRefString right("  ab \t");
  right.TrimRight();
  EXPECT_EQ(Bytes(right), "  ab");
  CRefString left(" \t ab ");
  left.TrimLeft();
  EXPECT_EQ(Bytes(left), "ab ");
  // Byte 0xA0, the no-break space of the Western code pages, is trimmed like a blank.
  for (const char* blank : {"   ", " \t\r\n", "\xA0 "}) {
    CRefString a(blank), b(blank);
    a.TrimRight();
    b.TrimLeft();
    EXPECT_TRUE(a.IsEmpty()) << blank;
    EXPECT_TRUE(b.IsEmpty()) << blank;
  }
  // Trimming a shared text must give the trimmed string its own buffer, or the other owner would
  // lose its blanks.
  CRefString shared("x  ");
  CRefString other(shared);
  other.TrimRight();
  EXPECT_EQ(Bytes(shared), "x  ");
  EXPECT_EQ(Bytes(other), "x");
}

TEST(RefString, AppendGrowsToTheExactLengthUnlessRoomWasReserved) {
  CRefString s("ab");
  s.AppendText("cd");
  EXPECT_EQ(Bytes(s), "abcd");
  // Without reserved room the capacity is exactly the new length, 2 + 2.
  EXPECT_EQ(s.Header()->capacity, 4);
  s.AppendText(nullptr);
  s.AppendBytes(0, "zz");
  EXPECT_EQ(Bytes(s), "abcd");

  char* buffer = s.WritableBuffer(100);
  EXPECT_EQ(Bytes(s), "abcd");  // the text is kept
  EXPECT_GE(s.Header()->capacity, 100);
  s.AppendChar('e');
  EXPECT_EQ(s.CStr(), buffer);
  EXPECT_EQ(Bytes(s), "abcde");

  // Source and destination are the same buffer here, so the 5 bytes to copy must be settled before
  // the length changes.
  s.Append(s);  // appending itself
  EXPECT_EQ(Bytes(s), "abcdeabcde");
  CRefString shared(s);
  shared.Append(CRefString("!"));
  EXPECT_EQ(Bytes(s), "abcdeabcde");
  EXPECT_EQ(Bytes(shared), "abcdeabcde!");
  EXPECT_EQ(Bytes(ConcatStringText(CRefString("x"), "yz")), "xyz");
  EXPECT_EQ(Bytes(CRefString("x") + CRefString("y") + "z"), "xyz");
}

TEST(RefString, WritableBufferAndCommit) {
  CRefString s;
  char* buffer = s.WritableBuffer(0);
  EXPECT_NE(buffer, EmptyText());  // the shared empty text is never handed out for writing
  buffer = s.WritableBuffer(10);
  std::strcpy(buffer, "xyz");
  // -1 takes the length from the first NUL, here the one strcpy wrote.
  s.CommitBuffer(-1);
  EXPECT_EQ(Bytes(s), "xyz");
  s.WritableBuffer(4);
  s.CommitBuffer(1000);  // beyond the capacity: cut to it
  EXPECT_EQ(s.Length(), s.Header()->capacity);
  // The terminator sits at index capacity, so a buffer holds one byte more than its capacity says.
  EXPECT_EQ(s.CStr()[s.Length()], '\0');

  CRefString a("keep");
  CRefString b(a);
  // Asking for 2 bytes does not cut the text: all 4 are copied to the private buffer, as the
  // commit of 4 below relies on.
  char* own = b.WritableBuffer(2);
  EXPECT_NE(own, a.CStr());
  own[0] = 'K';
  b.CommitBuffer(4);
  EXPECT_EQ(Bytes(a), "keep");
  EXPECT_EQ(Bytes(b), "Keep");
}

TEST(RefString, AssignFromOwnText) {
  CRefString s("abcdef");
  // The source lies inside the string's own buffer, so it must not be overwritten or freed before
  // it is copied.
  s.AssignText(s.CStr() + 2);
  EXPECT_EQ(Bytes(s), "cdef");
  CRefString t("abcdef");
  CRefString share(t);
  t.AssignBytes(3, t.CStr() + 1);
  EXPECT_EQ(Bytes(t), "bcd");
  EXPECT_EQ(Bytes(share), "abcdef");
  CRefString& same = t;
  // t is the sole owner by now; dropping the old text before taking the new one would free the
  // very text being assigned.
  t = same;  // self-assignment
  EXPECT_EQ(Bytes(t), "bcd");
}

TEST(RefString, Compare) {
  CRefString s("abc");
  EXPECT_EQ(s.Compare("abc"), 0);
  // Compare answers exactly -1, 0 or 1, not a byte difference; for CompareNoCase only the sign is
  // checked below.
  EXPECT_EQ(s.Compare("abd"), -1);
  EXPECT_EQ(s.Compare("ab"), 1);
  EXPECT_EQ(s.Compare(nullptr), 1);
  // As a signed char 0x80 would be -128 and sort below a (97); as an unsigned byte it is 128 and
  // sorts above.
  EXPECT_EQ(CRefString("\x80").Compare("a"), 1);  // unsigned bytes
  EXPECT_EQ(CRefString("HeLLo \xC4").CompareNoCase("hello \xE4"), 0);
  EXPECT_LT(CRefString("apple").CompareNoCase("BANANA"), 0);
  EXPECT_EQ(StringsEqual(CRefString("x"), CRefString("x")), 1);
  EXPECT_EQ(StringEqualsText(CRefString("x"), "y"), 0);
  EXPECT_EQ(SafeStrlen(nullptr), 0);
  EXPECT_EQ(SafeStrlen("four"), 4);
}

// Upper case is not a matter of subtracting 0x20: 0xE9 becomes 0xC9, but 0xFF becomes 0x9F and
// 0xF7, which is no letter, stays.
TEST(RefString, CaseConversionUsesThePlayersTable) {
  CRefString s("abc \xE9\xFF\xF7 xyz");
  s.ToUpper();
  EXPECT_EQ(Bytes(s), "ABC \xC9\x9F\xF7 XYZ");
  s.ToLower();
  EXPECT_EQ(Bytes(s), "abc \xE9\xFF\xF7 xyz");
}

TEST(RefString, Format) {
  CRefString s;
  s.Format("%s|%d|%5.1f|%c", "text", -42, 2.25, 'z');
  EXPECT_EQ(Bytes(s), "text|-42|  2.3|z");
  const char* volatile none = nullptr;  // hidden from the compiler's format check
  s.Format("[%s]", none);
  EXPECT_EQ(Bytes(s), "[(null)]");
  s.Format("plain characters");
  EXPECT_EQ(Bytes(s), "plain characters");

  // Conversions whose size is hard to guess beforehand.
  CRefString e;
  e.Format("%E", 1.5);
  EXPECT_EQ(Bytes(e), "1.500000E+000");
  EXPECT_EQ(Bytes(CRefString()), "");  // the shared empty text is untouched
  std::string wide(1000, 'w');
  e.Format("%s%s", wide.c_str(), wide.c_str());
  EXPECT_EQ(e.Length(), 2000);
  e.Format("%300d", 7);
  EXPECT_EQ(e.Length(), 300);

  CRefString self("me");
  // The arguments point into the string being formatted, so the result must be complete before the
  // old text is replaced.
  self.Format("%s and %s", self.CStr(), self.CStr());
  EXPECT_EQ(Bytes(self), "me and me");
}

// Global because the loader is a plain function whose parameters leave no room for the text it
// should serve.
std::string g_long_resource;

// Copies at most size - 1 bytes, adds a NUL and answers the number copied, or 0 for an unknown id.
// An answer of size - 1 can therefore mean an exact fit or a text cut short, and the caller cannot
// tell which.
int LongResourceLoader(std::uint32_t id, char* buffer, int size) {
  if (id != 7 || size <= 0) return 0;
  std::size_t n = g_long_resource.size() < static_cast<std::size_t>(size - 1) ? g_long_resource.size()
                                                                                : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, g_long_resource.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

TEST(RefString, ResourceTexts) {
  // A small integer passed as a text pointer is taken as a resource id, not as an address; an
  // unknown id gives an empty string.
  CRefString error(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(43473)));
  EXPECT_EQ(Bytes(error), "Error #%d");
  CRefString missing(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(12345)));
  EXPECT_TRUE(missing.IsEmpty());
  CRefString s("old");
  EXPECT_EQ(s.LoadFromResource(43470), 1);
  EXPECT_EQ(Bytes(s), "Choose directory");
  // A failed load also clears what the string held before.
  EXPECT_EQ(s.LoadFromResource(1), 0);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(Bytes(CRefString::FromResource(43471)), "All Files");
  char buffer[6];
  // Six bytes hold five characters and the NUL, and the answer counts only the characters.
  EXPECT_EQ(CRefString::LoadResourceText(43472, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Docum");
}

TEST(RefString, LongResourceTextsAreReadWhole) {
  CRefString::ResourceLoader previous = CRefString::SetResourceLoader(LongResourceLoader);
  for (std::size_t length : {253u, 254u, 300u, 511u, 700u}) {
    g_long_resource = std::string(length, 'r');
    // The different last byte makes a lost tail visible in the comparison.
    g_long_resource.back() = 'E';
    CRefString s;
    // EXPECT rather than ASSERT matters here: an early return would skip putting the previous
    // loader back, and later tests would get this one.
    EXPECT_EQ(s.LoadFromResource(7), 1);
    EXPECT_EQ(Bytes(s), g_long_resource) << length;
  }
  CRefString::SetResourceLoader(previous);
}

// Each round adds two references and drops them again, 20000 times on each of 4 threads. A lost
// update would leave the final count at something other than 1.
TEST(RefString, CopiesOnManyThreadsKeepTheCount) {
  CRefString shared("shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CRefString copy(shared);
        CRefString again;
        again = copy;
      }
    });
  }
  // The count may be read only once no thread can still change it.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Refs(shared), 1);
}

TEST(RefString, ConstructFromBytes) {
  const unsigned char text[] = {0xE9, 'a', 0};
  // The literal is split because a is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Bytes(CRefString::FromBytes(text)), "\xE9" "a");
  EXPECT_TRUE(CRefString::FromBytes(nullptr).IsEmpty());
}

}  // namespace
