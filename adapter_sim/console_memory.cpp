// The virtual console's memory and its image file. The file is read and written at fixed
// offsets with nothing buffered in between, so a refused write leaves nothing pending.
#include "adapter_sim/console_memory.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "adapter_sim/virtual_adapter.h"

namespace {

constexpr std::size_t kLongestBlock = 65535;

}  // namespace

ConsoleMemory::ConsoleMemory()
    : bytes_(static_cast<std::uint8_t*>(std::calloc(kMemoryImageSize, 1))),
      previous_(kLongestBlock),
      known_(kBlockCount, true) {
  if (bytes_ == nullptr) throw std::bad_alloc();
}

bool ConsoleMemory::attach(const char* path, std::string& error) {
  if (path == nullptr || *path == '\0') {
    error = "no file name given";
    return false;
  }
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (!MemoryFile::createZeroFilled(path, kMemoryImageSize, error)) return false;
  } else if (code) {
    error = "cannot look at it: " + code.message();
    return false;
  } else if (status.type() != std::filesystem::file_type::regular) {
    error = "it is not a regular file";
    return false;
  }

  MemoryFile file;
  if (!file.open(path, error)) return false;
  const std::int64_t size = file.size();
  if (size != static_cast<std::int64_t>(kMemoryImageSize)) {
    error = size < 0
                ? "cannot take its size"
                : "it holds " + std::to_string(size) + " bytes, but a console memory image is " +
                      std::to_string(kMemoryImageSize) + " bytes; the file is left as it is";
    return false;
  }
  file_.swap(file);
  path_ = path;
  known_.assign(kBlockCount, false);
  return true;
}

void ConsoleMemory::markKnown(std::uint32_t offset, std::uint32_t length) const {
  const std::size_t first = (std::size_t{offset} + kBlockSize - 1) / kBlockSize;
  const std::size_t end = (std::size_t{offset} + length) / kBlockSize;
  for (std::size_t block = first; block < end; ++block) known_[block] = true;
}

void ConsoleMemory::loadEveryBlock() const {
  if (!file_.isOpen()) return;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (known_[block]) continue;
    // A run of unknown blocks in one read.
    std::size_t end = block + 1;
    while (end < kBlockCount && !known_[end]) ++end;
    const auto offset = static_cast<std::uint32_t>(block * kBlockSize);
    const auto length = static_cast<std::uint32_t>((end - block) * kBlockSize);
    if (file_.readAt(offset, bytes_.get() + offset, length)) markKnown(offset, length);
    block = end - 1;
  }
}

std::uint8_t* ConsoleMemory::bytes() {
  loadEveryBlock();
  return bytes_.get();
}

const std::uint8_t* ConsoleMemory::bytes() const {
  loadEveryBlock();
  return bytes_.get();
}

bool ConsoleMemory::load(std::uint32_t offset, std::uint32_t length) {
  if (!file_.isOpen()) return true;
  if (!file_.readAt(offset, bytes_.get() + offset, length)) return false;
  markKnown(offset, length);
  return true;
}

bool ConsoleMemory::store(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
  if (file_.isOpen()) {
    // The bytes the file held, to put back if the write goes through only in part.
    if (!file_.readAt(offset, previous_.data(), length)) return false;
    if (!file_.writeAt(offset, data, length)) {
      file_.writeAt(offset, previous_.data(), length);
      return false;
    }
  }
  std::memcpy(bytes_.get() + offset, data, length);
  if (file_.isOpen()) markKnown(offset, length);
  return true;
}

ConsoleMemory::Lock ConsoleMemory::lock(std::uint32_t waitMilliseconds, std::string& error) {
  if (!file_.isOpen()) return Lock::Held;
  // The name is checked under the lock, and again after a reopen: a writer that replaces the
  // file as this run begins is then caught too.
  for (int reopened = 0;; ++reopened) {
    if (!file_.lock(waitMilliseconds)) return Lock::Busy;
    if (file_.isNamedBy(path_.c_str()) || reopened == 3) return Lock::Held;
    file_.unlock();
    const std::string path = path_;
    std::string reason;
    if (!attach(path.c_str(), reason)) {
      error = "the memory file " + path + " was replaced by one that cannot be used: " + reason;
      return Lock::Unusable;
    }
  }
}

void ConsoleMemory::unlock() {
  file_.unlock();
}
