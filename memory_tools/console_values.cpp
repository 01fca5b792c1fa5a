// Console addresses and ranges, access sizes and periods, read strictly.
#include "memory_tools/console_values.h"

#include <cctype>
#include <cstring>

#include "common/app_state.h"
#include "common/number_text.h"
#include "memory_tools/value_text.h"

namespace {

// Turns the text of console addresses, ranges, sizes and periods into checked numbers, or into
// false and a sentence for the user. The range and value-address readers both go through
// readConsoleAddress, so the memory bounds are tested in one place. An address can already have
// been overwritten when a reader fails, so callers use the outputs only after true.
constexpr std::uint32_t kLastConsoleAddress =
    kConsoleMemoryBase + static_cast<std::uint32_t>(kMemoryImageSize) - 1;

std::string quoted(const char* text) {
  return std::string("'") + text + "'";
}

// Digits only after an optional 0x, however many: a number, which readHexWord refuses only
// when it is larger than 32 bits.
bool isHexDigits(const char* text) {
  const char* digits = text;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits += 2;
  // Empty text and a bare "0x" hold no digits and so are no number.
  if (*digits == '\0') return false;
  for (; *digits != '\0'; ++digits) {
    // The cast matters: isxdigit is undefined for a negative char.
    if (std::isxdigit(static_cast<unsigned char>(*digits)) == 0) return false;
  }
  return true;
}

}  // namespace

bool readConsoleAddress(const char* what, const char* text, std::uint32_t& address,
                        std::string& error) {
  // Two tests tell malformed text from a number too large: "80x" is not hexadecimal, while
  // "180000000" has only hex digits but exceeds 32 bits, so it is reported as outside memory.
  const bool number = readHexWord(text, address);
  if (!number && !isHexDigits(text)) {
    error = std::string(what) + " " + quoted(text) + " is not a hexadecimal number";
    return false;
  }
  if (!number || address < kConsoleMemoryBase || address > kLastConsoleAddress) {
    error = std::string(what) + " " + text + " lies outside console memory 80000000-801FFFFF";
    return false;
  }
  return true;
}

bool readConsoleRange(const char* command, const char* addressText, const char* lengthText,
                      MemoryRange& range, std::string& error) {
  const std::string prefix = std::string(command) + ": ";
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  // Both texts are checked for form before either is checked for bounds, so "90000000" with length
  // "zz" is told about the length. The address is read again below for its bounds.
  if (!readHexWord(addressText, address) && !isHexDigits(addressText)) {
    error = prefix + "ADDRESS " + quoted(addressText) + " is not a hexadecimal number";
    return false;
  }
  const bool lengthFits = readHexWord(lengthText, length);
  if (!lengthFits && !isHexDigits(lengthText)) {
    error = prefix + "LENGTH " + quoted(lengthText) + " is not a hexadecimal number";
    return false;
  }
  if (!readConsoleAddress((prefix + "ADDRESS").c_str(), addressText, address, error)) {
    return false;
  }
  if (lengthFits && length == 0) {
    error = prefix + "LENGTH must be at least 1";
    return false;
  }
  // Subtracting from the last address cannot wrap, as the address was checked above, whereas
  // address + length could. From 801FFFF0 there are 0x10 bytes left: length 10 passes and 11
  // fails.
  if (!lengthFits || length > kLastConsoleAddress - address + 1) {
    error = prefix + addressText + " + " + lengthText +
            " runs past the end of console memory at 801FFFFF";
    return false;
  }
  range = {address - kConsoleMemoryBase, length};
  return true;
}

bool readAccessSize(const char* what, const char* text, unsigned& bits, std::string& error) {
  for (const unsigned size : {8u, 16u, 32u}) {
    // The whole text must match, so "08" and "+8" are refused.
    if (std::strcmp(text, std::to_string(size).c_str()) == 0) {
      bits = size;
      return true;
    }
  }
  error = std::string(what) + ": " + quoted(text) + " is not 8, 16 or 32";
  return false;
}

bool readValueAddress(const char* what, const char* text, unsigned bits, std::uint32_t& address,
                      std::string& error) {
  if (!readConsoleAddress(what, text, address, error)) return false;
  // 256 is a multiple of every size.
  const unsigned bytes = bits / 8;
  // 80001002 passes for 16 bits but leaves 2 for 32 bits. A size below 8 bits would divide by zero
  // here.
  if (address % bytes != 0) {
    error = std::string(what) + " '" + text + "' is not a multiple of " + std::to_string(bytes) +
            ", as a " + std::to_string(bits) + "-bit value needs";
    return false;
  }
  return true;
}

bool readEveryPeriod(const char* what, const char* text, std::uint32_t& milliseconds,
                     std::string& error) {
  constexpr std::uint32_t kShortest = 50;  // one 3-block run takes about 17 ms of port time
  constexpr std::uint32_t kLongestSeconds = 0xFFFFFFFFu / 1000;
  const std::string_view whole = text;
  const std::size_t point = whole.find('.');
  const std::string_view seconds = whole.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : whole.substr(point + 1);
  std::uint32_t secondsValue = 0;
  std::uint32_t decimalsValue = 0;
  const bool read = readStrictDecimal(seconds, secondsValue) &&
                    (point == std::string_view::npos ||
                     (decimals.size() <= 3 && readStrictDecimal(decimals, decimalsValue)));
  // Stays 0 when the text is refused, which falls below the shortest period and so shares the one
  // error below.
  std::uint64_t value = 0;
  if (read && secondsValue <= kLongestSeconds) {
    // Pads the decimals to thousandths: "1.5" gives 5, 50, 500 and then 1500 ms.
    for (std::size_t i = decimals.size(); i < 3; ++i) decimalsValue *= 10;
    value = std::uint64_t{secondsValue} * 1000 + decimalsValue;
  }
  // Compared in 64 bits, since 4294967.999 would give 4294967999, more than 32 bits hold; anything
  // above 4294967 whole seconds is refused.
  if (value < kShortest || value > std::uint64_t{kLongestSeconds} * 1000) {
    error = std::string(what) + ": '" + text + "' is not a number of seconds from 0.05 to " +
            std::to_string(kLongestSeconds) + " (at most three decimals)";
    return false;
  }
  milliseconds = static_cast<std::uint32_t>(value);
  return true;
}
