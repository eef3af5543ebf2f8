/*
 * Runs background and foreground downloads against scripted loopback servers and checks three
 * things: the reports the callback receives, the file at the destination and the request heads the
 * server kept. Background results arrive on a worker thread, so they are gathered behind a mutex
 * and the tests poll for them with a deadline. The collector is the downloader's owner and has to
 * outlive it, which is why it is declared first or kept in the fixture. Local paths, temporary
 * extensions and URL comparison are tested through static functions without a server.
 */
#include "net/downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/file_handles.h"
#include "net/tests/ftp_test_server.h"
#include "net/tests/net_test_support.h"
#include "net/tests/http_test_server.h"
#include "platform/system/private_folders.h"
#include "system/file_utilities.h"
#include "system/tests/system_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// One callback invocation, copied out of the downloader. In the checks below, state 1 means
// waiting or in progress, 2 finished and 3 failed or aborted; 2 and 3 are final.
struct Report {
  std::string user;
  std::int32_t total, received, state;
};

// Collects the reports of a downloader (they come from its worker thread).
class Reports {
 public:
  // Static, so it finds its collector through the owner pointer. The first constructor argument of
  // the downloader must therefore be a Reports object, or the cast below is invalid.
  static void Callback(CDownloader* downloader, const char* user, std::int32_t total, std::int32_t received,
                       std::int32_t state) {
    auto* self = static_cast<Reports*>(downloader->GetOwner());
    std::lock_guard<std::mutex> lock(self->mutex_);
    // A null user is stored as a marker text, because building a std::string from a null pointer
    // is undefined.
    self->reports_.push_back(Report{user != nullptr ? user : "<null>", total, received, state});
  }
  // Hands out a copy made under the lock, so a test can iterate over it while the worker thread
  // goes on appending.
  std::vector<Report> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  // Waits (up to 10 s) for a report with a final state; answers it.
  Report WaitFinal() {
    // Returns the first final report in arrival order, not the newest. A collector that already
    // holds a finished download answers at once, so it can't be used to wait for a second one.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      for (const Report& r : Get())
        if (r.state == 2 || r.state == 3) return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // State -1 matches no expected state, so a download that hangs shows up as a failed check
    // instead of blocking the test.
    return Report{"<timeout>", -1, -1, -1};
  }

 private:
  std::mutex mutex_;
  std::vector<Report> reports_;
};

class DownloaderTest : public system_test::ScratchDrive {
 protected:
  // The result of the load is dropped; callers judge by the bytes alone, and one test polls until
  // they are no longer empty.
  std::string Read(const std::string& relative) {
    std::string bytes;
    LoadWholeFile(Name(relative).c_str(), bytes);
    return bytes;
  }
  // The names in the private temporary folder that start with the prefix.
  int TempFilesStartingWith(const std::string& prefix) {
    char folder[win::MAX_PATH];
    win::GetTempPath(sizeof folder, folder);
    char found[win::MAX_PATH];
    int count = 0;
    // Probes fixed names instead of listing the folder: "cqx" tries cqx1.bin, cqx1.tmp and so on
    // up to cqx49.dwn. A file with a higher number or another extension isn't counted. The folder
    // is joined without a separator because GetTempPath ends its result with a backslash.
    for (int n = 1; n < 50; ++n) {
      const std::string name = std::string(folder) + prefix + std::to_string(n);
      for (const char* ext : {".bin", ".tmp", ".txt", ".dwn"}) count += PathExists((name + ext).c_str()) ? 1 : 0;
    }
    (void)found;
    return count;
  }
  // Belongs to the fixture, so it is still alive when a downloader local to a test body is
  // destroyed and its last callbacks arrive.
  Reports reports_;
};

// Makes a repeatable pattern in which neighbouring 512-byte blocks differ: byte 0 is 0, while byte
// 512 is 3584 + 1, which truncates to 1. A lost, doubled or swapped block thus breaks the
// comparison. The pattern repeats after 131072 bytes, more than any body used here.
std::string Body(std::size_t n) {
  std::string body(n, '\0');
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>(i * 7 + (i >> 9));
  return body;
}

