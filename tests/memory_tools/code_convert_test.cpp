// convert: which lines are rewritten, and that every other byte comes out as it went in.
#include "memory_tools/code_convert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds small texts to convertBlankSeparatedCodes and compares the resulting text and the count of
// rewritten lines. A line is rewritten when eight hex digits at its very start are followed by
// blanks or tabs and then by exactly four hex digits, so seven digits, five digits, a leading
// blank or a G must leave it untouched.
TEST(CodeConvert, RewritesBlankSeparatedCodesAndKeepsEveryOtherByte) {
  const struct {
    const char* what;
    // A std::string, because one case holds a zero byte. Its length is given as 19: 13 characters
    // of code and 6 bytes after them.
    std::string in;
    std::string out;
    std::size_t rewritten;
  } cases[] = {
      {"one blank, CR LF", "801F1234 1234 lives\r\n", "801F1234,1234 lives\r\n", 1},
      {"several blanks and a tab", "801F1234  \t 1234\r\n301F0000\t0001",
       "801F1234,1234\r\n301F0000,0001", 2},
      {"LF and lone CR breaks stay", "801F1234 1234\n301F0000 0001\r801F0000 0002",
       "801F1234,1234\n301F0000,0001\r801F0000,0002", 3},
      {"lower case digits", "e01f1234 00ab\r\n", "e01f1234,00ab\r\n", 1},
      {"a value followed by a comment without a blank", "801F1234 1234#x\r\n",
       "801F1234,1234#x\r\n", 1},
      {"codes, comments and near misses stay",
       "801F1234,1234\r\n#801F1234 1234\r\n801F123 1234\r\n801F1234 12345\r\n801F1234 123\r\n"
       " 801F1234 1234\r\n801F1234 12G4\r\n\r\n",
       "801F1234,1234\r\n#801F1234 1234\r\n801F123 1234\r\n801F1234 12345\r\n801F1234 123\r\n"
       " 801F1234 1234\r\n801F1234 12G4\r\n\r\n",
       0},
      {"bytes that are not text", std::string("801F1234 1234\x00\xFF\r\n\x81\x40", 19),
       std::string("801F1234,1234\x00\xFF\r\n\x81\x40", 19), 1},
      {"empty", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConvertedText converted = convertBlankSeparatedCodes(c.in);
    EXPECT_EQ(converted.text, c.out);
    EXPECT_EQ(converted.linesRewritten, c.rewritten);
  }
}

}  // namespace
