// The readers of the values zekucode-cli's commands take, one for each kind, so that every
// command reads an address, a size or a value alike and says the same about a bad one.
// Each returns false with a message for `error` that begins with `what` ("dump: ADDRESS",
// "--size") and quotes the text.
#pragma once

#include <cstdint>
#include <string>

// A whole argument as a hexadecimal number: an optional 0x, then digits only, no sign, no
// blanks, at most 32 bits. Used where a stray character must not quietly read as 0.
bool readStrictHex(const char* text, std::uint32_t& value);

// A console address in hex (readStrictHex) inside 80000000-801FFFFF.
bool readConsoleAddress(const char* what, const char* text, std::uint32_t& address,
                        std::string& error);

// ADDRESS and LENGTH in hex: the range lies inside 80000000-801FFFFF and holds at least one
// byte. command prefixes the messages ("dump" gives "dump: ADDRESS '80x' is not ...").
struct ConsoleRange {
  std::uint32_t address = 0;
  std::uint32_t length = 0;
};
bool readConsoleRange(const char* command, const char* addressText, const char* lengthText,
                      ConsoleRange& range, std::string& error);

// A period for --every in seconds, read into milliseconds: decimal with at most three decimals
// ("2", "0.05", "1.5"), 0.05 to 4294967 (the period is kept in milliseconds in 32 bits).
bool readEveryPeriod(const char* text, std::uint32_t& milliseconds, std::string& error);

// An access size in bits: exactly "8", "16" or "32".
bool readAccessSize(const char* what, const char* text, unsigned& bits, std::string& error);

// A value for an access of `bits` bits: decimal, or hex after 0x (0X), with a leading '-' only
// when isSigned. It must fit the size as the number it is: 0 to 2^bits-1 unsigned,
// -2^(bits-1) to 2^(bits-1)-1 signed, whatever its base. value receives the bit pattern
// (two's complement for a negative value), in the low `bits` bits.
bool readAccessValue(const char* what, const char* text, unsigned bits, bool isSigned,
                     std::uint32_t& value, std::string& error);
