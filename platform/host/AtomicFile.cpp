// Atomic file replacement: resolving the final link, the temporary file (unnamed where possible,
// otherwise short and exclusive), keeping the old mode and owner, sync and rename, and removing the
// temporary files killed saves left behind.
#include "host/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>

namespace {

constexpr size_t kWriteStep = size_t{1} << 20;
constexpr size_t kRandomChars = 8;
constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a path walk
constexpr int kNameAttempts = 100;
// A temporary file younger than this may belong to a save that is still running.
constexpr time_t kStaleAfterSeconds = 60 * 60;

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string Directory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsTempName(const char* name) {
  const size_t prefix = sizeof(kAtomicTempPrefix) - 1;
  if (std::strncmp(name, kAtomicTempPrefix, prefix) != 0 || std::strlen(name) != prefix + kRandomChars)
    return false;
  for (size_t i = prefix; name[i] != 0; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::string TempPath(const std::string& dir) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random(std::random_device{}() ^ (static_cast<uint64_t>(getpid()) << 32) ^
                                static_cast<uint64_t>(time(nullptr)));
  std::string name = kAtomicTempPrefix;
  for (size_t i = 0; i < kRandomChars; ++i) name += kChars[random() % (sizeof(kChars) - 1)];
  return dir + "/" + name;
}

// Removes the temporary files of killed saves in dir (see the header); errors are of no concern here.
void RemoveStaleTemps(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    if (!IsTempName(e->d_name)) continue;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime >= kStaleAfterSeconds) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, std::min(kWriteStep, size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The temporary file being written: unnamed (name empty until it is linked) or named.
struct Temp {
  int fd = -1;
  std::string name;
};

// An unnamed file in dir, when the file system offers them.
bool OpenUnnamed(const std::string& dir, mode_t mode, Temp& temp) {
#ifdef O_TMPFILE
  temp.fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  return temp.fd >= 0;
#else
  (void)dir;
  (void)mode;
  (void)temp;
  return false;
#endif
}

bool OpenNamed(const std::string& dir, mode_t mode, Temp& temp, std::string& text) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temp.name = TempPath(dir);
    temp.fd = open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (temp.fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  text = SystemError("cannot create a temporary file in", dir);
  temp.name.clear();
  return false;
}

// Gives the unnamed file a short name of its own so it can be renamed over the target.
bool LinkUnnamed(const std::string& dir, Temp& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = TempPath(dir);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The path the chain of symbolic links starting at path ends at (path itself when it is no link). A
// link that leads nowhere yet ends the chain at its target. False when the chain is longer than the
// kernel allows or a link cannot be read.
bool ResolveFinalLink(const std::string& path, std::string& resolved) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = at;
      return true;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), target, sizeof target);
    if (n < 0 || static_cast<size_t>(n) >= sizeof target) return false;
    const std::string next(target, static_cast<size_t>(n));
    at = next.front() == '/' ? next : Directory(at) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, mode_t newFileMode,
                           std::string* error, AtomicFileFault fault) {
  std::string text;
  auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string target;
  if (path.empty()) return failed("no file name");
  if (!ResolveFinalLink(path, target)) return failed(SystemError("cannot follow the link", path));
  const std::string dir = Directory(target);

  struct stat old {};
  const bool existed = stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return failed("not a regular file: " + target);
  const mode_t mode = existed ? (old.st_mode & 07777) : newFileMode;

  RemoveStaleTemps(dir);
  Temp temp;
  if (!OpenUnnamed(dir, mode, temp) && !OpenNamed(dir, mode, temp, text)) return failed(text);
  auto abandon = [&](const std::string& why) {
    if (temp.fd >= 0) close(temp.fd);
    if (!temp.name.empty()) unlink(temp.name.c_str());
    return failed(why);
  };
  if (existed) {
    // The old file's mode exactly (open applied the umask), and its owner where permitted.
    if (fchmod(temp.fd, mode) != 0) return abandon(SystemError("cannot set the mode of the new", target));
    struct stat now {};
    if (fstat(temp.fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(temp.fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid) {
      // The group could not be kept: its rights must not pass to the group the file has now.
      if (fchmod(temp.fd, mode & ~static_cast<mode_t>(S_IRWXG)) != 0)
        return abandon(SystemError("cannot set the mode of the new", target));
    }
  }

  const auto* bytes = static_cast<const uint8_t*>(data);
  const bool midWrite = fault == AtomicFileFault::MidWrite || fault == AtomicFileFault::Kill;
  if (!WriteAll(temp.fd, bytes, midWrite ? size / 2 : size))
    return abandon(SystemError("cannot write a temporary file for", target));
  if (fault == AtomicFileFault::Kill) _exit(86);
  if (midWrite) {
    errno = ENOSPC;
    return abandon(SystemError("cannot write a temporary file for", target));
  }
  if (fault == AtomicFileFault::Sync) {
    errno = EIO;
    return abandon(SystemError("cannot sync a temporary file for", target));
  }
  if (fsync(temp.fd) != 0) return abandon(SystemError("cannot sync a temporary file for", target));
  if (temp.name.empty() && !LinkUnnamed(dir, temp)) {
    // No way to name the unnamed file (no /proc): write a named one instead.
    close(temp.fd);
    temp.fd = -1;
    if (!OpenNamed(dir, mode, temp, text)) return failed(text);
    if (existed && fchmod(temp.fd, mode) != 0)
      return abandon(SystemError("cannot set the mode of the new", target));
    if (!WriteAll(temp.fd, bytes, size) || fsync(temp.fd) != 0)
      return abandon(SystemError("cannot write a temporary file for", target));
  }
  const int closed = close(temp.fd);
  temp.fd = -1;
  if (closed != 0) return abandon(SystemError("cannot close a temporary file for", target));
  if (fault == AtomicFileFault::Rename) {
    errno = EXDEV;
    return abandon(SystemError("cannot rename over", target));
  }
  if (rename(temp.name.c_str(), target.c_str()) != 0)
    return abandon(SystemError("cannot rename over", target));
  // The rename itself becomes durable once the folder is synced; the new file is in place either way.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}
