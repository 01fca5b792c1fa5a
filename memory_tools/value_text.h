// Values of console memory as people type and read them: a value of 8, 16 or 32 bits read from
// decimal or 0x hex, and shown in decimal (signed where the value is) with its hex beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How a value of console memory is read: 1, 2 or 4 bytes, little-endian, signed or not.
struct ValueType {
  unsigned bytes = 1;
  bool isSigned = false;
};

// The whole text as a hexadecimal number: an optional 0x, then digits only, no sign, no
// blanks, at most 32 bits.
bool readHexWord(std::string_view text, std::uint32_t& value);

// A value of `bits` bits: decimal, or hex after 0x (0X), with a leading '-' only when
// isSigned. It must fit the size as the number it is: 0 to 2^bits-1 unsigned,
// -2^(bits-1) to 2^(bits-1)-1 signed, whatever its base. value receives the bit pattern
// (two's complement for a negative value), in the low `bits` bits. False, with a message for
// `error` that begins with `what` and quotes the text, otherwise.
bool readValueText(const char* what, std::string_view text, unsigned bits, bool isSigned,
                   std::uint32_t& value, std::string& error);

// The bit pattern as the number it is: "-3" for FD at 8 bits signed, "253" unsigned.
std::string decimalValueText(std::uint32_t pattern, ValueType type);
// Upper-case hex digits, no 0x, at least `atLeast` of them (as many more as the value needs):
// addresses at 8 ("801F1234"), bit patterns at twice their bytes ("00FD"), lengths at 1.
std::string hexDigits(std::uint32_t value, unsigned atLeast);
// Hex of the size, with 0x: "0x00FD".
std::string hexValueText(std::uint32_t pattern, unsigned bytes);
// "253 (0xFD)", "-3 (0xFD)": the decimal form, then the hex form in parentheses.
std::string valueText(std::uint32_t pattern, ValueType type);
// The width of the longest decimal form of the type ("-2147483648": 11), for columns.
std::size_t decimalValueWidth(ValueType type);
