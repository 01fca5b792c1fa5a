// Candidate lines and code lines, in the code text format FILE READ and `set` read.
#include "memory_tools/search_listing.h"

#include <cstdio>

namespace {

// The offset is padded to six hex digits and the value to four; bits of the value above the low 16
// are dropped here, so a wider value has to be split by the caller.
std::string code(const char* type, std::uint32_t offset, std::uint32_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%06X,%04X", type, static_cast<unsigned>(offset),
                static_cast<unsigned>(value & 0xFFFF));
  return text;
}

// One value column: the decimal form right-aligned to the widest of the type, then the hex.
std::string valueColumn(std::uint32_t value, bool known, SearchValueType type) {
  const std::string decimal = known ? decimalValueText(value, type) : "-";
  const std::string hex =
      known ? hexValueText(value, type.bytes) : "0x" + std::string(type.bytes * 2, '-');
  // The padding is an unsigned difference, so the decimal text must never be longer than
  // decimalValueWidth gives for the type.
  return std::string(decimalValueWidth(type) - decimal.size(), ' ') + decimal + " (" + hex + ")";
}

// A column name right-aligned over a value column.
std::string columnName(const char* name, SearchValueType type) {
  // The 5 stands for the blank, the two brackets and the "0x" that valueColumn puts around the hex
  // digits: a 2-byte value takes the decimal width + 5 + 4.
  const std::size_t width = decimalValueWidth(type) + 5 + type.bytes * 2;
  const std::string text = name;
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

// A 4-byte value is split in little-endian order: 0x12345678 at offset 0x1000 becomes
// 80001000,5678 and 80001002,1234.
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

std::string searchListLine(const SearchCandidate& candidate, SearchValueType type) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X",
                static_cast<unsigned>(0x80000000u + candidate.offset));
  std::string line = address;
  line += "  " + valueColumn(candidate.first, true, type);
  line += "  " + valueColumn(candidate.beforeLast, candidate.beforeLastKnown, type);
  line += "  " + valueColumn(candidate.last, true, type);
  // With the blank before each code this makes two before the first code, as in the header, and
  // one between codes.
  line += ' ';
  for (const std::string& text : searchCodesFor(candidate.offset, candidate.last, type.bytes)) {
    line += ' ' + text;
  }
  return line;
}

std::string searchListHeader(SearchValueType type) {
  return "ADDRESS   " + columnName("FIRST", type) + "  " + columnName("PREVIOUS", type) + "  " +
         columnName("CURRENT", type) + "  CODES";
}
