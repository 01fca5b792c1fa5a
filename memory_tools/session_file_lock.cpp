// Holding a search session between processes, per platform.
#include "memory_tools/session_file_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include <cctype>
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

SessionFileLock::Hold SessionFileLock::hold(const std::string& path, std::uint32_t waitMilliseconds,
                                            std::string& error) {
  release();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Hold::Nothing;
  }
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) {
    error = "cannot take the full path of " + path;
    return Hold::Failed;
  }
  // One name per file whatever the spelling's case: FNV-1a of the lower-case full path.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (DWORD i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(full[i])));
    hash *= 0x100000001B3u;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Local\\zekucode-search-session-%016llx",
                static_cast<unsigned long long>(hash));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) {
    error = "cannot make the lock of " + path + ": Windows error " + std::to_string(GetLastError());
    return Hold::Failed;
  }
  // A holder that ended without letting go left the mutex abandoned, which holds it too.
  const DWORD waited = WaitForSingleObject(mutex, waitMilliseconds);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return Hold::Busy;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  return Hold::Held;
}

void SessionFileLock::release() {
  if (handle_ == -1) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  handle_ = -1;
}

#else

namespace {

constexpr auto kRetry = std::chrono::milliseconds(10);

bool namesTheFileOf(const std::string& path, int fd) {
  struct stat held = {};
  struct stat named = {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

SessionFileLock::Hold SessionFileLock::hold(const std::string& path, std::uint32_t waitMilliseconds,
                                            std::string& error) {
  release();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    // Not blocking: a FIFO under the name must not stop the program here.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return Hold::Nothing;
      error = "cannot open " + path + ": " + std::strerror(errno);
      return Hold::Failed;
    }
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      close(fd);
      return Hold::Nothing;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        const int lockError = errno;
        close(fd);
        if (lockError == EWOULDBLOCK || lockError == EINTR) return Hold::Busy;
        error = "cannot lock " + path + ": " + std::strerror(lockError);
        return Hold::Failed;
      }
      std::this_thread::sleep_for(kRetry);
    }
    // The holder before may have saved a new file under the name: that one is the session.
    if (namesTheFileOf(path, fd)) {
      handle_ = fd;
      return Hold::Held;
    }
    close(fd);
  }
}

void SessionFileLock::release() {
  if (handle_ == -1) return;
  // Closing the descriptor lets go of its lock.
  close(static_cast<int>(handle_));
  handle_ = -1;
}

#endif

SessionFileLock::~SessionFileLock() {
  release();
}
