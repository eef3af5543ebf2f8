// The System object's downloads as scripts see them: DownloadFile, OnDownload and
// StopFileDownload of the System class, run through the real interpreter against a loopback
// server.
#include "net/system_downloads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "engine/foundation/script_errors.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "net/net_classes.h"
#include "net/tests/http_test_server.h"
#include "platform/system/file_operations.h"
#include "platform/system/private_folders.h"
#include "system/file_utilities.h"
#include "system/tests/system_test_support.h"

namespace {

// The script sees a status as a signed 32-bit number, so the unsigned words are reinterpreted:
// 0xBCBC0002 is -1128529918 and 0xBCBC0003 is -1128529917, the two literals that OnDl counts as
// final.
constexpr std::int32_t kDownloading = static_cast<std::int32_t>(0xBCBC0001u);
constexpr std::int32_t kDownloaded = static_cast<std::int32_t>(0xBCBC0002u);
constexpr std::int32_t kAborted = static_cast<std::int32_t>(0xBCBC0003u);

// Waits in the script until the handler saw a final status for every name it was given.
const char* kPrelude = R"(
events = ''; finals = 0; lastUrl = ''; lastFile = ''; lastGot = -1; lastTotal = -1;
Function OnDl(u, f, g, t, st) {
  events = events + st + ',';
  lastUrl = u; lastFile = f; lastGot = g; lastTotal = t;
  If (st == -1128529918 || st == -1128529917) { finals++; }
}
OnDownload = OnDl;
Function WaitFinals(n) { For (w = 0; w < 400 && finals < n; w++) { Program.Wait(10); } Program.Wait(60); }
)";

class SystemDownloadsTest : public system_test::ScratchDrive {
 protected:
  // The base set-up runs first because Name works on the scratch drive; its folder then becomes
  // current, which is what lets a bare 'rel.txt' resolve there.
  void SetUp() override {
    system_test::ScratchDrive::SetUp();
    win::SetCurrentDirectory(Name("").c_str());
  }
  // Puts kPrelude before the text, so every script has OnDl, WaitFinals and fresh counters. A
  // script error is reported with its message but does not stop the test.
  int Run(system_test::ScriptRun& run, const std::string& text) {
    RegisterNetClasses();
    const int ok = run.Run(std::string(kPrelude) + text);
    EXPECT_EQ(ok, 1) << run.ErrorText();
    return ok;
  }
  // Probes the numbered names from 1 to 39 instead of listing the folder, so a file numbered 40 or
  // higher would go uncounted.
  int TempFiles(const char* prefix, const char* ext) {
    char folder[win::MAX_PATH];
    win::GetTempPath(sizeof folder, folder);
    int count = 0;
    for (int n = 1; n < 40; ++n) count += PathExists((std::string(folder) + prefix + std::to_string(n) + ext).c_str());
    return count;
  }
  static std::string TempName(const char* name) {
    char folder[win::MAX_PATH];
    win::GetTempPath(sizeof folder, folder);
    return std::string(folder) + name;
  }
};

TEST_F(SystemDownloadsTest, ARelativePathIsCopiedAtOnce) {
  Write("rel.txt", "relative");
  auto run_owner = std::make_unique<system_test::ScriptRun>();
  system_test::ScriptRun& run = *run_owner;
  // WaitFinals gives up after 400 waits of 10, and its closing wait of 60 leaves time for a
  // surplus event to show up in events.
  Run(run, R"(
name = System.DownloadFile('rel.txt', 1);
again = System.DownloadFile('rel.txt', 1);
empty = System.DownloadFile('', 1);
WaitFinals(1);
)");
  EXPECT_EQ(run.Text("name"), TempName("krv1.dwn"));
  EXPECT_EQ(run.Text("again"), run.Text("name"));  // its record was still there
  EXPECT_EQ(run.Text("empty"), "");
  // Three calls give one event: neither the repeated name nor the empty one raises its own, and no
  // kDownloading comes before the final status.
  EXPECT_EQ(run.Text("events"), std::to_string(kDownloaded) + ",");
  EXPECT_EQ(run.Text("lastUrl"), "file://" + Name("") + "\\rel.txt");
  // A local copy reports zero for both counts although the file holds 8 bytes.
  EXPECT_EQ(run.Int("lastGot"), 0);
  EXPECT_EQ(run.Int("lastTotal"), 0);
  EXPECT_EQ(TempFiles("krv", ".dwn"), 1);
  // The run is held by pointer so that it can end here, before the clean-up is checked.
  run_owner.reset();
  EXPECT_EQ(TempFiles("krv", ".dwn"), 0);  // the run's temporary files are gone
}

