// Code text parser: the code window, field reading, the line-end search, repeaters, limits.
#include "code_list/code_text_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/app_state.h"
#include "tests/code_list/huge_repeater_chain.h"

bool operator==(const CodeRecord& a, const CodeRecord& b) {
  return a.type == b.type && a.address == b.address && a.value == b.value;
}

void PrintTo(const CodeRecord& r, std::ostream* os) {
  *os << std::hex << "(0x" << r.type << ", 0x" << r.address << ", 0x" << r.value << ")";
}

namespace {

using Records = std::vector<CodeRecord>;
using Blocks = std::set<std::size_t>;

// Puts text into the code-text buffer the way the code-set command does: copied with its
// terminator over whatever the buffer held before.
void putCodeText(const std::string& text) {
  ASSERT_LT(text.size(), kCodeTextSize);
  std::memcpy(appState.codeText, text.c_str(), text.size() + 1);
}

class CodeTextParser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(appState.codeText, 0, sizeof appState.codeText);
    std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
    std::memset(&appState.codeTable, 0xA5, sizeof appState.codeTable);
  }

  static Records table() {
    const CodeTable& t = appState.codeTable;
    return Records(t.records, t.records + t.count);
  }

  static Blocks dirtyBlocks() {
    Blocks blocks;
    for (std::size_t b = 0; b < kBlockCount; ++b) {
      if (appState.dirtyBlockMap[b] != 0) {
        blocks.insert(b);
      }
    }
    return blocks;
  }

  static Blocks blocksOf(const Records& records) {
    Blocks blocks;
    for (const CodeRecord& r : records) {
      blocks.insert(r.address >> 8);
    }
    return blocks;
  }
};

struct TextCase {
  const char* name;
  std::string text;
  Records records;
};

