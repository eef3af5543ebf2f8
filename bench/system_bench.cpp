// The file side against plain system calls, in a scratch folder:
//   BM_RegistrySetValue   a durable SetValue of a DWORD into a key of 1,000 values
//   BM_StoreBytesDurably  the same store bytes through a temporary file, fsync, rename, folder fsync
//   BM_SqliteReplace      INSERT OR REPLACE into SQLite (WAL, synchronous FULL), for information
//   BM_DiskCopyFile       Disk.CopyFile of a 256 MiB file
//   BM_ReadWriteLoop      the same copy with a plain 128 KiB read/write loop
//   BM_ListFiles          a recursive Disk.ListFiles of 20,000 files
//   BM_Nftw               the same walk with nftw
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/classes/math_class.h"
#include "engine/classes/string_class.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/durable_file.h"
#include "platform/system/path_map.h"
#include "platform/system/registry.h"
#include "platform/system/registry_tree.h"
#include "platform/system/scratch_folder.h"
#include "player/program_class.h"
#include "system/system_classes.h"

#ifdef MARQUEE_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

namespace fs = std::filesystem;

// Times registry writes, file copies and directory listings against plain system calls doing the
// same work, all inside one scratch folder that is created on first use and shared by the whole
// run. main registers the script classes, starts the script thread and points XDG_CONFIG_HOME into
// that folder before any benchmark runs, so the registry store is written there too. The fixtures
// FilledKey, BigFile and Tree are each built once, by the first benchmark that needs them. Disk
// operations go through RunScript, while their anchors call the system directly.
win::paths::ScratchFolder& Scratch() {
  static win::paths::ScratchFolder scratch;
  return scratch;
}

// Scratch paths come in Windows form with backslashes, as scripts and the registry side use them.
// The C and POSIX calls here need the host's form, so each path passes through here first.
std::string HostOf(const std::string& windows) {
  win::paths::HostPath where;
  win::paths::ResolveToHost(windows, where);
  return where.path;
}

// A script run to its end; false when it failed.
bool RunScript(const std::string& text) {
  // The interpreter holds a pointer to this record, so it must stay alive until Destroy has run.
  // Each call creates, compiles, runs and destroys a fresh interpreter, and the Disk timings
  // include all of that.
  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* interpreter = new CInterpretor(0, &record);
  interpreter->Initialize(nullptr, "", nullptr, 0);
  interpreter->AddHostSource("bench.src", text);
  CTokenInfos receiver;
  const bool ended = interpreter->CompileAndRun(receiver, 0, nullptr, 1) != 0;
  interpreter->Destroy();
  return ended;
}

win::HKEY FilledKey() {
  // Filled once, with value0 to value999. Later benchmarks overwrite value500 and add no names, so
  // the key stays at 1,000 values however often they run.
  static win::HKEY key = [] {
    win::HKEY made = nullptr;
    win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Bench", 0, nullptr, 0, 0, nullptr, &made, nullptr);
    for (int i = 0; i < 1000; ++i) {
      const win::DWORD value = static_cast<win::DWORD>(i);
      win::RegSetValueEx(made, ("value" + std::to_string(i)).c_str(), 0, win::REG_DWORD,
                         reinterpret_cast<const win::BYTE*>(&value), 4);
    }
    return made;
  }();
  return key;
}

