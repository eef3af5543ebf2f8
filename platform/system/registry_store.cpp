#include "platform/system/registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

#include "platform/base/error_codes.h"
#include "platform/base/error_text.h"
#include "platform/system/durable_file.h"
#include "platform/system/host_files.h"
#include "platform/system/private_folders.h"
#include "platform/system/registry.h"

namespace platform::registry {
namespace {

constexpr const char* kStoreName = "registry.store";
constexpr const char* kLockName = "registry.lock";

struct Cache {
  std::string path;        // the store that the copy belongs to
  bool loaded = false;     // the copy matches the header below
  bool unusable = false;   // the store could not be read nor moved aside: no change may replace it
  Tree tree;
  StoreHeader header;
};

std::mutex g_lock;

Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::uint64_t NewTag() {
  static std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32)};
  std::uint64_t tag = 0;
  while (tag == 0) tag = random();
  return tag;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Moves an unreadable store aside as <name>.bad-N under the store's lock; false when it cannot.
bool MoveAside(const std::string& path) {
  for (int n = 1; n < 10000; ++n) {
    const std::string aside = path + ".bad-" + std::to_string(n);
    if (link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (unlink(path.c_str()) != 0) {
      unlink(aside.c_str());
      return false;
    }
    files::SyncFolder(files::HostFolderOf(path));
    std::fprintf(stderr, "marquee: the registry store %s cannot be read; it was moved aside as %s and the registry starts empty\n",
                 path.c_str(), aside.c_str());
    return true;
  }
  return false;
}

// Leftovers of writers that died between making their temporary file and renaming it; only
// called with the store's lock held, when no other writer can have one open.
void RemoveStaleTemporaries(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  const std::string prefix = files::TemporaryPrefixOf(kStoreName);
  while (const dirent* entry = readdir(dir.get())) {
    if (std::string_view(entry->d_name).starts_with(prefix)) unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
}

// Brings the copy up to date with the store file. With the store's lock held, an unreadable
// store is moved aside; without it, the caller is told to come back with the lock
// (ERROR_REGISTRY_CORRUPT).
win::DWORD Refresh(Cache& cache, const std::string& path, bool locked) {
  if (cache.path != path) {
    cache = Cache{};
    cache.path = path;
  }
  Descriptor file;
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file.fd < 0) {
    if (errno != ENOENT) return win::ErrorFromErrno(errno);
    cache.tree = Tree{};
    cache.header = StoreHeader{};
    cache.loaded = true;
    cache.unusable = false;
    return 0;
  }
  char head[kHeaderSize];
  const ssize_t got = pread(file.fd, head, sizeof head, 0);
  StoreHeader header;
  if (got == static_cast<ssize_t>(sizeof head) && ParseHeader(std::string_view(head, sizeof head), header) &&
      cache.loaded && header.generation == cache.header.generation && header.tag == cache.header.tag) {
    return 0;
  }
  std::string bytes;
  Tree tree;
  const int read_error = files::ReadWholeFile(file.fd, kLargestStore, bytes);
  if (read_error != 0 && read_error != EFBIG) return win::ErrorFromErrno(read_error);
  if (read_error == 0 && Parse(bytes, tree, header)) {
    cache.tree = std::move(tree);
    cache.header = header;
    cache.loaded = true;
    cache.unusable = false;
    return 0;
  }
  if (!locked) return win::ERROR_REGISTRY_CORRUPT;
  cache.loaded = false;
  if (!MoveAside(path)) {
    cache.unusable = true;
    return win::ERROR_REGISTRY_CORRUPT;
  }
  cache.tree = Tree{};
  cache.header = StoreHeader{};
  cache.loaded = true;
  cache.unusable = false;
  return 0;
}

// Holds the store's lock file locked while it lives.
class StoreLock {
 public:
  explicit StoreLock(const std::string& folder) {
    m_file.fd = open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_file.fd < 0) {
      m_error = win::ErrorFromErrno(errno);
      return;
    }
    while (flock(m_file.fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        m_error = win::ErrorFromErrno(errno);
        return;
      }
    }
  }
  win::DWORD Error() const { return m_error; }

 private:
  Descriptor m_file;
  win::DWORD m_error = 0;
};

}  // namespace

win::DWORD StorePath(std::string& host) {
  std::string folder;
  if (win::DWORD error = files::ConfigurationFolder(folder); error != 0) return error;
  host = folder + "/" + kStoreName;
  return 0;
}

win::DWORD ReadStore(const std::function<win::DWORD(const Tree&)>& read) {
  std::string path;
  if (win::DWORD error = StorePath(path); error != 0) return error;
  std::lock_guard lock(g_lock);
  Cache& cache = TheCache();
  win::DWORD error = Refresh(cache, path, false);
  if (error == win::ERROR_REGISTRY_CORRUPT) {
    const StoreLock store_lock(files::HostFolderOf(path));
    if (store_lock.Error() != 0) return store_lock.Error();
    error = Refresh(cache, path, true);
  }
  if (error != 0) return error;
  return read(cache.tree);
}

win::DWORD ChangeStore(const std::function<ChangeResult(Tree&)>& change) {
  std::string path;
  if (win::DWORD error = StorePath(path); error != 0) return error;
  const std::string folder = files::HostFolderOf(path);
  std::lock_guard lock(g_lock);
  const StoreLock store_lock(folder);
  if (store_lock.Error() != 0) return store_lock.Error();
  RemoveStaleTemporaries(folder);
  Cache& cache = TheCache();
  if (win::DWORD error = Refresh(cache, path, true); error != 0) return error;
  if (cache.unusable) return win::ERROR_REGISTRY_CORRUPT;

  const ChangeResult result = change(cache.tree);
  if (!result.changed) return result.error;
  // From here on the copy differs from the file until the write succeeds.
  cache.loaded = false;
  StoreHeader header{cache.header.generation + 1, NewTag()};
  const std::string bytes = Serialize(cache.tree, header);
  if (bytes.size() > kLargestStore) return win::ERROR_NOT_ENOUGH_QUOTA;
  if (int error = files::ReplaceFileDurably(path, bytes, 0600); error != 0) return win::ErrorFromErrno(error);
  cache.header = header;
  cache.loaded = true;
  return result.error;
}

}  // namespace platform::registry
