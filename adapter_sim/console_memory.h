// The virtual console's 2 MiB of memory, optionally kept in a plain image file. With a file,
// the file is the console's memory: a block is read from it when the PC reads the block and
// written to it when a write is acknowledged, so several processes can share one console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adapter_sim/memory_file.h"

class ConsoleMemory {
 public:
  ConsoleMemory();

  // See VirtualAdapter::attachMemoryFile. On failure the memory and any earlier file stay.
  bool attach(const char* path, std::string& error);

  // The last known contents: with a file, what it held when each block was last read or
  // written here.
  std::uint8_t* bytes() { return bytes_.data(); }
  const std::uint8_t* bytes() const { return bytes_.data(); }

  // Brings a range in from the file before the PC reads it. False, with the bytes unknown,
  // when the file cannot be read.
  bool load(std::uint32_t offset, std::uint32_t length);

  // Stores a written block: the file first, so that memory never claims what the file lacks.
  // False, with memory unchanged and the file as it was, when the file refused the bytes.
  bool store(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);

  // The file to this process alone for a run of conversations; see VirtualAdapter.
  bool lock(std::uint32_t waitMilliseconds);
  void unlock();
  const std::string& path() const { return path_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> previous_;  // a block's old bytes while its write is under way
  MemoryFile file_;
  std::string path_;
};
