// Closed standard descriptors on POSIX (on Windows the runtime keeps the standard descriptors
// to itself and the memory file is a handle of its own, so there is nothing to take), and "-".
#include "cli/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_messages.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

void takeClosedStandardDescriptors() {
#ifndef _WIN32
  // Going upward matters, because open returns the lowest free number: with 0 and 2 closed, the
  // first pass fills 0, 1 is skipped as open, and the next open then yields 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one. Reading a closed stdin, or writing a closed
    // stdout or stderr, then fails with EBADF as it would have.
    const int taken = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    // A descriptor with another number would not stand in for the closed stream, so it is given
    // back; if open failed there is nothing to close and fd stays closed.
    if (taken != fd && taken >= 0) close(taken);
  }
#endif
}

bool flushStandardOutput(const char* what, const char* command) {
  // The flush alone is not enough: a write that failed earlier leaves the stream's error flag set
  // even when the last flush succeeds.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  // Kept before the calls below, which may change errno.
  const int error = errno;
  if (command != nullptr) {
    message("%s: cannot write %s to stdout: %s", command, what, std::strerror(error));
  } else {
    message("cannot write %s to stdout: %s", what, std::strerror(error));
  }
  return false;
}

// Only the exact text "-" counts, so "./-" still names a file; nullptr gives false.
bool isStandardStream(const char* path) {
  return path != nullptr && std::strcmp(path, "-") == 0;
}

// The path must not be nullptr, since it would be turned into a std::string here.
std::string inputName(const char* path) {
  return isStandardStream(path) ? "standard input" : path;
}

std::string outputName(const char* path) {
  return isStandardStream(path) ? "standard output" : path;
}

void useBinaryMode(std::FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

bool readInputFile(const char* path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
  if (!isStandardStream(path)) return readWholeFile(path, limit, bytes, error);
  useBinaryMode(stdin);
  return readWholeStream(stdin, inputName(path), limit, bytes, error);
}

SavedFileCheck readBackupInput(const char* path, MemoryBackup& backup, std::string& error) {
  if (!isStandardStream(path)) return readBackupFile(path, backup, error);
  useBinaryMode(stdin);
  return readBackupStream(stdin, inputName(path), backup, error);
}

FileWrite writeOutputFile(const char* path, std::span<const std::uint8_t> bytes, std::string& error,
                          NonRegularTarget nonRegular) {
  if (!isStandardStream(path)) return writeFileReplacing(path, bytes, error, nonRegular);
  useBinaryMode(stdout);
  // Empty bytes pass the first test (0 == 0) and are only flushed. After a failure, part of the
  // data may already have gone out.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return FileWrite::NotWritten;
  }
  return FileWrite::Done;
}

bool writeBackupOutput(const char* path, std::string& error) {
  if (!isStandardStream(path)) return writeBackupOfMarkedBlocks(path, error);
  const std::vector<std::uint8_t> bytes = backupBytesOfMarkedBlocks();
  // The path is "-" by now, so writeOutputFile never looks at the NonRegularTarget value.
  return writeOutputFile(path, bytes, error, NonRegularTarget::WriteAsStream) == FileWrite::Done;
}

std::FILE* openInputStream(const char* path) {
  if (!isStandardStream(path)) return std::fopen(path, "rb");
  useBinaryMode(stdin);
  return stdin;
}

void closeInputStream(std::FILE* stream) {
  // Takes nullptr, so the result of a failed openInputStream can be passed in.
  if (stream != nullptr && stream != stdin) std::fclose(stream);
}

std::FILE* openOutputStream(const char* path) {
  if (isStandardStream(path)) return stdout;
  // Opening empties an existing file at once, before anything is written.
  return std::fopen(path, "wb");
}

bool closeOutputStream(std::FILE* stream) {
  if (stream == nullptr) return true;
  const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (stream == stdout) return flushed;
  // fclose stands first so that the file is closed even when the flush failed.
  return std::fclose(stream) == 0 && flushed;
}