TEST_F(DownloaderTest, DownloadsToTheDestinationWithProgress) {
  const std::string body = Body(100000);
  HttpTestServer server([&](const std::string&) { return Respond(200, body); });
  {
    // The inner scope ends the downloader before the test does, so the temporary files can be
    // counted both during its life and after it.
    CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
    ASSERT_EQ(downloader.Download(server.Url("/file.bin").c_str(), Name("dest.bin").c_str()), 0);
    const Report last = reports_.WaitFinal();
    EXPECT_EQ(last.state, 2);
    EXPECT_EQ(last.total, 100000);
    EXPECT_EQ(last.received, 100000);
    EXPECT_EQ(last.user, Name("dest.bin"));
    EXPECT_EQ(Read("dest.bin"), body);
    std::int32_t total = 0, received = 0;
    // The lookup by URL ignores case: /FILE.bin finds the download of /file.bin.
    EXPECT_EQ(downloader.GetStatus(server.Url("/FILE.bin").c_str(), &total, &received), 2);
    EXPECT_EQ(received, 100000);
    // An unknown URL answers status 0 and a total of 0.
    EXPECT_EQ(downloader.GetStatus("http://elsewhere/", &total, &received), 0);
    EXPECT_EQ(total, 0);
    const auto all = reports_.Get();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].state, 1);  // progress before the end
    // The temporary file is still there after the final report; it goes when the downloader is
    // destroyed, as the count of 0 after the scope shows.
    EXPECT_EQ(TempFilesStartingWith("cqx"), 1);
  }
  EXPECT_EQ(TempFilesStartingWith("cqx"), 0);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("GET /file.bin HTTP/1.1\r\n"), std::string::npos);
  // The second constructor argument is what the server sees as the user agent.
  EXPECT_NE(requests[0].find("User-Agent: Korvane\r\n"), std::string::npos);
}

// One scripted answer and the end it must lead to. The name labels failed checks and also selects
// the extra check for the "no length" case.
struct FailureCase {
  const char* name;
  HttpScript script;
  std::int32_t state;
  std::int32_t total;  // at the last report; -1: not checked
};

