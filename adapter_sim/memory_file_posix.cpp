// The memory file on POSIX systems: pread/pwrite on a plain descriptor, flock between
// processes, and a new file given its name with link(2) so that nothing is replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "adapter_sim/memory_file.h"
#include "common/pending_file.h"

namespace {

// Keeps a memory file behind one plain descriptor: it is created whole, opened, then read and
// written at explicit offsets, so calls share no file position. handle_ is -1 while closed, and
// reads, writes, the size, the name check and the lock all fail in that state. A run of use sits
// between lock and unlock, with locked_ recording what flock granted. Failure texts come from
// errno, so it has to survive from the failing call to the message.
constexpr auto kLockRetry = std::chrono::milliseconds(10);

// A descriptor on 0, 1 or 2 would take the place of a closed standard stream, and every
// message meant for that stream would land in the file.
int awayFromStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // close may overwrite errno, and open builds its message from it when the duplication fails.
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

bool writeWhole(int fd, const std::uint8_t* data, std::size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t written = pwrite(fd, data, length, offset);
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure too, since retrying without progress could loop for
    // good.
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

std::string failure(const std::string& what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool MemoryFile::createZeroFilled(const char* path, std::size_t size, std::string& error) {
  PendingFile file;
  if (!file.open(path, 0666)) {
    error = failure("cannot create it");
    return false;
  }
  // Real zeros rather than a hole: a full disk shows now, not at some later block write.
  const std::vector<std::uint8_t> zeros(size, 0);
  if (!file.write(zeros)) {
    error = failure("cannot fill it with " + std::to_string(size) + " zero bytes");
    return false;
  }
  // Losing the race to another creator is success: ConsoleMemory::attach then opens whatever holds
  // the name and checks its size.
  if (!file.place(false) && errno != EEXIST) {
    error = failure("cannot give the new file its name");
    return false;
  }
  return true;
}

bool MemoryFile::open(const char* path, std::string& error) {
  close();
  const int fd = awayFromStandardStreams(::open(path, O_RDWR | O_CLOEXEC));
  if (fd < 0) {
    error = failure("cannot open it for reading and writing");
    return false;
  }
  handle_ = fd;
  return true;
}

bool MemoryFile::isOpen() const {
  return handle_ >= 0;
}

std::int64_t MemoryFile::size() const {
  struct stat status = {};
  if (handle_ < 0 || fstat(static_cast<int>(handle_), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool MemoryFile::isNamedBy(const char* path) const {
  struct stat held = {};
  struct stat named = {};
  // Device and inode together identify a file; the inode number alone can repeat on another file
  // system.
  return handle_ >= 0 && fstat(static_cast<int>(handle_), &held) == 0 &&
         ::stat(path, &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool MemoryFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t length) {
  if (handle_ < 0) return false;
  auto at = static_cast<off_t>(offset);
  while (length > 0) {
    const ssize_t got = pread(static_cast<int>(handle_), data, length, at);
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file, so a range reaching past it fails, though data may already hold the
    // bytes before it.
    if (got <= 0) return false;
    data += got;
    length -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

bool MemoryFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length) {
  return handle_ >= 0 &&
         writeWhole(static_cast<int>(handle_), data, length, static_cast<off_t>(offset));
}

bool MemoryFile::lock(std::uint32_t waitMilliseconds) {
  if (handle_ < 0) return false;
  // Locks do not nest: a second call returns at once, and a single unlock releases the file.
  if (locked_) return true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    if (flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    // Tested after an attempt, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetry);
  }
}

void MemoryFile::unlock() {
  if (!locked_) return;
  flock(static_cast<int>(handle_), LOCK_UN);
  locked_ = false;
}

void MemoryFile::close() {
  if (handle_ < 0) return;
  // Clears locked_ as well, or the next file opened here would pass for locked.
  unlock();
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}
