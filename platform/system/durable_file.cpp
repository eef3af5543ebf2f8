/*
 * Replaces files through a temporary neighbour and reads them under a size limit.
 * ReplaceFileDurably carries one error value through its steps, so the first failure skips the
 * remaining work, keeps its own code and leads to the cleanup.
 */
#include "platform/system/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/system/host_files.h"

namespace platform::files {
namespace {

int WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, bytes, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress counts as a full disk; otherwise the loop could spin forever.
    if (put == 0) return ENOSPC;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

std::string TemporaryPrefixOf(const std::string& file_name) { return "." + file_name + ".tmp-"; }

int SyncFolder(const std::string& host_folder) {
  const int fd = open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) != 0 ? errno : 0;
  close(fd);
  // Some file systems cannot flush a folder; the rename itself stands.
  if (error == EINVAL || error == EROFS) error = 0;
  return error;
}

int ReplaceFileDurably(const std::string& host_path, std::string_view bytes, mode_t mode) {
  const std::string folder = HostFolderOf(host_path);
  const std::string name = host_path.substr(host_path.rfind('/') + 1);
  // For /data/a.ini this gives /data/.a.ini.tmp-XXXXXX. It must be the same folder because rename
  // cannot cross file systems.
  std::string pattern = (folder == "/" ? std::string() : folder) + "/" + TemporaryPrefixOf(name) + "XXXXXX";
  // mkostemp writes the chosen name into this buffer, and rename and unlink use it afterwards.
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // mkostemp creates the file with mode 0600; fchmod then sets the wanted bits regardless of the
  // umask.
  int error = fchmod(fd, mode & 07777) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, bytes.data(), bytes.size());
  // The bytes must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.data(), host_path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.data());
    return error;
  }
  return SyncFolder(folder);
}

int ReadWholeFile(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > limit) return EFBIG;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) {
      // The file may have grown since fstat: read on until its end, within the limit.
      if (bytes.size() >= limit + 1) break;
      // One byte past the limit is allowed so that excess can be noticed. With a limit of 10000
      // and a 5000-byte file that keeps growing, the buffer goes 5000, 9096, 10001, and 10001
      // bytes read means EFBIG.
      bytes.resize(bytes.size() + 4096 < limit + 1 ? bytes.size() + 4096 : limit + 1);
    }
    // pread takes its own offset, so the descriptor's position neither matters nor moves.
    const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  if (done > limit) return EFBIG;
  return 0;
}

}  // namespace platform::files