TEST_F(DownloaderTest, ResponsesEndAsTheyShould) {
  const std::string body = Body(20000);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n";
  // Without a Content-Length the server's close ends the body, so it succeeds with a total of 0.
  // With an announced 20000 bytes, a close after 5000 is a failure. A chunked body needs its
  // zero-size chunk to count as complete, and a redirect from HTTP to a file URL must fail.
  const std::vector<FailureCase> cases = {
      {"no length", {Send("HTTP/1.0 200 OK\r\n\r\n" + body)}, 2, 0},
      {"chunked", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")}, 2, 0},
      {"404", Respond(404, "missing"), 3, -1},
      {"cut short", {Send(head + body.substr(0, 5000))}, 3, -1},
      {"reset", {Send(head + body.substr(0, 5000)), Pause(50), Reset()}, 3, -1},
      {"chunked cut", {Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel")}, 3, -1},
      {"to file", Respond(302, "", "Location: file:///etc/passwd\r\n"), 3, -1},
      {"garbage", {Send("not http at all\r\n\r\n")}, 3, -1},
  };
  // Incremented before use, so the outputs run from out1.bin to out8.bin and no case can see the
  // file of another.
  int index = 0;
  for (const FailureCase& c : cases) {
    const std::string out = "out" + std::to_string(++index) + ".bin";
    HttpTestServer server([&](const std::string&) { return c.script; });
    // A fresh collector for each case, since WaitFinal would otherwise return the end of the
    // previous one. It is declared before the downloader so that it is destroyed after it.
    Reports reports;
    CDownloader downloader(&reports, "Korvane", &Reports::Callback);
    // A result of 0 says only that the download was accepted; an HTTP or network failure arrives
    // later as state 3.
    ASSERT_EQ(downloader.Download(server.Url("/x.bin").c_str(), Name(out).c_str()), 0) << c.name;
    const Report last = reports.WaitFinal();
    EXPECT_EQ(last.state, c.state) << c.name;
    if (c.total >= 0) {
      EXPECT_EQ(last.total, c.total) << c.name;
    }
    if (std::string(c.name) == "no length") {
      EXPECT_EQ(last.received, 20000);
    }
    // A failed download must leave nothing at the destination, not even the 5000 bytes that did
    // arrive.
    if (c.state == 3) {
      EXPECT_FALSE(Exists(out)) << c.name;
    }
  }
}

TEST_F(DownloaderTest, RedirectsAreFollowed) {
  // The Location is a bare path, so the client has to resolve it against the host and port of the
  // first request.
  HttpTestServer server([](const std::string& head) {
    if (head.find("GET /old") == 0) return Respond(301, "", "Location: /new\r\n");
    return Respond(200, "moved here");
  });
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  downloader.Download(server.Url("/old").c_str(), Name("moved.txt").c_str());
  EXPECT_EQ(reports_.WaitFinal().state, 2);
  EXPECT_EQ(Read("moved.txt"), "moved here");
}

TEST_F(DownloaderTest, UnsafeBytesAreEncodedForTheFetch) {
  HttpTestServer server([](const std::string&) { return Respond(200, "ok"); });
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  // The third argument is the URL to fetch, while the first identifies the download. The existing
  // %20 must stay as it is and not become %2520, whereas the quote and the braces become %22, %7B
  // and %7D.
  downloader.Download(server.Url("/a b\"{x}").c_str(), Name("e.txt").c_str(), server.Url("/a%20b\"{x}").c_str());
  EXPECT_EQ(reports_.WaitFinal().state, 2);
  ASSERT_EQ(server.Requests().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests that the head
  // begins with the request line.
  EXPECT_EQ(server.Requests()[0].rfind("GET /a%20b%22%7Bx%7D HTTP/1.1\r\n", 0), 0u) << server.Requests()[0];
}

TEST_F(DownloaderTest, AbortEndsARunningOrWaitingDownload) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  HttpTestServer server([&](const std::string& request) {
    // Announces 100000 bytes, sends three and then holds the connection open, so the download
    // stays in its body until something stops it.
    if (request.find("/stall") != std::string::npos) return HttpScript{Send(head + "abc"), Pause(20000)};
    return Respond(200, "second");
  });
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  downloader.Download(server.Url("/stall").c_str(), Name("a.bin").c_str());
  downloader.Download(server.Url("/waits").c_str(), Name("b.bin").c_str());
  // Once the first is running, stopping the second reports its present state only.
  const auto start_wait = Clock::now();
  // The first report shows that the worker has taken up the stalled download, which leaves the
  // second one waiting behind it.
  while (reports_.Get().empty() && Clock::now() - start_wait < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  downloader.Abort(server.Url("/waits").c_str());
  downloader.Abort(Name("a.bin").c_str());  // a local name instead of the URL does nothing
  const auto start = Clock::now();
  downloader.Abort(server.Url("/stall").c_str());
  const Report last = reports_.WaitFinal();
  // The server pauses for 20 seconds, so an end within two means that the abort itself interrupted
  // the transfer.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(last.user, Name("a.bin"));
  EXPECT_EQ(last.state, 3);
  // The waiting one ends aborted when it reaches the head, without a request.
  const auto end = Clock::now() + std::chrono::seconds(5);
  // Polls the status and not the reports, because the collector already holds a final report from
  // the first download. Both output pointers may be null.
  while (downloader.GetStatus(server.Url("/waits").c_str(), nullptr, nullptr) == 1 && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(downloader.GetStatus(server.Url("/waits").c_str(), nullptr, nullptr), 3);
  // The single request is the one for /stall; the aborted download never reached the server.
  EXPECT_EQ(server.Requests().size(), 1u);
  int waitingReports = 0;
  for (const Report& r : reports_.Get()) waitingReports += r.user == Name("b.bin") ? 1 : 0;
  EXPECT_EQ(waitingReports, 2);  // its present state when stopped, then its end
  EXPECT_FALSE(Exists("b.bin"));
}

TEST_F(DownloaderTest, DestructionEndsStalledTransfersWithinTwoSeconds) {
  // Stalls at two points: before any byte of the response, and in the middle of an announced body.
  for (const char* where : {"head", "body"}) {
    HttpTestServer server([&](const std::string&) {
      if (std::string(where) == "head") return HttpScript{Pause(20000)};
      return HttpScript{Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nab"), Pause(20000)};
    });
    Reports reports;
    auto* downloader = new CDownloader(&reports, "Korvane", &Reports::Callback);
    downloader->Download(server.Url("/x").c_str(), Name("x.bin").c_str());
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (server.Requests().empty() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The request has reached the server by now; the extra time lets the client settle into
    // waiting for the reply, so that the deletion meets a blocked transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    // The deletion is what is timed: it has to end the worker's stalled transfer rather than sit
    // out the 20-second pause.
    delete downloader;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << where;
    for (const Report& r : reports.Get()) EXPECT_NE(r.state, 2) << where;
  }
  EXPECT_EQ(TempFilesStartingWith("cqx"), 0);
}

TEST_F(DownloaderTest, ASecondDownloadOfTheSameUrlReplacesItsUserOrQueuesItAgain) {
  int served = 0;
  // Numbers the answers, so the file content tells which request filled it: "n1" for the first
  // fetch, "n2" for the second.
  HttpTestServer server([&](const std::string&) { return Respond(200, "n" + std::to_string(++served)); });
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  downloader.Download(server.Url("/same.txt").c_str(), Name("one.txt").c_str());
  EXPECT_EQ(reports_.WaitFinal().state, 2);
  EXPECT_EQ(Read("one.txt"), "n1");
  Reports again;
  // The backslash form counts as the same URL. The first download has finished, so this one must
  // fetch again instead of reusing the earlier result.
  downloader.Download(server.Url("\\same.txt").c_str(), Name("two.txt").c_str());
  // WaitFinal would return the first download's report at once, so the test waits for the second
  // file to get content.
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Read("two.txt").empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Read("two.txt"), "n2");
}

TEST_F(DownloaderTest, LocalFilesAreServedAtOnce) {
  Write("source.txt", "local bytes");
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  EXPECT_EQ(downloader.Download(("file://" + Name("source.txt")).c_str(), Name("copy.txt").c_str()), 0);
  // There is no waiting here: a local source is copied inside the Download call, and its single
  // report is there when the call returns.
  ASSERT_EQ(reports_.Get().size(), 1u);
  EXPECT_EQ(reports_.Get()[0].state, 2);
  EXPECT_EQ(reports_.Get()[0].total, 0);
  EXPECT_EQ(Read("copy.txt"), "local bytes");
  // A local source that is missing, or a file URL without a drive, is refused at once with result
  // 2 instead of a later report.
  EXPECT_EQ(downloader.Download(("file://" + Name("missing.txt")).c_str(), Name("c2.txt").c_str()), 2);
  EXPECT_EQ(downloader.Download("file://nodrive/x.txt", Name("c3.txt").c_str()), 2);
  EXPECT_EQ(downloader.Download(Name("source.txt").c_str(), Name("c4.txt").c_str()), 0);
  EXPECT_EQ(Read("c4.txt"), "local bytes");

  // The blocking variant follows the same rules for local files, and it needs no pump for them.
  CSyncDownloader sync("Korvane");
  EXPECT_EQ(sync.DownloadAndWait(("file:///" + Name("source.txt")).c_str(), Name("s.txt").c_str(), nullptr, 50, nullptr), 0);
  EXPECT_EQ(Read("s.txt"), "local bytes");
  EXPECT_EQ(sync.DownloadAndWait(("file://" + Name("gone.txt")).c_str(), Name("s2.txt").c_str(), nullptr, 50, nullptr), 2);
}

TEST_F(DownloaderTest, ForegroundDownloads) {
  HttpTestServer server([](const std::string& head) {
    // Sends nothing for 20 seconds, so only the pump can end this wait early.
    if (head.find("/slow") != std::string::npos) return HttpScript{Pause(20000)};
    if (head.find("/ok") != std::string::npos) return Respond(200, "fg");
    return Respond(404, "");
  });
  CSyncDownloader sync("Korvane");
  int pumps = 0;
  // Captures nothing; the counter reaches it through the last argument of DownloadAndWait.
  // Returning true keeps the wait going.
  auto pump = [](void* count) {
    ++*static_cast<int*>(count);
    return true;
  };
  EXPECT_EQ(sync.DownloadAndWait(server.Url("/ok").c_str(), Name("fg.txt").c_str(), pump, 20, &pumps), 0);
  EXPECT_EQ(Read("fg.txt"), "fg");
  // A 404 answers 1, the same value as a wait stopped by the pump, whereas a missing local file
  // answers 2.
  EXPECT_EQ(sync.DownloadAndWait(server.Url("/missing").c_str(), Name("none.txt").c_str(), pump, 20, &pumps), 1);
  // A pump that asks to stop ends the wait.
  auto stop = [](void*) { return false; };
  const auto start = Clock::now();
  EXPECT_EQ(sync.DownloadAndWait(server.Url("/slow").c_str(), Name("slow.txt").c_str(), stop, 20, nullptr), 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST_F(DownloaderTest, FtpDownloadsInPassiveMode) {
  // FtpTestServer doesn't start the socket library itself, unlike HttpTestServer. Declared first,
  // this object is also destroyed last, after the server has closed its sockets.
  StartedSockets started;
  const std::string body = Body(30000);
  FtpTestServer server(body);
  CDownloader downloader(&reports_, "Korvane", &Reports::Callback);
  ASSERT_EQ(downloader.Download(server.Url("/pub/f.bin").c_str(), Name("ftp.bin").c_str()), 0);
  const Report last = reports_.WaitFinal();
  EXPECT_EQ(last.state, 2);
  // The server states the length only in its reply to SIZE.
  EXPECT_EQ(last.total, 30000);
  EXPECT_EQ(Read("ftp.bin"), body);
}

TEST(DownloadUrls, LocalPathsAndTemporaryExtensions) {
  // The expected result is 1 for every file URL, even when no path can be drawn from it; the path
  // is then empty.
  struct Case {
    const char* url;
    std::int32_t local;
    const char* path;
  };
  // Two or three slashes, or a host name before the drive, all lead to the same form: drive
  // letter, colon and backslashes. A colon without a letter before it gives no path.
  for (const Case& c : {Case{"file://C:/dir/a.txt", 1, "C:\\dir\\a.txt"}, Case{"file:///C:/dir/a.txt", 1, "C:\\dir\\a.txt"},
                        Case{"FILE://server/C:/x", 1, "C:\\x"}, Case{"file://nodrive/x", 1, ""}, Case{"ab", 0, ""},
                        Case{"http://host/a.txt", 0, ""}, Case{"file://:/x", 1, ""}}) {
    std::string path;
    bool exists = true;
    EXPECT_EQ(CDownloader::ResolveLocalPath(c.url, path, exists), c.local) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
  struct Ext {
    const char* url;
    const char* ext;
  };
  // A short ending is kept, as with ".jpeg", but a longer one such as ".gzip12" falls back to
  // ".tmp". So does a query after the name, and the dot in a host name isn't taken for an
  // extension.
  for (const Ext& e : {Ext{"http://h/a.txt", ".txt"}, Ext{"http://h/a.jpeg", ".jpeg"}, Ext{"http://h/a.tar.gz1", ".gz1"}, Ext{"http://h/a.gzip12", ".tmp"},
                       Ext{"http://h.example/dir/file", ".tmp"}, Ext{"http://h/a.txt?x=1", ".tmp"}, Ext{"none", ".tmp"}})
    EXPECT_EQ(CDownloader::TempExtension(e.url), e.ext) << e.url;
  // Case and the direction of slashes don't matter, but the whole text must match: a URL that is
  // merely a prefix of the other is different.
  EXPECT_TRUE(CDownloader::SameUrl("HTTP://h/a\\b", "http://H/a/b"));
  EXPECT_FALSE(CDownloader::SameUrl("http://h/a", "http://h/ab"));
}

}  // namespace
