// The virtual console's memory and its image file. The file is read and written at fixed
// offsets with nothing buffered in between, so a refused write leaves nothing pending.
#include "adapter_sim/console_memory.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "adapter_sim/virtual_adapter.h"

namespace {

constexpr std::size_t kLongestBlock = 65535;

}  // namespace

ConsoleMemory::ConsoleMemory() : bytes_(kMemoryImageSize, 0), previous_(kLongestBlock) {}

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
  // Read aside first so that a failed read leaves the memory as it was.
  std::vector<std::uint8_t> image(kMemoryImageSize);
  if (!file.readAt(0, image.data(), image.size())) {
    error = "cannot read its " + std::to_string(kMemoryImageSize) + " bytes";
    return false;
  }
  bytes_.swap(image);
  file_.swap(file);
  path_ = path;
  return true;
}
bool ConsoleMemory::load(std::uint32_t offset, std::uint32_t length) {
  return !file_.isOpen() || file_.readAt(offset, bytes_.data() + offset, length);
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
  std::memcpy(bytes_.data() + offset, data, length);
  return true;
}

bool ConsoleMemory::lock(std::uint32_t waitMilliseconds) {
  return !file_.isOpen() || file_.lock(waitMilliseconds);
}

void ConsoleMemory::unlock() {
  file_.unlock();
}
