// New files written whole before they get their name, per platform, and the removal of what a
// killed writer left.
#include "common/pending_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& target) {
  const fs::path parent = fs::path(target).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

#if defined(_WIN32)

unsigned long currentProcessId() {
  return GetCurrentProcessId();
}

bool processIsGone(unsigned long id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  const bool ended = GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

bool belongsToThisUser(const fs::path&) {
  return true;
}

int openNamed(const std::string& name, unsigned) {
  return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long writeSome(int fd, const std::uint8_t* data, std::size_t size) {
  const unsigned piece = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
  return _write(fd, data, piece);
}

bool flushToDisk(int fd) {
  return _commit(fd) == 0;
}

int closeFile(int fd) {
  return _close(fd);
}

bool giveName(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // A file that another process has open for a moment (a reader that has just let go of it, a
  // virus scanner) cannot be replaced until it closes it: a few short tries.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (held && attempt < 20) {
      Sleep(50);
      continue;
    }
    errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return false;
  }
}

// MoveFileEx's write-through already put the new name on the disk.
void syncFolder(const std::string&) {}

#else

unsigned long currentProcessId() {
  return static_cast<unsigned long>(::getpid());
}

bool processIsGone(unsigned long id) {
  return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

bool belongsToThisUser(const fs::path& path) {
  struct stat status = {};
  return ::lstat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

// A descriptor on 0, 1 or 2 would take the place of a closed standard stream.
int awayFromStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

int openNamed(const std::string& name, unsigned mode) {
  return awayFromStandardStreams(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
}

long writeSome(int fd, const std::uint8_t* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

bool flushToDisk(int fd) {
  return ::fsync(fd) == 0;
}

int closeFile(int fd) {
  return ::close(fd);
}

bool giveName(const std::string& from, const std::string& to, bool replace) {
  if (replace) return std::rename(from.c_str(), to.c_str()) == 0;
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without hard links: rename, which gives the name at once, but only when the
  // name is still free.
  if (::access(to.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void syncFolder(const std::string& target) {
  const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a folder; the file itself is on the disk already.
  ::fsync(fd);
  ::close(fd);
}

#endif

#if defined(O_TMPFILE)
// Linux: a file without a name, linked in through /proc once whole.
int openUnnamed(const std::string& target, unsigned mode) {
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return awayFromStandardStreams(::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                        static_cast<mode_t>(mode)));
}

bool linkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
#else
int openUnnamed(const std::string&, unsigned) {
  errno = EOPNOTSUPP;
  return -1;
}

bool linkUnnamed(int, const std::string&) {
  errno = EOPNOTSUPP;
  return false;
}
#endif

// "<process id>" when `name` is "<base>.<process id>.new", else 0.
unsigned long temporaryProcessId(const std::string& name, const std::string& base) {
  const std::string suffix = ".new";
  if (name.size() <= base.size() + 1 + suffix.size() || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string digits =
      name.substr(base.size() + 1, name.size() - base.size() - 1 - suffix.size());
  if (digits.empty() || digits.size() > 10) return 0;
  unsigned long id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + static_cast<unsigned long>(c - '0');
  }
  return id;
}

}  // namespace

std::string temporaryNameFor(const std::string& target) {
  return target + "." + std::to_string(currentProcessId()) + ".new";
}

void removeStaleTemporaries(const std::string& target) {
  const std::string base = fs::path(target).filename().string();
  std::error_code error;
  for (fs::directory_iterator entry(folderOf(target), error), end; !error && entry != end;
       entry.increment(error)) {
    const unsigned long id = temporaryProcessId(entry->path().filename().string(), base);
    if (id == 0 || id == currentProcessId() || !processIsGone(id)) continue;
    std::error_code ignored;
    if (entry->symlink_status(ignored).type() == fs::file_type::regular &&
        belongsToThisUser(entry->path())) {
      fs::remove(entry->path(), ignored);
    }
  }
}

PendingFile::~PendingFile() {
  discard();
}

void PendingFile::discard() {
  if (fd_ >= 0) closeFile(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) std::remove(temporaryName_.c_str());
  temporaryName_.clear();
}

bool PendingFile::open(const std::string& target, unsigned mode) {
  discard();
  target_ = target;
  // Even an unnamed file takes a name of ours for a moment before its rename.
  removeStaleTemporaries(target);
  fd_ = openUnnamed(target, mode);
  if (fd_ >= 0) return true;
  const std::string name = temporaryNameFor(target);
  fd_ = openNamed(name, mode);
  if (fd_ < 0 && errno == EEXIST) {
    // This process writes one file at a time beside a target: one of its name is what an
    // earlier process with the same id left.
    std::remove(name.c_str());
    fd_ = openNamed(name, mode);
  }
  if (fd_ < 0) return false;
  temporaryName_ = name;
  return true;
}

bool PendingFile::setMode(unsigned mode) {
#if defined(_WIN32)
  (void)mode;
  return true;
#else
  return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0;
#endif
}

bool PendingFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long written = writeSome(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool PendingFile::place(bool replace) {
  if (!flushToDisk(fd_)) return false;
  if (temporaryName_.empty()) {
    // Unnamed: linked in under the target's name when nothing may be replaced, else under a
    // name of ours for the rename, which is the one step a link cannot do.
    if (!replace) {
      if (!linkUnnamed(fd_, target_)) return false;
      closeFile(fd_);
      fd_ = -1;
      syncFolder(target_);
      return true;
    }
    const std::string name = temporaryNameFor(target_);
    std::remove(name.c_str());
    if (!linkUnnamed(fd_, name)) return false;
    temporaryName_ = name;
  }
  const int fd = fd_;
  fd_ = -1;
  if (closeFile(fd) != 0) return false;
  if (!giveName(temporaryName_, target_, replace)) return false;
  // A link leaves the temporary name behind; a rename took it along.
  if (!replace) std::remove(temporaryName_.c_str());
  temporaryName_.clear();
  syncFolder(target_);
  return true;
}