// The code format's own examples, plus the line-format cases that tell a faithful reader from a
// plausible one. Lines are CR LF separated unless the row says otherwise.
const std::vector<TextCase> kTextCases = {
    {"two codes",
     "801F1234,1234 test1\r\n301F1233,0012 test2",
     {{0x80, 0x1F1234, 0x1234}, {0x30, 0x1F1233, 0x0012}}},
    {"hash makes a comment line", "#801F1234,4321\r\n801F1234,1234", {{0x80, 0x1F1234, 0x1234}}},
    {"last line without a break", "801F1234,1234", {{0x80, 0x1F1234, 0x1234}}},
    {"either letter case", "e01f1234,00Ab", {{0xE0, 0x1F1234, 0xAB}}},
    {"address limit",
     "80200000,1234\r\n80FFFFFF,0001\r\n801FFFFF,0002",
     {{0x80, 0, 0x1234}, {0x80, 0, 0x0001}, {0x80, 0x1FFFFF, 0x0002}}},
    {"address ends at a space", "801F 123,0001", {{0x80, 0x1F, 0x0001}}},
    {"address with spaces around", "30 1234 ,0001", {{0x30, 0x1234, 0x0001}}},
    {"value ends at a space", "801F1234,12 x", {{0x80, 0x1F1234, 0x12}}},
    {"type ends at a space", "8 1F1234,1234", {{0x08, 0x1F1234, 0x1234}}},
    {"type never takes in the address", "FF1F1234,1234", {{0xFF, 0x1F1234, 0x1234}}},
    {"minus signs", "30-00001,-001", {{0x30, 0, 0xFFFFFFFF}}},
    {"0x prefixes", "0x1F0000,0x12", {{0x00, 0x1F0000, 0x12}}},
    {"plus sign and no digits", "+3+1F000,zzzz", {{0x03, 0x1F000, 0}}},
    {"empty line hides the next",
     "801F1234,1234\r\n\r\n301F0000,0001\r\n301F0002,0002",
     {{0x80, 0x1F1234, 0x1234}, {0x30, 0x1F0002, 0x0002}}},
    {"short line hides the next",
     "short\r\n801F1234,1234\r\n301F0000,0001",
     {{0x30, 0x1F0000, 0x0001}}},
    {"comment of 12 characters shifts the rest",
     "abcdefghijkl\r\n801F1234,1234\r\n301F0000,0001",
     {}},
    {"line break inside the value", "801F1234,\r\n301F0000,0002", {{0x80, 0x1F1234, 0x30}}},
    {"LF only skips the first character of each line",
     "801F1234,1234 first\n301F1233,0012 second\n301F1235,0013 third",
     {{0x80, 0x1F1234, 0x1234}}},
    {"LF only, leading hash passed over",
     "801F1234,1234 a\n#301F0000,0001",
     {{0x80, 0x1F1234, 0x1234}, {0x30, 0x1F0000, 0x0001}}},
    {"CR only skips the first character of each line",
     "801F1234,1234 first\r301F1233,0012 second\r301F1235,0013 third",
     {{0x80, 0x1F1234, 0x1234}}},
    {"CR only, leading hash passed over",
     "801F1234,1234 a\r#301F0000,0001",
     {{0x80, 0x1F1234, 0x1234}, {0x30, 0x1F0000, 0x0001}}},
    {"break found inside a long comment",
     "301F0000,0001 a long comment, with commas\r\n301F0001,0002",
     {{0x30, 0x1F0000, 0x1}, {0x30, 0x1F0001, 0x2}}},
    {"text ending in CR", "801F1234,1234\r", {{0x80, 0x1F1234, 0x1234}}},
    {"text ending in LF", "801F1234,1234\n", {{0x80, 0x1F1234, 0x1234}}},
    {"short last code line reads NUL past the end", "30123456,", {{0x30, 0x123456, 0}}},
    {"empty text", "", {}},
    {"repeater count 0", "50000002,0001\r\n801F0000,0010", {{0x80, 0x1F0000, 0x10}}},
    {"repeater count 1",
     "50000102,0001\r\n801F0000,0010",
     {{0x80, 0x1F0000, 0x10}, {0x80, 0x1F0000, 0x10}}},
    {"repeater on the last code line", "801F0000,0010\r\n50000302,0001", {{0x80, 0x1F0000, 0x10}}},
    {"repeater followed by comments only",
     "801F0000,0010\r\n50000302,0001\r\n# nothing to repeat",
     {{0x80, 0x1F0000, 0x10}}},
    {"repeater address clamped to 0", "50200002,0001\r\n801F0000,0010", {{0x80, 0x1F0000, 0x10}}},
    {"repeater at work",
     "50000302,0001\r\n801F0000,0010",
     {{0x80, 0x1F0000, 0x0010},
      {0x80, 0x1F0000, 0x0010},
      {0x80, 0x1F0002, 0x0011},
      {0x80, 0x1F0004, 0x0012}}},
    {"pending repeater waits across comment lines",
     "50000202,0001\r\n# comment line 13+\r\n301F0000,0005",
     {{0x30, 0x1F0000, 0x5}, {0x30, 0x1F0000, 0x5}, {0x30, 0x1F0002, 0x6}}},
    {"value step is not cut to 16 bits",
     "50000302,FFFF\r\n801F0000,0010",
     {{0x80, 0x1F0000, 0x10},
      {0x80, 0x1F0000, 0x10},
      {0x80, 0x1F0002, 0x1000F},
      {0x80, 0x1F0004, 0x2000E}}},
    {"repeater crosses a block",
     "50000410,0000\r\n301F00F0,0001",
     {{0x30, 0x1F00F0, 1},
      {0x30, 0x1F00F0, 1},
      {0x30, 0x1F0100, 1},
      {0x30, 0x1F0110, 1},
      {0x30, 0x1F0120, 1}}},
    {"chained repeaters",
     "50000302,0001\r\n50000204,0010\r\n801F0000,0100",
     {{0x50, 0x204, 0x10},
      {0x50, 0x204, 0x10},
      {0x50, 0x206, 0x11},
      {0x80, 0x1F0000, 0x100},
      {0x80, 0x1F0000, 0x100},
      {0x80, 0x1F000A, 0x112}}},
    {"repeater after a count-0 repeater becomes pending",
     "50000002,0001\r\n50000102,0003\r\n301F0000,0001",
     {{0x30, 0x1F0000, 1}, {0x30, 0x1F0000, 1}}},
    {"repeater line taken by itself as the pending one",
     "50000102,0001\r\n50000000,0007\r\n301F0000,0001",
     {{0x50, 0, 7}, {0x30, 0x1F0000, 1}}},
};

