// Name lines: read back as the label, never read as a code, never hiding the code after them.
#include "cheat_lists/cheat_name_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/app_state.h"
#include "memory_tools/code_lint.h"

namespace {

// Writes each label as a name line, reads it back, then parses a code placed between two copies of
// that line. The label may change on the way: outer blanks go, each control character becomes a
// blank, and a character Shift-JIS lacks becomes '?'.
struct NameCase {
  const char* label;
  const char* labelReadBack;
};

const NameCase kNames[] = {
    {"", ""},
    {"HP", "HP"},
    {"1234567,9 commas,,,", "1234567,9 commas,,,"},  // a comma where a code has its comma
    {"Battle / Infinite HP", "Battle / Infinite HP"},
    {"  blanks around  ", "blanks around"},
    {"line\r\nbreak\ttab", "line  break tab"},
    {"\xE4\xBD\x93\xE5\x8A\x9B\xE7\x84\xA1\xE9\x99\x90",
     "\xE4\xBD\x93\xE5\x8A\x9B\xE7\x84\xA1\xE9\x99\x90"},
    {"smile \xF0\x9F\x98\x80", "smile ?"},  // no such character in Shift-JIS
};

TEST(CheatNameLine, IsACommentThatKeepsTheCodeAfterItAndGivesBackItsLabel) {
  for (const NameCase& name : kNames) {
    SCOPED_TRACE(name.label);
    const std::string line = cheatNameLine(name.label);
    // The prefix with its closing blank is 13 characters, so even an empty label keeps that blank;
    // without it the line is no name line.
    EXPECT_GE(line.size(), 13u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(cheatLabelOfLine(line), std::optional<std::string>(name.labelReadBack));

    const std::string text = line + "\r\n801F1234,1234\r\n" + line + "\r\n";
    std::memset(appState.codeText, 0, sizeof appState.codeText);
    std::memcpy(appState.codeText, text.data(), text.size());
    EXPECT_TRUE(lintCodeText().empty());
    // lintCodeText also fills the code table, so it must run first. One record means neither name
    // line was read as a code.
    ASSERT_EQ(appState.codeTable.count, 1u);
    EXPECT_EQ(appState.codeTable.records[0].type, 0x80u);
    EXPECT_EQ(appState.codeTable.records[0].address, 0x1F1234u);
  }
}

TEST(CheatNameLine, OtherCommentsAreNoNameLines) {
  for (const char* line : {"; another comment", "#801F1234,1234", "; --- cheat:", ""}) {
    EXPECT_FALSE(cheatLabelOfLine(line).has_value()) << line;
  }
}

}  // namespace
