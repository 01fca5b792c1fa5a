// The bytes the workbench's last reads got, kept for the code view and for "who writes this?":
// the last memory read of any range, and the last read of all of memory (a memory read of
// 80000000-801FFFFF, or the one an xref made). Shared by the runs that read and the requests
// that look; each stretch is kept whole until a newer one replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct ReadBytes {
  std::uint32_t address = 0;  // console address of the first byte
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  // "memory-read" or "full-read": which of the two it was found in
  const char* source = "";

  bool holds(std::uint32_t first, std::uint32_t length) const {
    const std::uint64_t from = std::uint64_t{first} - address;
    return first >= address && from + length <= bytes->size();
  }
};

class LastReads {
 public:
  // A read's bytes from `address` on; a read of all of memory is also the last full read.
  void keep(std::uint32_t address, std::vector<std::uint8_t> bytes);
  // The last memory read when it holds the range, else the last full read when there is one.
  std::optional<ReadBytes> holding(std::uint32_t first, std::uint32_t length) const;
  std::optional<ReadBytes> fullRead() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ReadBytes> last_;
  std::optional<ReadBytes> full_;
};
