// Candidate lines and code lines, in the code text format FILE READ and `set` read.
#include "memory_tools/search_listing.h"

#include <cstdio>

namespace {

std::string code(const char* type, std::uint32_t offset, std::uint32_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%06X,%04X", type, static_cast<unsigned>(offset),
                static_cast<unsigned>(value & 0xFFFF));
  return text;
}

std::string hexValue(std::uint32_t value, unsigned bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", static_cast<int>(bytes * 2),
                static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::vector<std::string> searchCodesFor(std::uint32_t offset, std::uint32_t value, unsigned bytes) {
  switch (bytes) {
    case 1:
      return {code("30", offset, value & 0xFF)};
    case 2:
      return {code("80", offset, value)};
    default:
      return {code("80", offset, value), code("80", offset + 2, value >> 16)};
  }
}

std::string searchListLine(const SearchCandidate& candidate, unsigned bytes) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X",
                static_cast<unsigned>(0x80000000u + candidate.offset));
  std::string line = address;
  line += ' ' + hexValue(candidate.first, bytes);
  line += ' ' + (candidate.beforeLastKnown ? hexValue(candidate.beforeLast, bytes)
                                           : std::string(bytes * 2, '-'));
  line += ' ' + hexValue(candidate.last, bytes);
  for (const std::string& text : searchCodesFor(candidate.offset, candidate.last, bytes)) {
    line += ' ' + text;
  }
  return line;
}
