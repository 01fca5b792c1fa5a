// The readers of console addresses and ranges, access sizes, values and periods.
#include "memory_tools/console_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/app_state.h"
#include "memory_tools/value_text.h"

namespace {

// The limit is on the number, not on how many digits spell it: 24 digits with leading zeros still
// read as 801F0000, while the nine digits of 100000000 are 2^32 and are refused. A sign or a blank
// is refused at either end, although the standard strtoul would skip a leading blank and take a
// sign.
TEST(ConsoleValues, StrictHexTakesDigitsOnlyWithin32Bits) {
  const struct {
    const char* text;
    bool accepted;
    std::uint32_t value;
  } cases[] = {
      {"0", true, 0},
      {"801F0000", true, 0x801F0000},
      {"0x801f0000", true, 0x801F0000},
      {"0X10", true, 0x10},
      {"FFFFFFFF", true, 0xFFFFFFFF},
      {"0000000000000000801F0000", true, 0x801F0000},
      {"100000000", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"+10", false, 0},
      {"-10", false, 0},
      {"0x-1", false, 0},
      {" 10", false, 0},
      {"10 ", false, 0},
      {"10G", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted row yields 7, so a refused text that still wrote to the result would show.
    std::uint32_t value = 7;
    EXPECT_EQ(readHexWord(c.text, value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : 7u);
  }
}

// The rows sit on both sides of each edge: 80000000 with length 200000 is all of console memory,
// and one byte more is refused. Two rows catch arithmetic cut to 32 bits: 1801FFFFF would become
// the valid 801FFFFF, and 80000000 + FFFFFFFF would wrap to 7FFFFFFF, which is below the end.
TEST(ConsoleValues, ConsoleRangeLiesInsideConsoleMemory) {
  const struct {
    const char* address;
    const char* length;
    std::string error;  // "" when accepted
  } cases[] = {
      {"80000000", "200000", ""},
      {"801FFFFF", "1", ""},
      {"801F00G0", "10", "dump: ADDRESS '801F00G0' is not a hexadecimal number"},
      {"801F0000", "-10", "dump: LENGTH '-10' is not a hexadecimal number"},
      {"7FFFFFFF", "1", "dump: ADDRESS 7FFFFFFF lies outside console memory 80000000-801FFFFF"},
      {"80200000", "1", "dump: ADDRESS 80200000 lies outside console memory 80000000-801FFFFF"},
      {"1801FFFFF", "1", "dump: ADDRESS 1801FFFFF lies outside console memory 80000000-801FFFFF"},
      {"0x10000000000000000", "1",
       "dump: ADDRESS 0x10000000000000000 lies outside console memory 80000000-801FFFFF"},
      {"80000000", "100000000", "dump: 80000000 + 100000000 runs past the end"},
      {"801F0000", "0", "dump: LENGTH must be at least 1"},
      {"801FFFFF", "2", "dump: 801FFFFF + 2 runs past the end of console memory at 801FFFFF"},
      {"80000000", "200001", "dump: 80000000 + 200001 runs past the end"},
      {"80000000", "FFFFFFFF", "dump: 80000000 + FFFFFFFF runs past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.length);
    // Neither accepted offset in the table is 1, so the check after a refusal can tell an
    // untouched record from a written one.
    MemoryRange range{1, 2};
    std::string error;
    const bool accepted = readConsoleRange("dump", c.address, c.length, range, error);
    EXPECT_EQ(accepted, c.error.empty());
    if (accepted) {
      // An accepted range holds an offset from the base, not the console address: with a base of
      // 80000000, 801FFFFF becomes 1FFFFF.
      EXPECT_EQ(range.offset, std::stoul(c.address, nullptr, 16) - kConsoleMemoryBase);
      EXPECT_EQ(range.length, std::stoul(c.length, nullptr, 16));
    } else {
      // rfind from position 0 gives 0 only when the message begins with the row's text, so a row
      // may leave off the tail, as those ending in "runs past the end" do.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_EQ(range.offset, 1u) << "a refused range leaves the record";
    }
  }
  std::uint32_t address = 0;
  std::string error;
  // Unlike the range reader, this one hands back the whole console address.
  EXPECT_TRUE(readConsoleAddress("poke: ADDRESS", "801FFFFE", address, error));
  EXPECT_EQ(address, 0x801FFFFEu);
  // Hex digits only, but more than 32 bits of them: a number, only too large.
  EXPECT_FALSE(readConsoleAddress("peek: ADDRESS", "1801FFFFF", address, error));
  EXPECT_EQ(error, "peek: ADDRESS 1801FFFFF lies outside console memory 80000000-801FFFFF");
  // A bare 1F0000 is not taken as an offset from the start of console memory.
  EXPECT_FALSE(readConsoleAddress("poke: ADDRESS", "1F0000", address, error));
  EXPECT_EQ(error, "poke: ADDRESS 1F0000 lies outside console memory 80000000-801FFFFF");
}

// The spelling must match exactly: 08 and 0x10 are refused although their values, 8 and 16, are
// valid sizes.
TEST(ConsoleValues, AccessSizeIs8Or16Or32) {
  for (const char* text : {"8", "16", "32"}) {
    unsigned bits = 0;
    std::string error;
    EXPECT_TRUE(readAccessSize("--size", text, bits, error)) << text;
    EXPECT_EQ(bits, std::stoul(text));
  }
  for (const char* text : {"", "4", "64", "08", "16 ", "0x10", "-8"}) {
    unsigned bits = 99;
    std::string error;
    EXPECT_FALSE(readAccessSize("--size", text, bits, error)) << text;
    EXPECT_EQ(bits, 99u);
    EXPECT_EQ(error, std::string("--size: '") + text + "' is not 8, 16 or 32");
  }
}

// A negative value becomes the two's complement pattern of its size: -1 in 8 bits is FF, not
// FFFFFFFF. Hex obeys the signed range too, so 0x80 is 128 and refused as a signed byte, while
// -0x80 gives 80. Digits too many even for 64 bits get the range message, not the one for text
// that is no number.
TEST(ConsoleValues, AccessValueFitsItsSizeAndSignedness) {
  const struct {
    const char* text;
    unsigned bits;
    bool isSigned;
    std::string outcome;  // the pattern in hex, or the end of the message
  } cases[] = {
      {"0", 8, false, "0"},
      {"255", 8, false, "FF"},
      {"0xFF", 8, false, "FF"},
      {"0X0a", 8, false, "A"},
      {"256", 8, false, "does not fit 8 bits (0 to 255)"},
      {"0x100", 8, false, "does not fit 8 bits (0 to 255)"},
      {"65535", 16, false, "FFFF"},
      {"65536", 16, false, "does not fit 16 bits (0 to 65535)"},
      {"4294967295", 32, false, "FFFFFFFF"},
      {"0xFFFFFFFF", 32, false, "FFFFFFFF"},
      {"4294967296", 32, false, "does not fit 32 bits (0 to 4294967295)"},
      {"99999999999999999999999", 32, false, "does not fit 32 bits (0 to 4294967295)"},
      {"-1", 8, false, "is negative, which only a signed value may be"},
      {"-1", 8, true, "FF"},
      {"-128", 8, true, "80"},
      {"127", 8, true, "7F"},
      {"128", 8, true, "does not fit 8 signed bits (-128 to 127)"},
      {"-129", 8, true, "does not fit 8 signed bits (-128 to 127)"},
      {"0x80", 8, true, "does not fit 8 signed bits (-128 to 127)"},
      {"-0x80", 8, true, "80"},
      {"-32768", 16, true, "8000"},
      {"-2147483648", 32, true, "80000000"},
      {"2147483647", 32, true, "7FFFFFFF"},
      {"2147483648", 32, true, "does not fit 32 signed bits (-2147483648 to 2147483647)"},
      {"-0", 16, true, "0"},
      {"", 8, false, "is not a number (decimal, or hex with 0x)"},
      {"-", 8, true, "is not a number (decimal, or hex with 0x)"},
      {"0x", 8, false, "is not a number (decimal, or hex with 0x)"},
      {"+5", 8, false, "is not a number (decimal, or hex with 0x)"},
      {"--5", 8, true, "is not a number (decimal, or hex with 0x)"},
      {"5 ", 8, false, "is not a number (decimal, or hex with 0x)"},
      {"1e3", 16, false, "is not a number (decimal, or hex with 0x)"},
      {"FF", 8, false, "is not a number (decimal, or hex with 0x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.bits) +
                 (c.isSigned ? " signed" : ""));
    // The start value fills all 32 bits, so a reader that stored only the low byte would leave
    // 123456FF instead of FF.
    std::uint32_t value = 0x12345678;
    std::string error;
    const bool accepted = readValueText("poke: VALUE", c.text, c.bits, c.isSigned, value, error);
    char pattern[16];
    // %X writes no leading zeros, which is why the row for 0X0a expects "A".
    std::snprintf(pattern, sizeof pattern, "%X", static_cast<unsigned>(value));
    // The rows carry no accepted flag. A value wrongly accepted fails because its hex pattern
    // never equals a message, and one wrongly refused because its message never ends in a bare
    // pattern.
    if (accepted) {
      EXPECT_EQ(pattern, c.outcome);
    } else {
      EXPECT_EQ(error, std::string("poke: VALUE '") + c.text + "' " + c.outcome);
      EXPECT_EQ(value, 0x12345678u) << "a refused value leaves the result";
    }
  }
}

// The upper limit is a whole second: 4294967 gives 4294967000 ms, which fits 32 bits, and
// 4294967.001 is refused although its milliseconds would fit too. A fourth decimal is refused
// rather than rounded, as in 0.0505, and a point needs digits on both sides.
TEST(ConsoleValues, EveryPeriodIsDecimalSecondsFromATwentiethOn) {
  const struct {
    const char* text;
    std::uint32_t milliseconds;  // 0: refused
  } cases[] = {
      {"1", 1000},
      {"0.05", 50},
      {"0.050", 50},
      {"1.5", 1500},
      {"2.125", 2125},
      {"4294967", 4294967000u},
      {"4294967.000", 4294967000u},
      {"0.049", 0},
      {"0", 0},
      {"0.0", 0},
      {"4294967.001", 0},
      {"4294968", 0},
      {"0.0505", 0},
      {".5", 0},
      {"1.", 0},
      {"1,5", 0},
      {"-1", 0},
      {"+1", 0},
      {"1e3", 0},
      {" 1", 0},
      {"", 0},
      {"99999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // 7 ms is below the shortest accepted period of 50 ms, so it can only be the untouched start
    // value.
    std::uint32_t milliseconds = 7;
    std::string error;
    EXPECT_EQ(readEveryPeriod("--every", c.text, milliseconds, error), c.milliseconds != 0);
    EXPECT_EQ(milliseconds, c.milliseconds != 0 ? c.milliseconds : 7u);
    // Malformed text and numbers out of range share one message here, unlike in readValueText.
    if (c.milliseconds == 0) {
      EXPECT_EQ(error, std::string("--every: '") + c.text +
                           "' is not a number of seconds from 0.05 to 4294967 (at most three "
                           "decimals)");
    }
  }
}

}  // namespace
