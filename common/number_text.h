// Numbers typed into fields and given on the command line: one reader for port and seconds
// texts, the way the 32-bit C library of the tool's home platform reads them, and one strict
// reader for counts where a stray character must not quietly read as something.
#pragma once

#include <cstdint>
#include <string_view>

// strtoul(text, end, base) with a 32-bit unsigned long: leading white space, an optional
// sign, for base 16 an optional 0x; a value beyond 32 bits gives 0xFFFFFFFF, a minus sign
// negates modulo 2^32. A 64-bit strtoul cut to 32 bits would turn "100000002" into 2.
// When end is given it receives the first character not read, or text itself when no digit
// was read at all (so "zz" and "" can be told from "0").
std::uint32_t readNumberText(const char* text, int base, const char** end = nullptr);

// The whole text as a decimal number of at most 32 bits: digits only, no sign, no blanks,
// not empty. False, with value untouched, otherwise.
bool readStrictDecimal(std::string_view text, std::uint32_t& value);

// The ending of a counted noun in a message: "" for one, "s" otherwise.
const char* plural(std::uint64_t count);
