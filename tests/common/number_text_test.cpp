// The one reader of port and seconds texts (32-bit strtoul rules, where its digits end) and
// the strict decimal reader of counts.
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One text with the base it is read in; every row is read twice, once without and once with the
// end pointer.
struct NumberRow {
  const char* text;
  int base;
  std::uint32_t value;
  std::size_t digitsEndAt;  // where reading stopped; 0 when no digit was read
};

// A value past 32 bits is held at 0xFFFFFFFF, and a minus sign negates within 32 bits, so "-2"
// gives 0xFFFFFFFE. "0x" with no hex digit behind it reads just the 0 and ends at 1.
TEST(NumberText, ReadsAsA32BitStrtoul) {
  const std::vector<NumberRow> rows = {
      {"", 16, 0, 0},
      {"zz", 16, 0, 0},
      {"   ", 16, 0, 0},
      {"-", 16, 0, 0},
      {"+x", 16, 0, 0},
      {"378", 16, 0x378, 3},
      {"  \t1f", 16, 0x1F, 5},
      {"+10", 16, 0x10, 3},
      {"0x1F", 16, 0x1F, 4},
      {"0X1f", 16, 0x1F, 4},
      {"0x", 16, 0, 1},
      {"0xg", 16, 0, 1},
      {"12zz", 16, 0x12, 2},
      {"FFFFFFFF", 16, 0xFFFFFFFF, 8},
      {"100000000", 16, 0xFFFFFFFF, 9},
      {"100000378", 16, 0xFFFFFFFF, 9},
      {"-1", 16, 0xFFFFFFFF, 2},
      {"-2", 16, 0xFFFFFFFE, 2},
      {"-100000000", 16, 0xFFFFFFFF, 10},
      {"00000000000000000003BC", 16, 0x3BC, 22},
      {"5", 10, 5, 1},
      {" 7s", 10, 7, 2},
      {"0x10", 10, 0, 1},
      {"4294967295", 10, 0xFFFFFFFF, 10},
      {"4294967296", 10, 0xFFFFFFFF, 10},
      {"abc", 10, 0, 0},
  };
  for (const NumberRow& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.text + "\" base " + std::to_string(row.base));
    EXPECT_EQ(readNumberText(row.text, row.base), row.value);
    const char* end = nullptr;
    EXPECT_EQ(readNumberText(row.text, row.base, &end), row.value);
    // The offset counts leading blanks, sign and prefix too: two spaces, a tab and "1f" end at 5.
    EXPECT_EQ(static_cast<std::size_t>(end - row.text), row.digitsEndAt);
  }
}

TEST(NumberText, StrictDecimalTakesDigitsOnlyWithin32Bits) {
  const struct {
    // A std::string rather than a char pointer, so that the last row keeps its NUL and its length
    // of 3.
    std::string text;
    bool accepted;
    std::uint32_t value;
  } rows[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"007", true, 7},
      {"4294967295", true, 0xFFFFFFFF},
      {"4294967296", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"5s", false, 0},
      {"0x10", false, 0},
      {std::string("1\0"
                   "2",
                   3),
       false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    // No accepted row expects 12345, so a refused text that still wrote its output would show.
    std::uint32_t value = 12345;
    EXPECT_EQ(readStrictDecimal(row.text, value), row.accepted);
    EXPECT_EQ(value, row.accepted ? row.value : 12345u) << "a refused text leaves the value";
  }
}

}  // namespace