void BM_RegistrySetValue(benchmark::State& state) {
  win::HKEY key = FilledKey();
  win::DWORD value = 0;
  for (auto _ : state) {
    // The number changes in every pass, so each call has new data to store. Zero is the success
    // code of RegSetValueEx.
    ++value;
    if (win::RegSetValueEx(key, "value500", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), 4) != 0) {
      state.SkipWithError("SetValue failed");
    }
  }
}
BENCHMARK(BM_RegistrySetValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StoreBytesDurably(benchmark::State& state) {
  // Makes sure the store exists even when a filter runs this benchmark alone; its bytes are read
  // below, before the clock starts.
  FilledKey();
  const std::string store = Scratch().PathOf("config") + "\\marquee\\registry.store";
  std::string bytes;
  {
    FILE* in = std::fopen(HostOf(store).c_str(), "rb");
    char block[65536];
    // Testing in here as well leaves bytes empty, with no read attempted, if the store cannot be
    // opened.
    for (std::size_t n; in != nullptr && (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
    if (in != nullptr) std::fclose(in);
  }
  const std::string target = HostOf(Scratch().Path()) + "/plain.store";
  const std::string folder = HostOf(Scratch().Path());
  for (auto _ : state) {
    // mkstemp replaces the X characters in place, so each pass needs a fresh copy of the pattern.
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    // The order is what makes the write durable: the data is synced before the rename, so the
    // final name never points at content still in flight, and the folder is synced after it, so
    // the new name itself survives a power loss.
    fsync(fd);
    close(fd);
    rename(temp.c_str(), target.c_str());
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
  }
}
BENCHMARK(BM_StoreBytesDurably)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef MARQUEE_BENCH_SQLITE
void BM_SqliteReplace(benchmark::State& state) {
  sqlite3* db = nullptr;
  const std::string path = HostOf(Scratch().Path()) + "/bench.sqlite";
  sqlite3_open(path.c_str(), &db);
  // With WAL and synchronous FULL, SQLite syncs its log at every commit, which makes the cost
  // comparable with a durable store write. IF NOT EXISTS matters because the library may call this
  // function more than once on the same file.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE IF NOT EXISTS v (name TEXT PRIMARY KEY, data INTEGER);",
               nullptr, nullptr, nullptr);
  // Loads the same 1,000 names as FilledKey, untimed, so the timed statement replaces an existing
  // row.
  for (int i = 0; i < 1000; ++i) {
    const std::string sql = "INSERT OR REPLACE INTO v VALUES ('value" + std::to_string(i) + "', " + std::to_string(i) + ");";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO v VALUES ('value500', ?);", -1, &statement, nullptr);
  int value = 0;
  for (auto _ : state) {
    sqlite3_bind_int(statement, 1, ++value);
    // No transaction is open, so each step commits by itself. The reset after it is needed before
    // the next value can be bound.
    if (sqlite3_step(statement) != SQLITE_DONE) state.SkipWithError("sqlite");
    sqlite3_reset(statement);
  }
  // The statement must be finalized first, or sqlite3_close refuses to close the database.
  sqlite3_finalize(statement);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteReplace)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

const std::string& BigFile() {
  static const std::string name = [] {
    const std::string path = Scratch().PathOf("big.bin");
    FILE* out = std::fopen(HostOf(path).c_str(), "wb");
    std::vector<char> block(1 << 20);
    // 131 is odd, so the low byte runs through all 256 values before repeating; i = 2 gives 262,
    // stored as 6. 256 blocks of 1 MiB make the 256 MiB file.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
    return path;
  }();
  return name;
}

void BM_DiskCopyFile(benchmark::State& state) {
  // The target comes first and the source second. Calling BigFile here also gets the file written
  // before timing starts.
  const std::string script = "ok = Disk.CopyFile('" + Scratch().PathOf("copy.bin") + "', '" + BigFile() + "');";
  for (auto _ : state) {
    if (!RunScript(script)) state.SkipWithError("the copy failed");
  }
}
// Each pass moves 256 MiB, so the count is fixed at five, the same as for the plain loop.
BENCHMARK(BM_DiskCopyFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadWriteLoop(benchmark::State& state) {
  const std::string from = HostOf(BigFile());
  const std::string to = HostOf(Scratch().Path()) + "/loop.bin";
  std::vector<char> block(128 * 1024);
  for (auto _ : state) {
    const int in = open(from.c_str(), O_RDONLY);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The whole file takes 2,048 full reads, and one more that returns 0 ends the loop. Nothing is
    // synced, so the time covers handing the data to the system, not its arrival on disk.
    for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;) {
      if (write(out, block.data(), static_cast<std::size_t>(n)) != n) state.SkipWithError("write");
    }
    close(in);
    close(out);
  }
}
BENCHMARK(BM_ReadWriteLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

const std::string& Tree() {
  static const std::string name = [] {
    const std::string root = HostOf(Scratch().Path()) + "/tree";
    for (int folder = 0; folder < 100; ++folder) {
      // Folder 37 becomes f3/g37, which gives ten outer folders of ten inner ones. 100 folders
      // with 200 empty files each make 20,000 files.
      const std::string sub = root + "/f" + std::to_string(folder / 10) + "/g" + std::to_string(folder);
      fs::create_directories(sub);
      for (int file = 0; file < 200; ++file) {
        const int fd = open((sub + "/file" + std::to_string(file) + ".dat").c_str(), O_WRONLY | O_CREAT, 0644);
        close(fd);
      }
    }
    return Scratch().PathOf("tree");
  }();
  return name;
}

void BM_ListFiles(benchmark::State& state) {
  const std::string script = "list = Disk.ListFiles('" + Tree() + "', Disk.SUBDIRS); n = Disk.GetNFilenames();";
  for (auto _ : state) {
    if (!RunScript(script)) state.SkipWithError("the listing failed");
  }
}
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond);

// A global because nftw passes no user pointer to its callback. The walk also reports folders, so
// a full pass counts 20,000 files and 111 folders, the root included.
std::size_t g_walked = 0;
int CountEntry(const char*, const struct stat*, int, struct FTW*) {
  ++g_walked;
  return 0;
}

void BM_Nftw(benchmark::State& state) {
  const std::string root = HostOf(Tree());
  for (auto _ : state) {
    g_walked = 0;
    // Up to 64 descriptors may be open at once, and symbolic links are not followed. The
    // callback's 0 tells nftw to go on.
    nftw(root.c_str(), &CountEntry, 64, FTW_PHYS);
    benchmark::DoNotOptimize(g_walked);
  }
}
BENCHMARK(BM_Nftw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RegisterMathClass();
  RegisterStringClass();
  RegisterProgramClass();
  RegisterSystemClasses();
  InitScriptThread();
  // Must come before the first registry call, which happens only inside the benchmarks. The folder
  // is the one BM_StoreBytesDurably later reads as PathOf("config").
  setenv("XDG_CONFIG_HOME", (HostOf(Scratch().Path()) + "/config").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const struct {
    const char* ours;
    const char* anchor;
    const char* text;
  } ratios[] = {
      {"BM_RegistrySetValue", "BM_StoreBytesDurably", "registry SetValue / durable store write: %.3f (goal: 1.3 or less)\n"},
      {"BM_RegistrySetValue", "BM_SqliteReplace", "registry SetValue / SQLite replace: %.3f (for information)\n"},
      {"BM_DiskCopyFile", "BM_ReadWriteLoop", "Disk.CopyFile / read-write loop: %.3f (goal: 1.3 or less)\n"},
      {"BM_ListFiles", "BM_Nftw", "Disk.ListFiles / nftw: %.3f (goal: 2 or less)\n"},
  };
  for (const auto& r : ratios) {
    const double ratio = reporter.Ratio(r.ours, r.anchor);
    if (ratio > 0) std::printf(r.text, ratio);
  }
  // Runs only after the last benchmark, since the scripts need the script thread set up.
  ExitScriptThread();
  return 0;
}
