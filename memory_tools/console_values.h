// The readers of the console values both front ends take (command-line arguments, the
// workbench's fields), one for each kind, so that an address, a range, a size, a value or a
// period reads alike everywhere and a bad one is told the same way. Each returns false with a
// message for `error` that begins with `what` ("dump: ADDRESS", "--size") and quotes the text.
// Values of a size are readValueText's (memory_tools/value_text.h).
#pragma once

#include <cstdint>
#include <string>

#include "memory_tools/block_range.h"

// A console address in hex (readHexWord) inside 80000000-801FFFFF.
bool readConsoleAddress(const char* what, const char* text, std::uint32_t& address,
                        std::string& error);

// ADDRESS and LENGTH in hex: the range lies inside 80000000-801FFFFF and holds at least one
// byte; `range` receives it as an offset into console memory. command prefixes the messages
// ("dump" gives "dump: ADDRESS '80x' is not ...").
bool readConsoleRange(const char* command, const char* addressText, const char* lengthText,
                      MemoryRange& range, std::string& error);

// A repeat period in seconds, read into milliseconds: decimal with at most three decimals
// ("2", "0.05", "1.5"), 0.05 to 4294967 (the period is kept in milliseconds in 32 bits).
// `what` names the field ("--every").
bool readEveryPeriod(const char* what, const char* text, std::uint32_t& milliseconds,
                     std::string& error);

// An access size in bits: exactly "8", "16" or "32".
bool readAccessSize(const char* what, const char* text, unsigned& bits, std::string& error);

// The address of a value of `bits` (8, 16, 32): a console address in hex that is a multiple of
// the size in bytes, so that the value never crosses a block.
bool readValueAddress(const char* what, const char* text, unsigned bits, std::uint32_t& address,
                      std::string& error);
