// Code interpreter: every code type, widths and odd addresses, the comparisons and the skip.
#include "code_list/code_interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "code_list/code_text_parser.h"
#include "common/app_state.h"

namespace {

using Bytes = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
using Records = std::vector<CodeRecord>;

class CodeInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(appState.memoryImage, 0, sizeof appState.memoryImage);
    std::memset(&appState.codeTable, 0, sizeof appState.codeTable);
    expected_.assign(appState.memoryImage, appState.memoryImage + kMemoryImageSize);
  }

  void poke(const Bytes& bytes) {
    for (const auto& [address, byte] : bytes) {
      appState.memoryImage[address] = byte;
      expected_[address] = byte;
    }
  }

  static void load(const Records& records) {
    std::copy(records.begin(), records.end(), appState.codeTable.records);
    appState.codeTable.count = static_cast<std::uint32_t>(records.size());
  }

  // The whole image must equal what it held before with exactly `changes` applied.
  void expectImage(const Bytes& changes) {
    for (const auto& [address, byte] : changes) {
      expected_[address] = byte;
    }
    for (std::size_t i = 0; i < kMemoryImageSize; ++i) {
      if (appState.memoryImage[i] != expected_[i]) {
        ADD_FAILURE() << std::hex << "byte at 0x" << i << " is 0x" << +appState.memoryImage[i]
                      << ", expected 0x" << +expected_[i];
        return;
      }
    }
  }

  std::vector<std::uint8_t> expected_;
};

struct ChangeCase {
  const char* name;
  Bytes before;
  Records records;
  Bytes after;
};

const std::vector<ChangeCase> kChangeCases = {
    {"byte write", {}, {{0x30, 0x1003, 0x1234}}, {{0x1003, 0x34}}},
    {"byte AND at an odd address",
     {{0x1000, 0xFF}, {0x1001, 0xFF}},
     {{0x31, 0x1001, 0x0F}},
     {{0x1001, 0x0F}}},
    {"byte OR at an odd address",
     {{0x1000, 0x01}, {0x1001, 0x02}},
     {{0x32, 0x1001, 0xF0}},
     {{0x1001, 0xF2}}},
    {"byte AND ignores the high bits", {{0x1000, 0xFF}}, {{0x31, 0x1000, 0x1F0}}, {{0x1000, 0xF0}}},
    {"word write at an odd address",
     {},
     {{0x80, 0x1003, 0xABCD}},
     {{0x1002, 0xCD}, {0x1003, 0xAB}}},
    {"word write uses the low 16 bits",
     {},
     {{0x80, 0x1004, 0x12345678}},
     {{0x1004, 0x78}, {0x1005, 0x56}}},
    {"word AND at an odd address",
     {{0x1000, 0xFF}, {0x1001, 0xFF}},
     {{0x81, 0x1001, 0x0FF0}},
     {{0x1000, 0xF0}, {0x1001, 0x0F}}},
    {"word OR",
     {{0x1000, 0x01}, {0x1001, 0x80}},
     {{0x82, 0x1000, 0x0FF0}},
     {{0x1000, 0xF1}, {0x1001, 0x8F}}},
    {"word write at the last byte of the image",
     {},
     {{0x80, 0x1FFFFF, 0xABCD}},
     {{0x1FFFFE, 0xCD}, {0x1FFFFF, 0xAB}}},
    {"byte write at the first and last byte",
     {},
     {{0x30, 0, 0x11}, {0x30, 0x1FFFFF, 0x22}},
     {{0, 0x11}, {0x1FFFFF, 0x22}}},
    {"records run in order",
     {},
     {{0x80, 0x1000, 0x1111}, {0x30, 0x1001, 0x22}},
     {{0x1000, 0x11}, {0x1001, 0x22}}},
    {"a comparison sees earlier writes",
     {},
     {{0x80, 0x2000, 0x1111}, {0xD0, 0x2000, 0x1111}, {0x30, 0x3000, 0x77}},
     {{0x2000, 0x11}, {0x2001, 0x11}, {0x3000, 0x77}}},
    {"records past the count do not run", {}, {}, {}},
    {"record outside the image is passed over",
     {},
     {{0x30, 0x200000, 0x11}, {0x80, 0xFFFFFFFF, 0x2222}, {0x30, 0x10, 0x33}},
     {{0x10, 0x33}}},
};

