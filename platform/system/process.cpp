/*
 * Starts child processes with posix_spawn and keeps enough about each to report its exit code,
 * kill it or ask it to quit. A start turns the program's name into a host path or a PATH search
 * and spawns it. An unwatched child then goes to a reaping thread, while CreateProcess wraps the
 * pid in a ProcessObject and hands out two handles and a token. A child's status can be collected
 * only once, so ProcessObject records the end under its own lock, and its methods leave the pid
 * alone after that.
 */
#include "platform/system/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/error_codes.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/command_line.h"
#include "platform/system/path_map.h"

extern char** environ;

namespace platform {
namespace {

// Tokens that stand for a child's main thread lie far above the thread ids of the window layer.
constexpr win::DWORD kFirstThreadToken = 0x40000001u;

class ProcessObject;

struct ChildTable {
  // Guards both members below. It is never held together with a ProcessObject's own lock, so the
  // two cannot deadlock.
  std::mutex lock;
  win::DWORD next_token = kFirstThreadToken;
  // Weak, so that the table alone does not keep an object alive after its handle is gone.
  std::map<win::DWORD, std::weak_ptr<ProcessObject>> by_token;
};

ChildTable& Children() {
  // Allocated once and never freed, so the table stays usable while other statics are destroyed at
  // exit.
  static ChildTable* table = new ChildTable;
  return *table;
}

// Reaps a child that nobody watches any more, on a thread of its own that only waits for it.
void ReapInBackground(pid_t pid) {
  // The pid is captured by value because the detached thread outlives this call.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

class ProcessObject final : public KernelObject {
 public:
  ProcessObject(pid_t pid, win::DWORD token) : pid_(pid), token_(token) {}

  // Takes the token out first, so that PostQuitToChild finds no new reference to a child that is
  // being let go.
  win::BOOL OnCloseHandle() override {
    {
      std::lock_guard<std::mutex> guard(Children().lock);
      Children().by_token.erase(token_);
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!ended_) {
      // A last poll reaps a child that has already ended and saves starting a thread for it.
      PollLocked();
      if (!ended_) {
        // Once the background thread reaps the child, the system may give its pid to another
        // process. The flag keeps a caller that still holds this object from signalling or waiting
        // for that number.
        ended_ = true;  // from now on nobody here asks about it
        ReapInBackground(pid_);
      }
    }
    return win::TRUE;
  }

  win::DWORD ExitCode() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!ended_) PollLocked();
    return ended_ ? code_ : win::STILL_ACTIVE;
  }

  // Polls before killing, so that a child which ended by itself keeps its own code and the call
  // fails.
  win::BOOL Terminate(win::UINT code) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!ended_) PollLocked();
    if (ended_) {
      win::SetLastError(win::ERROR_ACCESS_DENIED);
      return win::FALSE;
    }
    // The child has not been reaped yet, so the pid still belongs to it even if it ended just
    // after the poll.
    kill(pid_, SIGKILL);
    // SIGKILL cannot be refused: wait for it so that the code is there at once.
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // The caller's code replaces what the signal would give, which is 128 + 9 = 137.
    code_ = code;
    return win::TRUE;
  }

  // TRUE means only that the signal was sent: the child may take its time or ignore it, and ended_
  // stays false until a later poll sees the end.
  win::BOOL AskToQuit() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!ended_) PollLocked();
    if (ended_) {
      win::SetLastError(win::ERROR_INVALID_THREAD_ID);
      return win::FALSE;
    }
    kill(pid_, SIGTERM);
    return win::TRUE;
  }

 private:
  // The caller must hold lock_ and have found ended_ false. WNOHANG makes this return at once.
  void PollLocked() {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) return;
    ended_ = true;
    // With no status to read, for instance because the child was reaped elsewhere, the end counts
    // as code 0. Otherwise an exit with 3 gives 3, and an end by SIGTERM (15) gives 143.
    if (r < 0)
      code_ = 0;
    else if (WIFEXITED(status))
      code_ = static_cast<win::DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      code_ = 128u + static_cast<win::DWORD>(WTERMSIG(status));
  }

  std::mutex lock_;
  // May be signalled or waited for only while ended_ is false.
  pid_t pid_;
  win::DWORD token_;
  bool ended_ = false;
  win::DWORD code_ = 0;
};

// The host path of the program a command names; false with the last error when it cannot be.
bool ProgramPath(const std::string& name, std::string& host, bool& search) {
  // Any separator or colon makes the name a path: "tool" is searched for in PATH, while "bin\tool"
  // and "C:tool" go through the path map.
  search = name.find_first_of("\\/:") == std::string::npos;
  if (search) {
    host = name;
    return true;
  }
  win::paths::HostPath resolved;
  if (const win::DWORD error = win::paths::ResolveToHost(name, resolved)) {
    win::SetLastError(error);
    return false;
  }
  if (!resolved.exists) {
    win::SetLastError(resolved.parent_exists ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND);
    return false;
  }
  host = resolved.path;
  return true;
}

