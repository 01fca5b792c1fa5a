// The virtual console's memory and its image file, with portable stream I/O only: the same
// code runs natively and as a 32-bit Windows program.
#include "adapter_sim/console_memory.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "adapter_sim/virtual_adapter.h"

ConsoleMemory::ConsoleMemory() : bytes_(kMemoryImageSize, 0) {}

namespace {

bool createZeroImage(const char* path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot create it";
    return false;
  }
  const std::vector<char> zeros(kMemoryImageSize, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  out.flush();
  if (!out) {
    error = "cannot fill it with " + std::to_string(kMemoryImageSize) + " zero bytes";
    return false;
  }
  return true;
}

}  // namespace

bool ConsoleMemory::attach(const char* path, std::string& error) {
  if (path == nullptr || *path == '\0') {
    error = "no file name given";
    return false;
  }
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (!createZeroImage(path, error)) return false;
  } else if (code) {
    error = "cannot look at it: " + code.message();
    return false;
  } else if (status.type() != std::filesystem::file_type::regular) {
    error = "it is not a regular file";
    return false;
  } else {
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
      error = "cannot take its size: " + code.message();
      return false;
    }
    if (size != kMemoryImageSize) {
      error = "it holds " + std::to_string(size) + " bytes, but a console memory image is " +
              std::to_string(kMemoryImageSize) + " bytes; the file is left as it is";
      return false;
    }
  }

  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) {
    error = "cannot open it for reading and writing";
    return false;
  }
  // Read aside first so that a failed read leaves the memory as it was.
  std::vector<std::uint8_t> image(kMemoryImageSize);
  file.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (file.gcount() != static_cast<std::streamsize>(image.size())) {
    error = "cannot read its " + std::to_string(kMemoryImageSize) + " bytes";
    return false;
  }
  file.clear();
  bytes_.swap(image);
  file_ = std::move(file);
  return true;
}

bool ConsoleMemory::store(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
  if (file_.is_open()) {
    file_.seekp(static_cast<std::streamoff>(offset));
    file_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    file_.flush();
    if (!file_) {
      file_.clear();
      return false;
    }
  }
  std::memcpy(bytes_.data() + offset, data, length);
  return true;
}