TEST_F(CodeInterpreter, ChangesExactlyTheAddressedBytes) {
  for (const ChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    poke(c.before);
    load(c.records);
    // A record left behind the count must not run.
    appState.codeTable.records[c.records.size()] = {0x30, 0x4000, 0x99};
    applyCodes();
    expectImage(c.after);
  }
}

TEST_F(CodeInterpreter, OtherTypesDoNothingAndSkipNothing) {
  const std::uint32_t types[] = {0x00, 0x2F,  0x33,  0x50,  0x83,  0xD4,      0xE4,
                                 0xFF, 0x130, 0x1D0, 0x1E0, 0x180, 0xFFFFFFFF};
  for (const std::uint32_t type : types) {
    SCOPED_TRACE(type);
    SetUp();
    poke({{0x1000, 0xAA}, {0x1001, 0xBB}});
    // If such a type were read as a failing comparison, the write after it would be skipped.
    load({{type, 0x1000, 0x1155}, {0x30, 0x3000, 0x77}});
    applyCodes();
    expectImage({{0x3000, 0x77}});
  }
}

// codeTypeActs is what lint tells the user; it must agree with what a record of the type does
// when it runs. Each value below makes every changing type change the byte 0F 0F at 0x1000, or
// makes every comparison fail so that the write after it is skipped.
TEST_F(CodeInterpreter, CodeTypeActsExactlyForTheTypesThatChangeOrSkip) {
  const std::uint32_t values[] = {0x0000, 0x000F, 0x0F0F, 0xFFFF};
  std::vector<std::uint32_t> types;
  for (std::uint32_t type = 0; type <= 0x1FF; ++type) types.push_back(type);
  types.push_back(0xFFFFFFFF);
  for (const std::uint32_t type : types) {
    SCOPED_TRACE(type);
    bool actedOnce = false;
    for (const std::uint32_t value : values) {
      SetUp();
      poke({{0x1000, 0x0F}, {0x1001, 0x0F}});
      load({{type, 0x1000, value}, {0x30, 0x3000, 0x77}});
      applyCodes();
      const bool untouched = appState.memoryImage[0x1000] == 0x0F &&
                             appState.memoryImage[0x1001] == 0x0F &&
                             appState.memoryImage[0x3000] == 0x77;
      actedOnce = actedOnce || !untouched;
    }
    EXPECT_EQ(codeTypeActs(type), actedOnce);
  }
}

struct ComparisonCase {
  CodeRecord comparison;
  bool holds;
};

// Bytes 34 12 at 0x2000: the word 0x1234.
const std::vector<ComparisonCase> kComparisonCases = {
    {{0xD0, 0x2001, 0x1234}, true},      {{0xD0, 0x2000, 0x1234}, true},
    {{0xD0, 0x2001, 0x1235}, false},     {{0xD0, 0x2001, 0x11234}, false},
    {{0xD1, 0x2001, 0x1234}, false},     {{0xD1, 0x2001, 0x1235}, true},
    {{0xD1, 0x2001, 0x11234}, true},     {{0xD2, 0x2001, 0x1235}, true},
    {{0xD2, 0x2001, 0x1234}, false},     {{0xD2, 0x2001, 0x1233}, false},
    {{0xD2, 0x2001, 0x10000}, true},     {{0xD3, 0x2001, 0x1233}, true},
    {{0xD3, 0x2001, 0x1234}, false},     {{0xD3, 0x2001, 0x1235}, false},
    {{0xD3, 0x2001, 0xFFFFFFFF}, false}, {{0xE0, 0x2001, 0x12}, true},
    {{0xE0, 0x2001, 0x34}, false},       {{0xE0, 0x2001, 0x112}, false},
    {{0xE0, 0x2000, 0x34}, true},        {{0xE1, 0x2001, 0x12}, false},
    {{0xE1, 0x2001, 0x112}, true},       {{0xE2, 0x2001, 0x13}, true},
    {{0xE2, 0x2001, 0x12}, false},       {{0xE2, 0x2001, 0x100}, true},
    {{0xE3, 0x2001, 0x11}, true},        {{0xE3, 0x2001, 0x12}, false},
    {{0xE3, 0x2001, 0x112}, false},
};