TEST_F(CodeTextParser, ReadsTextIntoRecordsAndMarksTheirBlocks) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    putCodeText(c.text);
    const ParseReport report = parseCodeText();
    EXPECT_EQ(table(), c.records);
    EXPECT_EQ(dirtyBlocks(), blocksOf(c.records));
    EXPECT_EQ(report.droppedOverTableLimit, 0u);
    EXPECT_EQ(report.droppedOverAddressLimit, 0u);
  }
}

TEST_F(CodeTextParser, MarksTheBlocksOfTheExampleTexts) {
  struct Row {
    const char* text;
    Blocks blocks;
  };
  const Row rows[] = {
      {"801F1234,1234 test1\r\n301F1233,0012 test2", {0x1F12}},
      {"50000410,0000\r\n301F00F0,0001", {0x1F00, 0x1F01}},
      {"50000302,0001\r\n50000204,0010\r\n801F0000,0100", {0x002, 0x1F00}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SetUp();
    putCodeText(row.text);
    parseCodeText();
    EXPECT_EQ(dirtyBlocks(), row.blocks);
  }
}

TEST_F(CodeTextParser, LeavesTextAndEarlierFlagsAlone) {
  const std::string text = "801F1234,1234\r\n";
  putCodeText(text);
  appState.dirtyBlockMap[5] = 1;
  parseCodeText();
  EXPECT_EQ(dirtyBlocks(), (Blocks{5, 0x1F12}));
  EXPECT_EQ(std::string(appState.codeText), text);
}

TEST_F(CodeTextParser, EveryCallStartsAfresh) {
  putCodeText("801F0000,0001\r\n801F0002,0002\r\n50000302,0001");
  parseCodeText();
  ASSERT_EQ(appState.codeTable.count, 2u);
  // The repeater left pending by the first text must not reach the second.
  putCodeText("301F0000,0005");
  parseCodeText();
  EXPECT_EQ(table(), (Records{{0x30, 0x1F0000, 0x5}}));
}

// The caller copies the field over the buffer without clearing it. Each row leaves the
// parser a reason to look past the new terminator; the old codes there must stay unseen.
TEST_F(CodeTextParser, NeverParsesStaleTextPastTheTerminator) {
  struct Row {
    const char* name;
    std::string text;
    Records records;
  };
  const Row rows[] = {
      {"empty text", "", {}},
      {"short last line", "3000", {}},
      {"short last code line", "30000000,", {{0x30, 0, 0}}},
      {"ends in a single LF", "301F0000,0001\n", {{0x30, 0x1F0000, 1}}},
      {"ends in a single CR", "301F0000,0001\r", {{0x30, 0x1F0000, 1}}},
      {"pending repeater at the end", "50000302,0001\r\n", {}},
  };
  std::string stale;
  while (stale.size() + 15 < kCodeTextSize) {
    stale += "801F1234,1234\r\n";
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    putCodeText(stale);
    putCodeText(row.text);
    parseCodeText();
    EXPECT_EQ(table(), row.records);
    EXPECT_EQ(appState.dirtyBlockMap[0x1F12], 0);
  }
}

TEST_F(CodeTextParser, ReadsAMaximalTextToItsLastCharacter) {
  std::string text;
  while (text.size() + 15 <= kCodeTextSize - 1) {
    text += "301F0000,0001\r\n";
  }
  const std::size_t fullLines = text.size() / 15;
  text += std::string("801F1234,1234\r\n").substr(0, kCodeTextSize - 1 - text.size());
  ASSERT_EQ(text.size(), kCodeTextSize - 1);
  putCodeText(text);
  parseCodeText();
  ASSERT_EQ(appState.codeTable.count, fullLines + 1);
  // The cut last line "801F1234," has its value read from past the terminator: no digits.
  EXPECT_EQ(appState.codeTable.records[fullLines], (CodeRecord{0x80, 0x1F1234, 0}));
}

TEST_F(CodeTextParser, StopsAtTheBufferEndWithoutATerminator) {
  std::memset(appState.codeText, '0', kCodeTextSize);
  std::memcpy(appState.codeText + kCodeTextSize - 15, "\r\n301F0000,0001", 15);
  parseCodeText();
  EXPECT_EQ(table(), (Records{{0x30, 0x1F0000, 1}}));
}

struct LimitCase {
  const char* name;
  std::string text;
  std::uint32_t count;
  CodeRecord last;
  std::uint32_t droppedOverTableLimit;
  std::uint32_t droppedOverAddressLimit;
  Blocks blocks;
};

Blocks blockRange(std::size_t first, std::size_t last) {
  Blocks blocks;
  for (std::size_t b = first; b <= last; ++b) {
    blocks.insert(b);
  }
  return blocks;
}

std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += line;
  }
  return text;
}

