// Value texts: one reader and one way of showing a value, for every command and file format.
#include "memory_tools/value_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace {

// Appended piece by piece: GCC 12 at -O3 misreads a chain of + on a string_view's copy as
// overlapping copies.
std::string quoted(std::string_view text) {
  std::string result = "'";
  result.append(text).append("'");
  return result;
}

// The whole text as an unsigned number in base 10 or 16, digits only; one beyond 64 bits
// reads as the largest 64-bit value, so that it fails every range check after.
bool readWhole(std::string_view text, int base, std::uint64_t& value) {
  // Refusing an empty text makes a bare "0x" fail once its prefix is cut. Refusing a sign makes
  // "--5" and "0x-5" fail, since readValueText takes off one leading '-' at most.
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars leaves value alone on overflow but still moves stop past all the digits, so the
  // comparison with end catches trailing characters here too.
  if (error == std::errc::result_out_of_range) value = ~std::uint64_t{0};
  return error != std::errc::invalid_argument && stop == end;
}

std::string_view withoutHexPrefix(std::string_view text, bool& hadPrefix) {
  hadPrefix = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return hadPrefix ? text.substr(2) : text;
}

// Bits above the type's size are dropped, then the upper half of a signed range is moved down by
// one span: FD at 8 bits signed is 253, at least 128, so 253 - 256 = -3. The span needs 64 bits,
// as it is 2^32 for a 4-byte type.
std::int64_t asNumber(std::uint32_t pattern, ValueType type) {
  const unsigned bits = type.bytes * 8;
  const std::uint64_t span = std::uint64_t{1} << bits;
  const std::uint64_t value = pattern & (span - 1);
  if (type.isSigned && value >= span / 2) {
    return static_cast<std::int64_t>(value) - static_cast<std::int64_t>(span);
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The prefix changes nothing here: "1F" and "0x1F" both give 31. On failure value keeps what it
// had.
bool readHexWord(std::string_view text, std::uint32_t& value) {
  bool hadPrefix = false;
  std::uint64_t result = 0;
  if (!readWhole(withoutHexPrefix(text, hadPrefix), 16, result) || result > 0xFFFFFFFFu) {
    return false;
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool readValueText(const char* what, std::string_view text, unsigned bits, bool isSigned,
                   std::uint32_t& value, std::string& error) {
  // The sign stands before the prefix, so "-0x3" reads as -3.
  const bool negative = !text.empty() && text.front() == '-';
  bool hex = false;
  const std::string_view digits = withoutHexPrefix(negative ? text.substr(1) : text, hex);
  std::uint64_t magnitude = 0;
  if (!readWhole(digits, hex ? 16 : 10, magnitude)) {
    error = std::string(what) + " " + quoted(text) + " is not a number (decimal, or hex with 0x)";
    return false;
  }
  // Tested on the sign, not the magnitude, so "-0" is refused for an unsigned value as well.
  if (negative && !isSigned) {
    error =
        std::string(what) + " " + quoted(text) + " is negative, which only a signed value may be";
    return false;
  }
  const std::uint64_t span = std::uint64_t{1} << bits;
  const std::int64_t lowest = isSigned ? -static_cast<std::int64_t>(span / 2) : 0;
  const std::int64_t highest = static_cast<std::int64_t>(isSigned ? span / 2 - 1 : span - 1);
  // Hex gets no exception as a bit pattern: "0xFD" at 8 bits signed is 253, over the highest 127,
  // and fails, while "-0x80" just fits.
  const bool fits = negative ? magnitude <= static_cast<std::uint64_t>(-lowest)
                             : magnitude <= static_cast<std::uint64_t>(highest);
  if (!fits) {
    error = std::string(what) + " " + quoted(text) + " does not fit " + std::to_string(bits) +
            (isSigned ? " signed" : "") + " bits (" + std::to_string(lowest) + " to " +
            std::to_string(highest) + ")";
    return false;
  }
  // For -3 at 8 bits, 256 - 3 = 253, which is FD. "-0" gives 256, which the mask on the next line
  // brings back to 0.
  const std::uint64_t pattern = negative ? span - magnitude : magnitude;
  value = static_cast<std::uint32_t>(pattern & (span - 1));
  return true;
}

std::string decimalValueText(std::uint32_t pattern, ValueType type) {
  return std::to_string(asNumber(pattern, type));
}

std::string hexDigits(std::uint32_t value, unsigned atLeast) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*" PRIX32, static_cast<int>(atLeast), value);
  return text;
}

std::string hexValueText(std::uint32_t pattern, unsigned bytes) {
  char text[16];
  // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined.
  const std::uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
  std::snprintf(text, sizeof text, "0x%0*" PRIX32, static_cast<int>(bytes * 2), pattern & mask);
  return text;
}

std::string valueText(std::uint32_t pattern, ValueType type) {
  return decimalValueText(pattern, type) + " (" + hexValueText(pattern, type.bytes) + ")";
}

std::size_t decimalValueWidth(ValueType type) {
  // The most negative number has the most digits of its type and the minus sign too: 80 at 8 bits
  // gives "-128", so 4, against 3 for the unsigned "255".
  const std::uint32_t widest = type.isSigned
                                   ? 1u << (8 * type.bytes - 1)  // the most negative
                                   : (type.bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * type.bytes)) - 1);
  return decimalValueText(widest, type).size();
}
