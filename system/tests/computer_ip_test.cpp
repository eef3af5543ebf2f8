// System.GetComputerIP in a script, through the address resolver that stands in for the look-up
// (no test asks a name server): the computer's own host name is what is looked up, its address is
// the answer, and a failed look-up answers the loopback address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/sysinfo.h"
#include "system/tests/system_test_support.h"

namespace {

TEST(ComputerIp, AScriptGetsTheResolvedAddressOfItsOwnHostName) {
  std::string own;
  ASSERT_TRUE(platform::LocalHostName(own));
  struct Case {
    bool found;
    const char* address;
    const char* expected;
  } cases[] = {
      {true, "192.0.2.17", "192.0.2.17"},
      {false, "", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> asked;
    platform::SetHostAddressResolver([&](const std::string& host, std::string& dotted) {
      asked.push_back(host);
      dotted = c.address;
      return c.found;
    });
    system_test::ScriptRun run;
    ASSERT_EQ(run.Run("ip = System.GetComputerIP(); again = System.GetComputerIP();"), 1) << run.ErrorText();
    EXPECT_EQ(run.Text("ip"), c.expected);
    EXPECT_EQ(run.Text("again"), c.expected);
    EXPECT_EQ(asked, (std::vector<std::string>{own, own}));
  }
  platform::SetHostAddressResolver(nullptr);
}

}  // namespace