// Records past the image are not stored, never wrapped, never clamped, and mark nothing;
// past 8000 the rest is counted and the text is still read to its end.
const std::vector<LimitCase> kLimitCases = {
    {"generated addresses past the image",
     "50000410,0000\r\n301FFFE0,0001",
     3,
     {0x30, 0x1FFFF0, 1},
     0,
     2,
     {0x1FFF}},
    {"a dropped last copy still becomes the pending repeater",
     // The second line's last copy lies at 0x20000F; as the pending repeater it asks for
     // 0x2001 copies at step 0x0E from 0x20010E: 4682 of them lie inside the image.
     "500002FF,0000\r\n501FFF10,0001\r\n301F0000,0005",
     2 + 1 + 4682,
     {0x30, 0x1FFFFE, 5 + 4681},
     0,
     0x2001 - 4682,
     blockRange(0x1F00, 0x1FFF)},
    {"one repeater past the table",
     "501FFF00,0000\r\n30000000,0001",
     8000,
     {0x30, 0, 1},
     8192 - 8000,
     0,
     {0}},
    {"lines past a full table are still read",
     // The repeater line past the table is held back as the pending repeater, not counted,
     // and its count doubles the last line.
     "501FFF00,0000\r\n30000000,0001\r\n50000100,0000\r\n30000010,0001",
     8000,
     {0x30, 0, 1},
     8192 - 8000 + 2,
     0,
     {0}},
    {"a repeater line's last copy is held back before the table limit",
     // 7999 records, then a repeater line of three: its last copy becomes the pending repeater,
     // so one copy fills the table, one is dropped, and the last line's four are dropped.
     "501F3E00,0000\r\n30000000,0001\r\n50000200,0000\r\n50000300,0007\r\n80001000,1234",
     8000,
     {0x50, 0x300, 7},
     1 + 4,
     0,
     {0, 3}},
    {"many code lines past the table",
     repeated("301F0000,0001\r\n", 6000) + "5007D000,0000\r\n" + repeated("30000100,0002\r\n", 300),
     8000,
     {0x30, 0x100, 2},
     6000 + 2001 + 299 - 8000,
     0,
     {0x1F00, 0x1}},
};

TEST_F(CodeTextParser, KeepsRecordsInsideTheImageAndTheTable) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    putCodeText(c.text);
    const ParseReport report = parseCodeText();
    ASSERT_EQ(appState.codeTable.count, c.count);
    EXPECT_EQ(appState.codeTable.records[c.count - 1], c.last);
    EXPECT_EQ(report.droppedOverTableLimit, c.droppedOverTableLimit);
    EXPECT_EQ(report.droppedOverAddressLimit, c.droppedOverAddressLimit);
    EXPECT_EQ(dirtyBlocks(), c.blocks);
    for (const CodeRecord& r : table()) {
      ASSERT_LT(r.address, kMemoryImageSize);
    }
  }
}

// A chain of repeaters whose line addresses keep the address step at 0xFF grows towards two
// million copies per line. The parse must count them rather than walk them, and the report
// saturates instead of wrapping.
TEST_F(CodeTextParser, CountsHugeChainsWithoutWalkingThem) {
  const RepeaterChain chain = hugeRepeaterChain();
  ASSERT_GT(chain.lastCount, 0x100000u);
  putCodeText(chain.text + "30000000,0001");
  const ParseReport report = parseCodeText();
  EXPECT_EQ(appState.codeTable.count, 8000u);
  EXPECT_EQ(report.droppedOverAddressLimit, 0xFFFFFFFFu);
}

}  // namespace
