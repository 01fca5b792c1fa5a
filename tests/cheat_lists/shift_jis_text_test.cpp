// Shift-JIS <-> UTF-8 for names, and the UTF-8 check that tells a list's encoding.
#include "cheat_lists/shift_jis_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShiftJisText, ConvertsBothWaysAndMarksWhatCannotBeWritten) {
  const struct {
    const char* utf8;
    const char* shiftJis;
  } kCases[] = {
      {"plain ASCII ;,#", "plain ASCII ;,#"},
      {"\xE4\xBD\x93\xE5\x8A\x9B", "\x91\xCC\x97\xCD"},  // two kanji
      {"\xEF\xBD\xB1", "\xB1"},                          // a half-width katakana, one byte
      {"\xE2\x80\x95", "\x81\x5C"},                      // a dash whose trail byte is '\'
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(utf8ToShiftJis(row.utf8), row.shiftJis) << row.utf8;
    EXPECT_EQ(shiftJisToUtf8(row.shiftJis), row.utf8) << row.utf8;
  }
  EXPECT_EQ(utf8ToShiftJis("a\xF0\x9F\x98\x80z"), "a?z");  // no such character
  EXPECT_EQ(utf8ToShiftJis("a\xFFz\xC3"), "a?z?");         // not UTF-8 at all
  EXPECT_EQ(shiftJisToUtf8("a\x80z"), "a?z");              // no such byte in Shift-JIS
}

TEST(ShiftJisText, TellsWellFormedUtf8) {
  EXPECT_TRUE(isWellFormedUtf8("ASCII"));
  EXPECT_TRUE(isWellFormedUtf8("\xEF\xBB\xBF\xE4\xBD\x93"));
  EXPECT_FALSE(isWellFormedUtf8("\x91\xCC\x97\xCD"));  // Shift-JIS kanji
  EXPECT_FALSE(isWellFormedUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isWellFormedUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(isWellFormedUtf8("\xE4\xBD"));          // cut off
}

}  // namespace
