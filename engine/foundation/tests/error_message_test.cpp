/*
 * Checks the message text made from an error code and a line, the fields and the name copy of
 * CIError, and how exceptions are thrown, caught by their base and deleted. Most message checks go
 * through one helper that also compares the answered length with the text. Platform errors take
 * their text from a replaceable source, which the test sets and puts back to null at its end.
 */
#include "engine/foundation/error_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/qx_exception.h"
#include "engine/foundation/script_error.h"

namespace {

// Bit 31 marks a platform error, so kPlatform | 5 stands for system error 5.
constexpr std::int32_t kPlatform = static_cast<std::int32_t>(0x80000000u);

std::string Message(std::int32_t code, std::int32_t line, int size = 256) {
  char buffer[512];
  // The fill leaves no zero byte behind, so the length check below cannot pass on a terminator
  // that was never written. The size passed in must not exceed the 512 bytes of the buffer.
  std::memset(buffer, '#', sizeof buffer);
  int length = FormatErrorMessage(buffer, size, code, line);
  EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(buffer));
  return buffer;
}

// Only the pointer is kept, so the text it points to must live until the last message is made from
// it.
const char* g_system_text = "";
int FakeSystemMessages(std::uint32_t code, char* buffer, int size) {
  // Answering 0 means that there is no text; the message then falls back to "System error 6."
  if (code != 5) return 0;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", g_system_text);
  // The length is taken from the buffer because snprintf answers the length of the uncut text.
  return static_cast<int>(std::strlen(buffer));
}

TEST(ErrorMessage, ScriptErrors) {
  EXPECT_EQ(Message(21, 12), "Error #21 at line 12.");
  EXPECT_EQ(Message(21, -1), "Error #21.");
  EXPECT_EQ(Message(0, 0), "Error #0 at line 0.");
  EXPECT_EQ(Message(0x7FFFFFFF, -1), "Error #2147483647.");
}

TEST(ErrorMessage, CutToTheBuffer) {
  // The text gets at most size - 2 characters: 8 of them for size 10. The full message has 21
  // characters, so size 22 still loses the full stop and 23 is the first that holds it all.
  EXPECT_EQ(Message(21, 12, 10), "Error #2");
  EXPECT_EQ(Message(21, 12, 2), "");
  EXPECT_EQ(Message(21, 12, 1), "");
  EXPECT_EQ(Message(21, 12, 22), "Error #21 at line 12");
  EXPECT_EQ(Message(21, 12, 23), "Error #21 at line 12.");
  EXPECT_EQ(FormatErrorMessage(nullptr, 0, 21, 12), 0);
}

TEST(ErrorMessage, PlatformErrors) {
  SetSystemMessageSource(FakeSystemMessages);
  g_system_text = "Access is denied.";
  EXPECT_EQ(Message(kPlatform | 5, -1), "Access is denied.");
  // The full stop of the system text is taken off before the line is added, then one is put at the
  // end.
  EXPECT_EQ(Message(kPlatform | 5, 3), "Access is denied at line 3.");
  g_system_text = "Access is denied.\r\n";  // a line break keeps the full stop
  EXPECT_EQ(Message(kPlatform | 5, -1), "Access is denied.\r\n.");
  std::string longer(300, 'm');
  g_system_text = longer.c_str();
  // Of the 300 characters 190 are kept, and the full stop comes after the cut.
  EXPECT_EQ(Message(kPlatform | 5, -1), std::string(190, 'm') + ".");
  EXPECT_EQ(Message(kPlatform | 6, -1), "System error 6.");
  SetSystemMessageSource(nullptr);
  EXPECT_EQ(Message(kPlatform | 5, 1), "System error 5 at line 1.");
}

TEST(ScriptError, FormatText) {
  char buffer[256];
  CIError error(21, CIError::NO_ARGUMENT, "Main", 4, 11);
  error.FormatText(buffer, sizeof buffer, true);
  EXPECT_STREQ(buffer, "Error #21 at line 12.");
  error.FormatText(buffer, sizeof buffer, false);
  EXPECT_STREQ(buffer, "Error #21.");
  CIError no_line(21, CIError::NO_ARGUMENT, nullptr, -1, -1);
  EXPECT_EQ(no_line.FormatText(buffer, sizeof buffer, true), 10);
  EXPECT_STREQ(buffer, "Error #21.");
}

TEST(ScriptError, FieldsNamesAndCopies) {
  CIError error(66, 3, "Script A", 7, 9);
  EXPECT_EQ(error.Code(), 66);
  EXPECT_EQ(error.Argument(), 3);
  EXPECT_STREQ(error.GetSourceName(), "Script A");
  EXPECT_EQ(error.Column(), 7);
  EXPECT_EQ(error.Line(), 9);

  CIError copy(error);
  EXPECT_STREQ(copy.GetSourceName(), "Script A");
  // Both objects free their own name, so a shared pointer would be freed twice.
  EXPECT_NE(copy.GetSourceName(), error.GetSourceName());  // its own heap copy

  copy.Assign(nullptr);
  EXPECT_EQ(copy.Code(), 0);
  EXPECT_EQ(copy.Argument(), 0);
  EXPECT_EQ(copy.Column(), 0);
  EXPECT_EQ(copy.Line(), 0);
  EXPECT_FALSE(copy.HasSourceName());
  EXPECT_STREQ(copy.GetSourceName(), "");

  copy.Assign(&error);
  EXPECT_EQ(copy.Code(), 66);
  EXPECT_STREQ(copy.GetSourceName(), "Script A");
  copy.Set(0, CIError::NO_ARGUMENT, nullptr, INT32_MIN, INT32_MIN);
  EXPECT_FALSE(copy.HasSourceName());
  EXPECT_EQ(copy.Line(), INT32_MIN);
  copy = error;
  CIError& same = copy;
  // Freeing the old name before copying the new one would lose it here, and in the Set call below,
  // whose argument points into the object's own buffer.
  copy = same;  // self-assignment keeps the name
  EXPECT_STREQ(copy.GetSourceName(), "Script A");
  copy.Set(1, 0, copy.GetSourceName(), 0, 0);  // its own name given back
  EXPECT_STREQ(copy.GetSourceName(), "Script A");
}

TEST(Exceptions, ThrownByValueCaughtByBase) {
  try {
    throw CIError(15, CIError::NO_ARGUMENT, "Source", 1, 2);
  } catch (const CQXException& caught) {
    // The exception is caught by reference, which keeps its real type; that is why the virtual
    // call answers 0 and the cast succeeds.
    EXPECT_EQ(caught.IsGeneric(), 0);
    const CIError* error = dynamic_cast<const CIError*>(&caught);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), 15);
    EXPECT_STREQ(error->GetSourceName(), "Source");
  }
  try {
    throw CQXIntException(-7);
  } catch (const CQXException& caught) {
    EXPECT_EQ(caught.IsGeneric(), 1);
    EXPECT_EQ(dynamic_cast<const CQXIntException&>(caught).Value(), -7);
  }
  EXPECT_EQ(CQXException().IsGeneric(), 1);
}

TEST(Exceptions, KeptCopiesAreReleased) {
  CQXException::Delete(nullptr);
  CQXException* kept = new CIError(21, 0, "kept", 0, 0);
  // Delete gets the object through a base pointer, and the virtual destructor frees the name with
  // it. The unique_ptr below relies on the same destructor.
  CQXException::Delete(kept);  // the leak checker sees the name freed too
  std::unique_ptr<CQXException> owned = std::make_unique<CIError>(22, 0, "owned", 0, 0);
  EXPECT_EQ(owned->IsGeneric(), 0);
}

}  // namespace