// posix_spawn of the words with descriptors 3 and up closed; 0 with the last error on failure.
pid_t Spawn(const std::vector<std::string>& words, const std::string& program, bool search, const std::string* folder) {
  // The pointers refer to the strings in words, which must stay unchanged until the spawn returns.
  // The child sees words[0] as it was given, not the resolved host path.
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  pid_t pid = 0;
  // Both calls return the error number instead of setting errno, so that number is what becomes
  // the last error.
  const int error = search ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                           : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    win::SetLastErrorFromErrno(error);
    return 0;
  }
  return pid;
}

}  // namespace

int SpawnDetached(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty()) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string program;
  bool search = false;
  if (!ProgramPath(words[0], program, search)) return 0;
  const pid_t pid = Spawn(words, program, search, nullptr);
  // Without a waiter the ended child would remain a zombie for as long as this process runs.
  if (pid > 0) ReapInBackground(pid);
  return pid;
}

int SpawnHostProgramDetached(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty()) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Only '/' marks a path here. A backslash or colon is an ordinary character in a host name, so
  // such a name is still looked up in PATH.
  const bool search = words[0].find('/') == std::string::npos;
  const pid_t pid = Spawn(words, words[0], search, nullptr);
  if (pid > 0) ReapInBackground(pid);
  return pid;
}

win::BOOL PostQuitToChild(win::DWORD thread_token) {
  std::shared_ptr<ProcessObject> child;
  {
    std::lock_guard<std::mutex> guard(Children().lock);
    auto it = Children().by_token.find(thread_token);
    // lock() gives null when the object is already gone. Otherwise the shared pointer keeps it
    // alive after the table's lock is released, and the signal is sent outside that lock.
    if (it != Children().by_token.end()) child = it->second.lock();
  }
  if (!child) {
    win::SetLastError(win::ERROR_INVALID_THREAD_ID);
    return win::FALSE;
  }
  return child->AskToQuit();
}

}  // namespace platform

namespace win {

BOOL CreateProcess(const char* application_name, char* command_line, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                   BOOL, DWORD, void* environment, const char* directory, STARTUPINFO*,
                   PROCESS_INFORMATION* information) {
  if (information == nullptr || environment != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> words = platform::SplitCommandLine(command_line != nullptr ? command_line : "");
  // The application name replaces the first word instead of going in front of it: "a.exe" with the
  // command line "b x" runs a.exe with the words "a.exe" and "x". An empty command line first gets
  // a word to replace.
  if (application_name != nullptr && *application_name != '\0') {
    if (words.empty()) words.emplace_back();
    words[0] = application_name;
  }
  if (words.empty() || words[0].empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string program;
  bool search = false;
  if (!platform::ProgramPath(words[0], program, search)) return FALSE;
  // Declared outside the branch because Spawn receives a pointer to it.
  std::string folder;
  if (directory != nullptr) {
    paths::HostPath resolved;
    if (const DWORD error = paths::ResolveToHost(directory, resolved)) {
      SetLastError(error);
      return FALSE;
    }
    if (!resolved.exists) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    folder = resolved.path;
  }
  const pid_t pid = platform::Spawn(words, program, search, directory != nullptr ? &folder : nullptr);
  if (pid <= 0) return FALSE;

  platform::ChildTable& table = platform::Children();
  DWORD token;
  std::shared_ptr<platform::ProcessObject> child;
  {
    // The token is taken and its entry made under one lock, so two threads starting children
    // cannot get the same token.
    std::lock_guard<std::mutex> guard(table.lock);
    token = table.next_token++;
    child = std::make_shared<platform::ProcessObject>(pid, token);
    table.by_token[token] = child;
  }
  information->hProcess = platform::RegisterHandle(child);
  // A plain object with no link to the child: the thread is reached through the token in
  // dwThreadId, not through this handle.
  information->hThread = platform::RegisterHandle(std::make_shared<platform::KernelObject>());
  information->dwProcessId = static_cast<DWORD>(pid);
  information->dwThreadId = token;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
  auto child = platform::LookupHandleAs<platform::ProcessObject>(process);
  // A null exit_code is reported with the same error as a bad handle.
  if (!child || exit_code == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exit_code = child->ExitCode();
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  auto child = platform::LookupHandleAs<platform::ProcessObject>(process);
  if (!child) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return child->Terminate(exit_code);
}

}  // namespace win