TEST_F(CodeInterpreter, ComparisonsDecideWhetherTheNextRecordRuns) {
  for (const ComparisonCase& c : kComparisonCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "type 0x" << c.comparison.type << " address 0x"
                                      << c.comparison.address << " value 0x" << c.comparison.value);
    SetUp();
    poke({{0x2000, 0x34}, {0x2001, 0x12}});
    load({c.comparison, {0x30, 0x3000, 0x77}, {0x30, 0x3001, 0x88}});
    applyCodes();
    Bytes changes = {{0x3001, 0x88}};
    if (c.holds) {
      changes.push_back({0x3000, 0x77});
    }
    expectImage(changes);
  }
}

// Rows are written with H (a comparison that holds), F (one that fails) and digits, each a
// byte write to 0x3000 + digit; `ran` lists the digits whose write must happen.
struct SkipCase {
  std::string records;
  std::string ran;
};

const std::vector<SkipCase> kSkipCases = {
    {"F01", "1"},       // the next record is skipped, the one after runs
    {"H01", "01"},      // a comparison that holds has no other effect
    {"HF01", "1"},      // comparisons in a row act as AND
    {"FH01", "1"},      // a skipped comparison carries the skip, whatever it would give
    {"FHH01", "1"},     //
    {"FHHH01", "1"},    // four skipped records: three comparisons and the write
    {"FHHHH01", "01"},  // the fourth skipped record is a comparison: the skip ends
    {"FHHHF01", "01"},  // a failing comparison as the fourth skipped record changes nothing
    {"FHHHHF01", "1"},  // a fifth comparison runs again and can skip on its own
    {"FP01", "01"},     // P: a repeater record left in the table does not carry the skip
    {"F", ""},          // a failing comparison at the end of the table
    {"F0", ""},         // and the last but one
    {"FH", ""},         // a skip that reaches the end of the table ends the run
    {"0F1H2", "02"},    //
};

CodeRecord skipRecord(char c) {
  switch (c) {
    case 'H':
      return {0xE0, 0x2000, 0x34};
    case 'F':
      return {0xE0, 0x2000, 0x35};
    case 'P':
      return {0x50, 0x3100, 0x66};
    default:
      return {0x30, static_cast<std::uint32_t>(0x3000 + (c - '0')),
              static_cast<std::uint32_t>(0x70 + (c - '0'))};
  }
}

TEST_F(CodeInterpreter, FailedComparisonSkipsThroughComparisonsUpToFourRecords) {
  for (const SkipCase& c : kSkipCases) {
    SCOPED_TRACE(c.records);
    SetUp();
    poke({{0x2000, 0x34}});
    Records records;
    for (const char ch : c.records) {
      records.push_back(skipRecord(ch));
    }
    load(records);
    applyCodes();
    Bytes changes;
    for (const char ch : c.ran) {
      const CodeRecord r = skipRecord(ch);
      changes.push_back({r.address, static_cast<std::uint8_t>(r.value)});
    }
    expectImage(changes);
  }
}

// The comparison example of the help text, from code text to image.
TEST_F(CodeInterpreter, HelpTextComparisonExampleFromCodeText) {
  struct Row {
    std::uint8_t low, high;
    Bytes changes;
  };
  const Row rows[] = {
      {0x34, 0x12, {{0x1F1238, 0x21}, {0x1F1239, 0x43}}},
      {0x35, 0x12, {}},
  };
  for (const Row& row : rows) {
    SetUp();
    poke({{0x1F1234, row.low}, {0x1F1235, row.high}});
    const char text[] = "D01F1234,1234 comment\r\n801F1238,4321 comment";
    std::memcpy(appState.codeText, text, sizeof text);
    parseCodeText();
    applyCodes();
    expectImage(row.changes);
  }
}

}  // namespace
