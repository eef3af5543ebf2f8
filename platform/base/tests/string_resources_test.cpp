/*
 * Checks the player's string table through both ways of reading it, and how a copy behaves when
 * the buffer is short, absent or the id unknown.
 */
#include "platform/base/string_resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringResources, ThePlayersTexts) {
  const struct {
    win::UINT id;
    const char* text;
  } table[] = {{43450, "%s at line %i."}, {43470, "Choose directory"}, {43471, "All Files"},
               {43472, "Document"},       {43473, "Error #%d"}};
  char buffer[64];
  for (const auto& entry : table) {
    EXPECT_EQ(win::LoadString(nullptr, entry.id, buffer, sizeof buffer), static_cast<int>(std::strlen(entry.text)));
    EXPECT_STREQ(buffer, entry.text);
    EXPECT_STREQ(win::FindStringResource(entry.id), entry.text);
  }
}

TEST(StringResources, CutUnknownAndNoRoom) {
  char buffer[8];
  // A size of 5 holds 4 characters and the NUL; a size of 1 holds the NUL alone.
  EXPECT_EQ(win::LoadString(nullptr, 43470, buffer, 5), 4);
  EXPECT_STREQ(buffer, "Choo");
  EXPECT_EQ(win::LoadString(nullptr, 43470, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "stale");
  EXPECT_EQ(win::LoadString(nullptr, 1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "stale");
  // With a size of 0 not even a NUL may be written, so the old text stays, whereas an unknown id
  // empties the buffer.
  EXPECT_EQ(win::LoadString(nullptr, 43470, buffer, 0), 0);
  EXPECT_STREQ(buffer, "stale");
  EXPECT_EQ(win::LoadString(nullptr, 43470, nullptr, 10), 0);
  EXPECT_EQ(win::FindStringResource(43474), nullptr);
}

}  // namespace
