// lint: for each small code text, exactly the findings it must give, by line.
#include "memory_tools/code_lint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/app_state.h"

namespace {

// Copies each small code text into appState.codeText, runs lintCodeText over it and requires the
// findings to agree with the expected list in number, order and line. Of a finding's text only a
// fragment has to match, so the wording around it may change. The cases form a table that gtest
// turns into one test each, named after the case's description.
struct Expected {
  std::uint32_t line;
  const char* part;  // a piece of the finding's text
};

struct LintCase {
  const char* what;
  // Line ends are spelled out because they are part of the input under test: after a lone LF or CR
  // the next line is read from its second character on.
  std::string text;
  // The complete list, in the order reported; when it is empty, any finding at all fails the case.
  std::vector<Expected> findings;
};

// Lines count from 1. In the case of copies past the end, 50000480 asks for 4 records 0x80 apart
// starting at 1FFF00: 1FFF00 and 1FFF80 fit, while 200000 and 200080 do not, hence "2 records left
// out".
const std::vector<LintCase> kCases = {
    {"codes that act, a comment, a repeater with its code",
     "801F1234,1234 lives\r\n#801F1234,4321 off\r\n50000302,0001\r\n301F0000,0010\r\n"
     "D01F1234,1234\r\nE31F0000,00FF\r\n",
     {}},
    {"a blank instead of the comma",
     "801F1234 1234 lives\r\n301F0000,0001\r\n",
     {{1, "a blank stands where the comma belongs"}}},
    {"a tab instead of the comma",
     "301F0000,0001\r\n801F1234\t1234\r\n",
     {{2, "a blank stands where the comma belongs"}}},
    {"a comma after seven digits", "801F123,1234 lives\r\n", {{1, "its comma is at column 8"}}},
    {"a value of two digits",
     "801F1234,12 x comment\r\n",
     {{1, "the value '12 x' is not 4 hex digits; it reads as 0012"}}},
    {"a value of five digits", "801F1234,12345\r\n", {{1, "the value has more than four digits"}}},
    {"an address with a blank",
     "801F 123,0001 comment\r\n",
     {{1, "the address '1F 123' is not 6 hex digits; it reads as 00001F"}}},
    {"an address past the end of memory",
     "80200000,1234\r\n",
     {{1, "address 200000 lies past the end of memory"}}},
    {"a type that does nothing", "401F1234,1234\r\n", {{1, "code type 40 does nothing"}}},
    {"a repeater with no code after it",
     "301F0000,0001\r\n50000302,0001\r\n# end\r\n",
     {{2, "a repeater with no code after it"}}},
    {"a repeater repeated by the one before it",
     "50000302,0001\r\n50000204,0010\r\n801F0000,0100\r\n",
     {{2, "3 records of type 50 stay in the table"}}},
    {"copies past the end of memory",
     "50000480,0000\r\n301FFF00,0001\r\n",
     {{2, "2 records left out: past the end of memory"}}},
    {"records past the table limit",
     "501FFF00,0000\r\n301F0000,0001\r\n",
     {{2, "192 records left out: the code table holds 8000 records"}}},
    {"a short line hides the code after it",
     "short\r\n801F1234,1234\r\n301F0000,0001\r\n",
     {{2, "is not read: line 1 is shorter than 13 characters"}}},
    {"an empty line hides the code after it",
     "801F1234,1234\r\n\r\n301F0000,0001\r\n301F0002,0002\r\n",
     {{3, "is not read: line 2 is shorter than 13 characters"}}},
    {"a line of twelve characters makes the next one start late",
     "twelve chars\r\n801F1234,1234\r\n",
     {{2,
       "read as a comment from column 2 on: line 1 has 12 characters from where it is "
       "read, so its code window takes in its CR, and the LF then passes over this line's "
       "first character"}}},
    {"LF alone: the first character of each next line is passed over",
     "801F1234,1234 first\n301F1233,0012 second\n",
     {{2, "read as a comment from column 2 on: line 1 ends in a lone LF"}}},
    {"a lone CR does the same",
     "801F1234,1234 first\r301F1233,0012 second\r",
     {{2, "line 1 ends in a lone CR"}}},
    {"a line read late can hide the next one",
     "801F1234,1234 a\n301F0000,0001\n801F0000,0002\r\n",
     {{2, "line 1 ends in a lone LF"},
      {3, "is not read: line 2 from column 2 on is shorter than 13 characters"}}},
    {"LF alone can turn a comment into a code",
     "801F1234,1234 a\n#301F0000,0001\n",
     {{2, "read from column 2 on, as the code 301F0000,0001"}}},
    {"a short last line reads past the text",
     "801F1234,12",
     {{1, "the value '12\\0\\0' is not 4 hex digits; it reads as 0012"}}},
};

class CodeLint : public ::testing::TestWithParam<LintCase> {};

TEST_P(CodeLint, ReportsExactlyTheExpectedFindings) {
  const LintCase& c = GetParam();
  // Clears the text of the case before, which may have been longer. The zeros also stand behind
  // the new text: the last case has only "12" after its comma and must be reported as '12\0\0'.
  std::memset(&appState, 0, sizeof appState);
  // Strictly less, so that at least one zero byte follows the text.
  ASSERT_LT(c.text.size(), kCodeTextSize);
  std::memcpy(appState.codeText, c.text.data(), c.text.size());
  const std::vector<LintFinding> findings = lintCodeText();
  // Every finding goes into the failure message, so a wrong count shows what was found.
  std::string all;
  for (const LintFinding& f : findings) all += std::to_string(f.line) + ": " + f.text + "\n";
  // Has to stop the test on a mismatch, as the loop below indexes both lists with the same i.
  ASSERT_EQ(findings.size(), c.findings.size()) << all;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    EXPECT_EQ(findings[i].line, c.findings[i].line) << all;
    EXPECT_NE(findings[i].text.find(c.findings[i].part), std::string::npos) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, CodeLint, ::testing::ValuesIn(kCases), [](const auto& testCase) {
  // gtest accepts only letters, digits and underscores here, and names must be unique. "LF alone:
  // the" becomes "LF_alone__the", so two descriptions that differ only in punctuation would clash.
  std::string name = testCase.param.what;
  for (char& ch : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
