// Numbers as the console and our files hold them: low byte first. The one place that puts
// and gets them, for memory values, file headers and records alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The low `bytes` bytes (0 to 8) of value at out[0..bytes), low byte first.
inline void putLittleEndian(std::uint8_t* out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The same bytes appended to out.
inline void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value,
                               std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The number in in[0..bytes) (0 to 8 bytes), low byte first.
inline std::uint64_t getLittleEndian(const std::uint8_t* in, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{in[i]} << (8 * i);
  return value;
}
