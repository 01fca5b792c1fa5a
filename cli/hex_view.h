// The views that watch prints (the hex view: rows of 16 bytes with their console address and
// text; a watch list's rows), drawn over the last view on a terminal and appended with a time
// stamp anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// "801F1200  0A 11 18 ... 3F  |..,3:AHO|": up to 16 bytes; a short row is padded so that its
// text lines up with the rows above it.
std::string hexViewRow(std::uint32_t consoleAddress, const std::uint8_t* bytes, std::size_t count);

// The views of watch: each drawn over the last one, or appended with a time stamp.
class ViewPrinter {
 public:
  // In place when `out` is a terminal that takes cursor movement (not with TERM=dumb), else
  // as stamped lines.
  explicit ViewPrinter(std::FILE* out);

  // Prints one hex view of `length` bytes from `consoleAddress`; false when `out` failed.
  bool print(std::uint32_t consoleAddress, const std::uint8_t* bytes, std::size_t length);
  // Prints one view of these rows; false when `out` failed.
  bool printRows(const std::vector<std::string>& rows);

 private:
  std::FILE* out_;
  bool inPlace_;
  std::size_t rowsShown_ = 0;
};
