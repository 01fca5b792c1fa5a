// The virtual console's memory file as the operating system holds it: positioned reads and
// writes with no buffering of our own, a lock between processes, and creation that never
// leaves a partial file behind. One body per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class MemoryFile {
 public:
  MemoryFile() = default;
  ~MemoryFile() { close(); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  void swap(MemoryFile& other) {
    std::swap(handle_, other.handle_);
    std::swap(locked_, other.locked_);
  }

  // Creates path holding size zero bytes: written whole and flushed under a temporary name in
  // the same directory, then given its name. On failure nothing is left behind; a file that
  // another process created under the name meanwhile is kept and counts as success.
  static bool createZeroFilled(const char* path, std::size_t size, std::string& error);

  // Opens an existing file for reading and writing (closing any file held before). Its
  // descriptor is never one of the standard streams' and is not inherited by child processes.
  bool open(const char* path, std::string& error);
  bool isOpen() const;
  // The file's size now, or -1 when it cannot be taken.
  std::int64_t size() const;
  // Whether `path` names the file held open (not a file moved in under its name since, nor
  // none at all).
  bool isNamedBy(const char* path) const;

  // The whole range or false. A failed write may have changed part of the range.
  bool readAt(std::uint64_t offset, std::uint8_t* data, std::size_t length);
  bool writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length);

  // An exclusive lock that other processes (and other MemoryFile objects on the same file)
  // honour; waits for it up to waitMilliseconds. False when it is still held elsewhere then.
  bool lock(std::uint32_t waitMilliseconds);
  void unlock();

 private:
  void close();

  std::intptr_t handle_ = -1;
  bool locked_ = false;
};
