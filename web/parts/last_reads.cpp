// The last reads' bytes, behind one lock.
#include "web/parts/last_reads.h"

#include "common/app_state.h"

// Files each read under one lock as the newest read and, when it starts at the memory base and
// spans the whole image, as the last full read too. Both records share one buffer; lookups copy
// the record, so a newer keep never pulls the bytes from under a caller.
void LastReads::keep(std::uint32_t address, std::vector<std::uint8_t> bytes) {
  const bool whole = address == kConsoleMemoryBase && bytes.size() == kMemoryImageSize;
  ReadBytes read{address, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)),
                 "memory-read"};
  const std::lock_guard lock(mutex_);
  last_ = read;
  if (whole) {
    read.source = "full-read";
    full_ = read;
  }
}

std::optional<ReadBytes> LastReads::holding(std::uint32_t first, std::uint32_t length) const {
  const std::lock_guard lock(mutex_);
  if (last_ && last_->holds(first, length)) return last_;
  if (full_) return full_;
  return std::nullopt;
}

std::optional<ReadBytes> LastReads::fullRead() const {
  const std::lock_guard lock(mutex_);
  return full_;
}
