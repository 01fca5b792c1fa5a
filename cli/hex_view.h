// The hex view that watch prints: rows of 16 bytes with their console address and text, drawn
// over the last view on a terminal and appended with a time stamp anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// "801F1200  0A 11 18 ... 3F  |..,3:AHO|": up to 16 bytes; a short row is padded so that its
// text lines up with the rows above it.
std::string hexViewRow(std::uint32_t consoleAddress, const std::uint8_t* bytes, std::size_t count);

class HexViewPrinter {
 public:
  // In place when `out` is a terminal that takes cursor movement (not with TERM=dumb), else
  // as stamped lines.
  explicit HexViewPrinter(std::FILE* out);

  // Prints one view of `length` bytes from `consoleAddress`; false when `out` failed.
  bool print(std::uint32_t consoleAddress, const std::uint8_t* bytes, std::size_t length);

 private:
  std::FILE* out_;
  bool inPlace_;
  std::size_t rowsShown_ = 0;
};
