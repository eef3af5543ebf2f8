/*
 * Exercises the process-wide atom table, where adding a name answers a small number and each
 * further add of the same name takes another reference. The tests share that one table, so each
 * deletes what it adds; a leftover reference would keep a name alive for the tests after it.
 */
#include <gtest/gtest.h>

#include "platform/base/atom_table.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"

namespace win {
namespace {

TEST(AtomTable, CountedCaseInsensitiveAtomsFrom0xC000) {
  ATOM a = GlobalAddAtom("threadParam");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtom("THREADPARAM"), a);
  EXPECT_EQ(GlobalFindAtom("ThreadParam"), a);
  char name[32];
  EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 11u);
  EXPECT_STREQ(name, "threadParam");  // the first spelling is kept
  // A size of 7 leaves room for 6 characters and the NUL, so the 11-character name is cut and the
  // answer counts only what was copied.
  EXPECT_EQ(GlobalGetAtomName(a, name, 7), 6u);
  EXPECT_STREQ(name, "thread");

  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("threadparam"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("threadparam"), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // already gone
}

TEST(AtomTable, DistinctNamesGetDistinctAtomsAndFreedOnesAreReused) {
  ATOM iobj = GlobalAddAtom("iobj");
  ATOM other = GlobalAddAtom("iobj2");
  EXPECT_NE(iobj, other);
  GlobalDeleteAtom(iobj);
  ATOM again = GlobalAddAtom("another");
  // The freed number is handed out again even though the other atom is still held.
  EXPECT_EQ(again, iobj);
  GlobalDeleteAtom(again);
  GlobalDeleteAtom(other);
}

TEST(AtomTable, BadNamesAreRefused) {
  EXPECT_EQ(GlobalAddAtom(""), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 255 characters is the longest name accepted; 256 is refused.
  std::string longest(255, 'x');
  ATOM ok = GlobalAddAtom(longest.c_str());
  EXPECT_NE(ok, 0);
  GlobalDeleteAtom(ok);
  EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
  EXPECT_EQ(GlobalAddAtom(nullptr), 0);
  EXPECT_EQ(GlobalDeleteAtom(5), 0);  // integer atoms are not counted
}

}  // namespace
}  // namespace win
