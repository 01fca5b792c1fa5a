// CreateFileA and its friends over POSIX open/read/write/lseek/close.
#include "platform/linux/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Maps the dialog's file calls onto descriptors: a FileHandle is the descriptor number itself,
// cast back for each later call, and kInvalidFile stands for a failed open. Reading and writing
// loop over partial transfers and calls interrupted by a signal, and report the count moved even
// on failure. Nothing is kept between calls; the file position lives in the descriptor.
FileHandle posixCreateFile(const char* path, FileAccess access, FileCreation creation,
                           FileAttributes /*attributes*/) {
  int flags = O_CLOEXEC;
  if (access == FileAccess::Read) {
    flags |= O_RDONLY;
  } else {
    flags |= O_WRONLY;
  }
  if (creation == FileCreation::CreateAlways) {
    struct stat existing {};
    constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    // Checked before the open, since O_TRUNC would already have emptied the file. Mode 0444 has
    // none of the 0222 bits and is refused; 0644 keeps 0200 and passes. When stat fails, as for a
    // new file, open decides.
    if (::stat(path, &existing) == 0 && S_ISREG(existing.st_mode) &&
        (existing.st_mode & kAnyWrite) == 0) {
      errno = EACCES;
      return kInvalidFile;
    }
    flags |= O_CREAT | O_TRUNC;
  }
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidFile : static_cast<FileHandle>(fd);
}

bool posixReadFile(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  auto* bytes = static_cast<char*>(buffer);
  std::uint32_t total = 0;
  bool ok = true;
  while (total < size) {
    const ssize_t got = ::read(static_cast<int>(file), bytes + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    // End of file: still a success, with total below size.
    if (got == 0) break;
    total += static_cast<std::uint32_t>(got);
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return ok;
}

bool posixWriteFile(FileHandle file, const void* data, std::uint32_t size,
                    std::uint32_t* bytesWritten) {
  const auto* bytes = static_cast<const char*>(data);
  std::uint32_t total = 0;
  bool ok = true;
  while (total < size) {
    const ssize_t put = ::write(static_cast<int>(file), bytes + total, size - total);
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop could spin without progress.
    if (put <= 0) {
      ok = false;
      break;
    }
    total += static_cast<std::uint32_t>(put);
  }
  if (bytesWritten != nullptr) *bytesWritten = total;
  return ok;
}

void posixSeekToStart(FileHandle file) {
  if (file != kInvalidFile) ::lseek(static_cast<int>(file), 0, SEEK_SET);
}

void posixCloseFile(FileHandle file) {
  if (file != kInvalidFile) ::close(static_cast<int>(file));
}
