// The virtual console's 2 MiB of memory, optionally mirrored in a plain image file that a
// person or a test can look at while the program runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class ConsoleMemory {
 public:
  ConsoleMemory();

  // See VirtualAdapter::attachMemoryFile. On failure the memory and any earlier file stay.
  bool attach(const char* path, std::string& error);

  std::uint8_t* bytes() { return bytes_.data(); }
  const std::uint8_t* bytes() const { return bytes_.data(); }

  // Stores a written block: the file first, so that memory never claims what the file lacks.
  // False, with memory unchanged, when the file refused the bytes.
  bool store(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);

 private:
  std::vector<std::uint8_t> bytes_;
  std::fstream file_;
};
