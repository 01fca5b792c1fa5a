// zekucode-cli parse: the records a code file yields, on stdout only, and what was left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/code_list/huge_repeater_chain.h"

namespace {

// The slash is joined to ZEKUCODE_EXAMPLES_DIR as adjacent string literals, so the build must
// define that macro as a quoted literal.
std::string examplePath(const char* name) {
  return std::string(ZEKUCODE_EXAMPLES_DIR "/") + name;
}

struct ParseCase {
  const char* name;
  std::string text;
  std::string records;  // expected stdout
};

// The repeater cases show the digits after 50 as a four-digit count and a two-digit address step,
// with the value step after the comma. 50000302,0001 over 801F0000,0010 gives the code's own
// record, then three copies at 1F0000, 1F0002 and 1F0004 with values 0010, 0011 and 0012. With a
// step of FFFF the third copy holds 0010 + 2 * FFFF = 2000E, so values are not cut to 16 bits.
TEST(CliParse, PrintsEachStoredRecordInTableOrderAndNothingElse) {
  const std::vector<ParseCase> cases = {
      {"a '#' turns a code into a comment line",
       "#801F1234,4321 switched off\r\n801F1234,1234 lives\r\n", "80 1F1234 1234\n"},
      {"a last line without a line break counts", "801F1234,1234", "80 1F1234 1234\n"},
      {"the repeater's own copy comes first", "50000302,0001\r\n801F0000,0010\r\n",
       "80 1F0000 0010\n80 1F0000 0010\n80 1F0002 0011\n80 1F0004 0012\n"},
      {"a repeater waits across comment lines",
       "50000202,0001\r\n# a comment line\r\n301F0000,0005\r\n",
       "30 1F0000 0005\n30 1F0000 0005\n30 1F0002 0006\n"},
      {"values past 16 bits are printed whole", "50000302,FFFF\r\n801F0000,0010\r\n",
       "80 1F0000 0010\n80 1F0000 0010\n80 1F0002 1000F\n80 1F0004 2000E\n"},
      {"signs read as strtoul reads them", "30-00001,-001\r\n", "30 000000 FFFFFFFF\n"},
      {"an empty file yields nothing", "", ""},
  };
  TempDir dir;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file; writeFile truncates it, so no text from a longer earlier
    // case is left behind.
    writeFile(dir.file("codes.cod"), c.text);
    const CliRun run = runCli({"parse", dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, c.records);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CliParse, ExampleFilesYieldTheirRecordsAndBlockCounts) {
  std::string repeated;
  repeated += "80 1F2000 0001\n";
  // The loop runs up to address 1F201E with value 0010. With the repeated code's own record before
  // each loop, the total is 1 + 16 + 1 + 8 = 26, the count expected below.
  for (unsigned k = 0; k < 16; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "80 %06X %04X\n", 0x1F2000 + 2 * k, 1 + k);
    repeated += line;
  }
  repeated += "80 1F20C0 03E7\n";
  // Here only the address moves: the last copy is at 1F20C0 + 7 * 20 = 1F21A0 (hex) and the value
  // stays 03E7.
  for (unsigned k = 0; k < 8; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "80 %06X 03E7\n", 0x1F20C0 + 0x20 * k);
    repeated += line;
  }
  const struct {
    const char* file;
    std::string records;
    const char* counts;
  } cases[] = {
      {"basic.cod", "80 1F1234 0063\n30 1F1236 0009\n32 1F1240 0080\n31 1F1240 00F0\n",
       "parse: 4 records, 1 dirty block\n"},
      {"repeat.cod", repeated, "parse: 26 records, 2 dirty blocks\n"},
      {"conditional.cod", "E2 1F1300 0010\n30 1F1300 003C\nD0 1F0010 0003\n80 1F0020 270F\n",
       "parse: 4 records, 2 dirty blocks\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const CliRun run = runCli({"-v", "parse", examplePath(c.file)});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, c.records);
    // The comparison is exact, so -v may add this one summary line to stderr and nothing more.
    EXPECT_EQ(run.err, std::string("zekucode-cli: ") + c.counts);
  }
}

// The chain, then a code for the copies to apply to.
std::string hugeRepeaterChainText() {
  return hugeRepeaterChain().text + "30000000,0001\r\n";
}

// In the first case the count 1FFF is 8191 copies plus the code's own record, 8192 in all, which
// is 192 more than the table holds. In the second, the own record and the copies at 1FFFA0 to
// 1FFFF0 in steps of 10 (hex) make 7 records, and the other 10 of the 16 copies fall past the end.
TEST(CliParse, RecordsLeftOutAreReportedEvenWithoutVerbose) {
  const struct {
    const char* name;
    std::string text;
    std::size_t records;
    const char* leftOut;
  } cases[] = {
      {"8192 copies for a table of 8000", "501FFF01,0000\r\n30000000,0001\r\n", 8000,
       "records left out: 192 past the table limit of 8000, 0 past the end of memory"},
      {"copies stepping past 801FFFFF", "50001010,0000\r\n301FFFA0,0001\r\n", 7,
       "records left out: 0 past the table limit of 8000, 10 past the end of memory"},
      {"a count too large for 32 bits is a floor", hugeRepeaterChainText(), 8000,
       "past the table limit of 8000, 4294967295 or more past the end of memory"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("codes.cod"), c.text);
    const CliRun run = runCli({"parse", dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, 0);
    // Each record is one line on stdout, so counting line breaks counts records.
    EXPECT_EQ(countOf(run.out, "\n"), c.records);
    EXPECT_NE(run.err.find(c.leftOut), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("parse: " + std::to_string(c.records) + " records, "), std::string::npos)
        << run.err;
  }
}

// Comment lines of 15 bytes, one longer line to reach the length, then the code line.
std::string textEndingInCodeLineAt(std::size_t end, const std::string& codeLine) {
  // The first comment line takes up the remainder, so the rest divides into whole 15-byte lines.
  // For end 102399 and a 13-character code line, prefix is 102386, the remainder is 11, the first
  // line is 26 bytes and 6824 lines follow. The prefix must be at least 15, or the first line
  // alone overshoots it.
  const std::size_t prefix = end - codeLine.size();
  const std::size_t longLine = 15 + prefix % 15;
  std::string text = "#";
  text.append(longLine - 3, 'x').append("\r\n");
  while (text.size() < prefix) {
    text += "#xxxxxxxxxxxx\r\n";
  }
  return text + codeLine;
}

// In the second case the code line ends exactly at byte 102400, so dropping that last character
// turns 0001 into 000 and the record's value into 0000. The line after it lies beyond the bytes
// read. In the third, the first line is 13 characters plus CR LF, which puts the NUL at offset 15.
TEST(CliParse, FileIsReadUpTo102400BytesAndCodesUpTo102399Characters) {
  const struct {
    const char* name;
    std::string content;
    const char* lastRecord;
    std::vector<const char*> notes;
  } cases[] = {
      {"102399 characters: all of them count",
       textEndingInCodeLineAt(102399, "301F0000,0001"),
       "30 1F0000 0001\n",
       {}},
      {"102400 bytes and more: the last character is cut",
       textEndingInCodeLineAt(102400, "301F0000,0001") + "\r\n301F0002,0002\r\n",
       "30 1F0000 0000\n",
       {"only its first 102400 bytes are read", "only its first 102399 characters are used"}},
      {"a NUL byte ends the text",
       std::string("301F0000,0001\r\n") + '\0' + "301F0002,0002\r\n",
       "30 1F0000 0001\n",
       {"the text ends at the NUL byte at offset 15"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("codes.cod"), c.content);
    const CliRun run = runCli({"parse", dir.file("codes.cod")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(countOf(run.out, "\n"), 1u);
    EXPECT_EQ(run.out, c.lastRecord);
    for (const char* note : c.notes) {
      EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    }
    if (c.notes.empty()) {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(CliParse, UnreadableCodeFilesExitWith66AndSayWhy) {
  TempDir dir;
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir.file("missing.cod"), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    // Both commands must fail alike on the code file. The test never creates the ram file, and the
    // expected message is still the one about the code file.
    for (const char* command : {"parse", "set"}) {
      SCOPED_TRACE(c.path + " " + command);
      const CliRun run = runCli({"--sim", dir.file("ram"), command, c.path});
      EXPECT_EQ(run.exitStatus, 66);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("cannot read code file " + c.path + ": " + c.reason),
                std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