TEST_F(SystemDownloadsTest, BackgroundDownloadsRaiseEventsInOrder) {
  // The body goes out in two parts with a pause between them, which gives the download time to
  // report kDownloading before it is complete.
  const std::string body(300000, 'z');
  HttpTestServer server([&](const std::string& head) {
    if (head.find("GET /a%20b.txt ") == 0) return Respond(200, "spaced");
    if (head.find("GET /missing") == 0) return Respond(404, "no");
    if (head.find("GET /stall") == 0) return HttpScript{Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"), Pause(20000)};
    return HttpScript{Send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + body.substr(0, 100000)), Pause(150),
                      Send(body.substr(100000))};
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  // Two names in use already: the next reservation takes the third.
  for (const char* name : {"krv1.dwn", "krv2.dwn"}) {
    char path[win::MAX_PATH];
    MakeTempFileName(nullptr, "krv", path, "dwn", 1, 0);
    EXPECT_EQ(std::string(path), TempName(name));
  }
  auto run_owner = std::make_unique<system_test::ScriptRun>();
  system_test::ScriptRun& run = *run_owner;
  // finals is never reset, so the waits count up from 1 to 4, while events is emptied between
  // downloads to keep their statuses apart. The stalled download got 2 of its 9 promised bytes and
  // cannot complete; it is stopped by its address and then by its local name. The last two calls
  // are checked by their return values alone.
  Run(run, "base = '" + base + "';" + R"(
spaced = System.DownloadFile(base + '/a%20b.txt', 1);
WaitFinals(1);
spacedUrl = lastUrl; spacedEvents = events; events = '';
big = System.DownloadFile(base + '/big.bin', 1);
WaitFinals(2);
bigEvents = events; bigGot = lastGot; bigTotal = lastTotal; events = '';
missing = System.DownloadFile(base + '/missing', 1);
WaitFinals(3);
missingEvents = events; events = '';
stalled = System.DownloadFile(base + '/stall', 1);
Program.Wait(100);
System.StopFileDownload(base + '/stall');
Program.Wait(100);
System.StopFileDownload(stalled);
WaitFinals(4);
stallEvents = events;
fg = System.DownloadFile(base + '/a%20b.txt', 0);
fgMissing = System.DownloadFile(base + '/missing', 2);
)");
  EXPECT_EQ(run.Text("spaced"), TempName("krv3.dwn"));
  EXPECT_EQ(run.Text("spacedUrl"), base + "/a b.txt");
  // A status such as "-1128529918" has 11 characters, 12 with its comma, so the last 12 characters
  // are the last event.
  EXPECT_EQ(run.Text("spacedEvents").substr(run.Text("spacedEvents").size() - 12), std::to_string(kDownloaded) + ",");
  const std::string big = run.Text("bigEvents");
  EXPECT_NE(big.find(std::to_string(kDownloading) + ","), std::string::npos) << big;
  EXPECT_EQ(big.substr(big.size() - 12), std::to_string(kDownloaded) + ",") << big;
  // The first match lying at the very end proves that the status occurs once.
  EXPECT_EQ(big.find(std::to_string(kDownloaded)), big.size() - 12) << "exactly one final event";
  EXPECT_EQ(run.Int("bigGot"), 300000);
  EXPECT_EQ(run.Int("bigTotal"), 300000);
  EXPECT_EQ(run.Text("missingEvents").substr(run.Text("missingEvents").size() - 12), std::to_string(kAborted) + ",");
  EXPECT_EQ(run.Text("stallEvents").substr(run.Text("stallEvents").size() - 12), std::to_string(kAborted) + ",");
  EXPECT_NE(run.Text("fg"), "");
  EXPECT_EQ(run.Text("fgMissing"), "");
  run_owner.reset();
  EXPECT_EQ(TempFiles("krv", ".dwn"), 2);  // only the two made by the test
  EXPECT_EQ(TempFiles("cqx", ".txt") + TempFiles("cqx", ".bin") + TempFiles("cqx", ".tmp"), 0);
  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].rfind("GET /a%20b.txt HTTP/1.1", 0), 0u);
}

TEST_F(SystemDownloadsTest, TheEndOfARunWithAStalledDownloadIsQuick) {
  // The server sends not even a header, and it is declared outside the block below so that it
  // outlives the run and cannot end the stall early.
  HttpTestServer server([](const std::string&) { return HttpScript{Pause(20000)}; });
  const auto start = std::chrono::steady_clock::now();
  {
    system_test::ScriptRun run;
    Run(run, "n = System.DownloadFile('http://127.0.0.1:" + std::to_string(server.port()) + "/x', 1); Program.Wait(100);");
    EXPECT_NE(run.Text("n"), "");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(TempFiles("krv", ".dwn"), 0);
}

TEST(SystemDownloadUrls, Preparation) {
  struct Case {
    const char* text;
    const char* fetch;
    const char* unescaped;
  };
  // The fetch form keeps its escapes and the other form decodes them: %2F becomes a slash and %20
  // a space. Outer blanks are trimmed, a relative name is joined to the folder, and the malformed
  // %zz and %4 stay as written. A decoded %00 ends the text, so "a%00b" leaves "a".
  for (const Case& c : {Case{"a%20b.txt", "file://C:\\d\\a%20b.txt", "file://C:\\d\\a b.txt"},
                        Case{"  http://h/x%2Fy  ", "http://h/x%2Fy", "http://h/x/y"},
                        Case{"http://h/%zz%4", "http://h/%zz%4", "http://h/%zz%4"},
                        Case{"http://h/a%00b", "http://h/a%00b", "http://h/a"}}) {
    std::string unescaped;
    EXPECT_EQ(CSystemDownloads::PrepareUrl(c.text, "C:\\d", unescaped), c.fetch) << c.text;
    EXPECT_EQ(unescaped, c.unescaped) << c.text;
  }
}

}  // namespace
