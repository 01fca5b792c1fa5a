// The virtual console's 2 MiB of memory, optionally kept in a plain image file. With a file,
// the file is the console's memory: a block is read from it when the PC reads the block and
// written to it when a write is acknowledged, so several processes can share one console.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adapter_sim/memory_file.h"

class ConsoleMemory {
 public:
  ConsoleMemory();

  // See VirtualAdapter::attachMemoryFile. Nothing is read yet: each block comes from the file
  // when the PC reads it (load) or when bytes() is asked for. On failure the memory and any
  // earlier file stay.
  bool attach(const char* path, std::string& error);

  // The last known contents: with a file, what it held when each block was last read or
  // written here; a block not read or written yet is read from the file now (left as it was
  // when that read fails).
  std::uint8_t* bytes();
  const std::uint8_t* bytes() const;
  // The bytes as they stand, nothing read: only ranges given to load or store are the
  // console's.
  const std::uint8_t* loadedBytes() const { return bytes_.get(); }

  // Brings a range in from the file before the PC reads it. False, with the bytes unknown,
  // when the file cannot be read.
  bool load(std::uint32_t offset, std::uint32_t length);

  // Stores a written block: the file first, so that memory never claims what the file lacks.
  // False, with memory unchanged and the file as it was, when the file refused the bytes.
  bool store(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);

  // The file to this process alone for a run of conversations; see VirtualAdapter. A file
  // moved in under the name since the last run (mv new.bin ram.bin) is opened in place of the
  // one held: the name, not the file first opened, is the console's memory. Unusable, with
  // `error`, when the file now under the name cannot be attached.
  enum class Lock { Held, Busy, Unusable };
  Lock lock(std::uint32_t waitMilliseconds, std::string& error);
  void unlock();
  const std::string& path() const { return path_; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Marks the blocks that [offset, offset + length) covers whole as read from the file.
  void markKnown(std::uint32_t offset, std::uint32_t length) const;
  void loadEveryBlock() const;

  // Zeroed by calloc, which takes fresh pages that the system zeroes as they are first used:
  // a run that touches one block pays for a page or two, not for 2 MiB.
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::vector<std::uint8_t> previous_;  // a block's old bytes while its write is under way
  // With a file: per block, whether bytes_ holds what the file held at its last read or
  // write here. Kept up to date by the const accessors too, hence mutable.
  mutable std::vector<bool> known_;
  mutable MemoryFile file_;
  std::string path_;
};
