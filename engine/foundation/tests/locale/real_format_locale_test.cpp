// Reals are formatted with a decimal point whatever the host's numeric locale says. CTest runs this
// with LOCPATH naming a locale with a decimal comma that a fixture generated into the build tree.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/foundation/real_format.h"
#include "engine/foundation/text_format.h"

namespace {

// Switches the numeric locale for the life of a scope.
class NumericLocale {
 public:
  explicit NumericLocale(const char* name) : m_chosen(std::setlocale(LC_NUMERIC, name) != nullptr) {}
  ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;
  bool Chosen() const { return m_chosen; }

 private:
  bool m_chosen;
};

TEST(RealFormat, IgnoresTheHostLocale) {
  NumericLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.Chosen()) << "the locale de_DE.UTF-8 is missing (LOCPATH names the generated one)";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  std::string text;
  AppendFormat(text, "%g|%f|%e|%.2f", 1.5, 1.5, 1.5, -0.25);
  EXPECT_EQ(text, "1.5|1.500000|1.500000e+000|-0.25");
  char whole[48];
  FormatRealG(2.5, whole, sizeof whole);
  EXPECT_STREQ(whole, "2.5");
}

}  // namespace
