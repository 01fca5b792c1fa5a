// One fixed-width field of a code line as a number: the field's own characters read the way
// strtoul reads them in base 16, with the common case, all hex digits, decoded in line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The longest field of a code line: the address.
inline constexpr std::size_t kLongestCodeField = 6;

// The value of each hex digit; kNotHexDigit marks every other character.
inline constexpr std::uint8_t kNotHexDigit = 0x10;
inline constexpr std::array<std::uint8_t, 256> kHexDigitValue = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotHexDigit);
  for (int c = 0; c < 10; ++c)
    table[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table[static_cast<std::size_t>('A' + c)] = static_cast<std::uint8_t>(10 + c);
    table[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
  }
  return table;
}();

// strtoul(copy, nullptr, 16) on a NUL-terminated copy of the `length` (at most
// kLongestCodeField) characters at `chars`: leading white space, a sign, an optional 0x, and
// the hex digits up to the first character that is none. A NUL among them ends the field.
unsigned long readCodeFieldAsText(const char* chars, std::size_t length);

// The number of the kLength (at most 8) characters at `chars` when they are all hex digits;
// false, with `value` meaningless, when any is not.
template <std::size_t kLength>
bool decodeHexDigits(const char* chars, std::uint32_t& value) {
  static_assert(kLength <= 8);
  value = 0;
  std::uint8_t seen = 0;
  for (std::size_t i = 0; i < kLength; ++i) {
    const std::uint8_t digit = kHexDigitValue[static_cast<unsigned char>(chars[i])];
    seen |= digit;
    value = value << 4 | (digit & 0x0Fu);
  }
  return (seen & kNotHexDigit) == 0;
}

// The same number as readCodeFieldAsText for the kLength characters at `chars`, for every
// field: one made of hex digits only is decoded here, any other is handed to
// readCodeFieldAsText.
template <std::size_t kLength>
unsigned long readCodeField(const char* chars) {
  static_assert(kLength <= kLongestCodeField);
  std::uint32_t value = 0;
  if (decodeHexDigits<kLength>(chars, value)) return value;
  return readCodeFieldAsText(chars, kLength);
}
