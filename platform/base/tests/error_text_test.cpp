/*
 * Checks both halves of error reporting: errno values turned into Windows error codes, and those
 * codes turned into the system's English sentences. The mapping and the texts are driven by
 * tables, and each failure message names the row at fault. The failing calls are checked through
 * their zero answer and the last error, which has to be read before another call can replace it.
 */
#include "platform/base/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/base/last_error.h"

namespace {

// Several errno values may share one code: EACCES, EPERM and EISDIR all become access denied. The
// 12345 row stands for any value without a mapping, which falls back to ERROR_GEN_FAILURE.
TEST(ErrorFromErrno, MapsToTheWindowsCodes) {
  struct Case {
    int errno_value;
    win::DWORD code;
  };
  const Case cases[] = {
      {0, win::ERROR_SUCCESS},
      {ENOENT, win::ERROR_FILE_NOT_FOUND},
      {ENOTDIR, win::ERROR_PATH_NOT_FOUND},
      {EACCES, win::ERROR_ACCESS_DENIED},
      {EPERM, win::ERROR_ACCESS_DENIED},
      {EISDIR, win::ERROR_ACCESS_DENIED},
      {EBADF, win::ERROR_INVALID_HANDLE},
      {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
      {ENOSPC, win::ERROR_DISK_FULL},
      {EDQUOT, win::ERROR_DISK_FULL},
      {EEXIST, win::ERROR_FILE_EXISTS},
      {EINVAL, win::ERROR_INVALID_PARAMETER},
      {ENOTEMPTY, win::ERROR_DIR_NOT_EMPTY},
      {ETXTBSY, win::ERROR_SHARING_VIOLATION},
      {ENAMETOOLONG, win::ERROR_FILENAME_EXCED_RANGE},
      {EROFS, win::ERROR_WRITE_PROTECT},
      {EMFILE, win::ERROR_TOO_MANY_OPEN_FILES},
      {12345, win::ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::ErrorFromErrno(c.errno_value), c.code) << "errno " << c.errno_value;
  }
  // This form stores the mapped code as the last error; the plain 112 pins the number behind
  // ERROR_DISK_FULL.
  win::SetLastErrorFromErrno(ENOSPC);
  EXPECT_EQ(win::GetLastError(), 112u);
}

TEST(FormatMessage, AnswersTheSystemTexts) {
  struct Case {
    win::DWORD code;
    const char* text;
  };
  const Case cases[] = {
      {2, "The system cannot find the file specified.\r\n"},
      {3, "The system cannot find the path specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {6, "The handle is invalid.\r\n"},
      {8, "Not enough storage is available to process this command.\r\n"},
      {32, "The process cannot access the file because it is being used by another process.\r\n"},
      {39, "The disk is full.\r\n"},
      {80, "The file exists.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {112, "There is not enough space on the disk.\r\n"},
      {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
      {145, "The directory is not empty.\r\n"},
      {183, "Cannot create a file when that file already exists.\r\n"},
  };
  const win::DWORD flags = win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS;
  for (const Case& c : cases) {
    // A fresh zeroed buffer for each row keeps a failed call from passing on the text of the row
    // before.
    char buffer[256] = {};
    const win::DWORD length = win::FormatMessage(flags, nullptr, c.code, 0x400, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer), c.text) << "code " << c.code;
    // The length counts the closing CR and LF but not the NUL.
    EXPECT_EQ(length, std::string(c.text).size());
  }
}

TEST(FormatMessage, EveryKnownCodeHasALineEndedSentence) {
  // Every code declared for callers must be found by the lookup (the table is searched by halves).
  const win::DWORD codes[] = {0,   1,   2,   3,   4,   5,   6,   8,   12,  14,  15,  16,  17,   18,   19,   20,
                              21,  23,  25,  29,  30,  31,  32,  33,  38,  39,  50,  53,  80,   82,   87,   109,
                              110, 111, 112, 120, 122, 123, 126, 127, 131, 132, 145, 161, 170,  183,  206,  223,
                              267, 995, 1004, 1117, 1142, 1314, 1460, 1921};
  for (win::DWORD code : codes) {
    const char* text = win::SystemMessageText(code);
    // Must stop the test here, because building a std::string from null is undefined.
    ASSERT_NE(text, nullptr) << "code " << code;
    const std::string s(text);
    // Four characters are the least possible: one of text, then the full stop, CR and LF compared
    // below.
    EXPECT_GE(s.size(), 4u);
    EXPECT_EQ(s.substr(s.size() - 3), ".\r\n") << "code " << code;
  }
}

TEST(FormatMessage, FailsLikeTheSystem) {
  const win::DWORD flags = win::FORMAT_MESSAGE_FROM_SYSTEM | win::FORMAT_MESSAGE_IGNORE_INSERTS;
  // The marker text shows whether a failing call wrote to the buffer.
  char buffer[64] = "untouched";

  EXPECT_EQ(win::FormatMessage(flags, nullptr, 999999, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MR_MID_NOT_FOUND);

  // "Access is denied.\r\n" is 19 characters: 19 bytes leave no room for the NUL, 20 are enough.
  EXPECT_EQ(win::FormatMessage(flags, nullptr, 5, 0, buffer, 19, nullptr), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  // Has to be checked before the next call, which succeeds and overwrites the marker. Neither the
  // unknown code nor the short buffer left a partial text.
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(win::FormatMessage(flags, nullptr, 5, 0, buffer, 20, nullptr), 19u);

  // Only system messages are served: a caller's own format string is refused as a bad parameter,
  // and so is asking the call to allocate the buffer, even together with otherwise valid flags.
  EXPECT_EQ(win::FormatMessage(win::FORMAT_MESSAGE_FROM_STRING, "text", 5, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win::FormatMessage(flags | win::FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 5, 0, buffer, sizeof buffer,
                               nullptr),
            0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

}  // namespace
