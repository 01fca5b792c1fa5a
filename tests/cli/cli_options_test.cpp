// zekucode-cli's option forms as a user types them: --opt=value, "--", -vv, "-" for standard
// input and output, each command's own --help, and options in either place around operands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

// Builds the SCOPED_TRACE label of a command line. Each argument gets its own quotes, so an empty
// one or one holding a space stays visible: {"parse", "-"} becomes 'parse' '-' and a trailing
// space.
std::string joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += "'" + argument + "' ";
  return line;
}

TEST(CliOptions, EveryCommandAnswersHelpWithItsUsageAndTouchesNothing) {
  TempDir dir;
  // Only a path: nothing here creates the file. A run that opens the virtual adapter on a missing
  // memory file makes one, so its absence after each run shows that help was answered first.
  const std::string ram = dir.file("ram");
  // Some lines would be incomplete or point at a missing file without the help option: dump gets
  // one of its three operands, and parse names a file that does not exist. Help has to win over
  // both.
  const struct {
    std::vector<std::string> arguments;
    std::string usage;  // a line of the output
  } cases[] = {
      {{"parse", "--help"}, "usage: zekucode-cli [-v] parse FILE\n"},
      {{"parse", "no-such-file", "-h"}, "usage: zekucode-cli [-v] parse FILE\n"},
      {{"--sim", ram, "set", "--every", "0", "--help"},
       " set FILE [--exact] [--every SECONDS] [--backup BACKUP] [--verify] [-n]\n"},
      {{"--sim", ram, "set", "--help"}, "  --every SECONDS  CODE SET again every SECONDS"},
      {{"--sim", ram, "check", "--help"}, " check\n"},
      {{"--sim", ram, "dump", "--help", "801F0000"}, " dump ADDRESS LENGTH OUT\n"},
      {{"dump", "--help"}, "ADDRESS and LENGTH in hex, inside 80000000-801FFFFF\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  --help "), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(ram)) << "a command's --help used the adapter";
  }
}

TEST(CliOptions, EachSpellingOfACommandLineDoesTheSame) {
  TempDir dir;
  const std::string memory = patternMemory();
  writeFile(dir.file("ram"), memory);
  const std::string ram = dir.file("ram");
  // Address 801F00F8 is offset 1F00F8 from 80000000, and the operand "10" is hexadecimal, so 16
  // bytes are expected.
  const std::string expected = memory.substr(0x1F00F8, 0x10);
  const std::vector<std::vector<std::string>> spellings = {
      {"--sim", ram, "dump", "801F00F8", "10", "-"},
      {"--sim=" + ram, "dump", "801F00F8", "10", "-"},
      {"--sim", ram, "dump", "--", "801F00F8", "10", "-"},
      {"--sim", ram, "dump", "801F00F8", "--", "10", "-"},
  };
  for (const auto& arguments : spellings) {
    SCOPED_TRACE(joined(arguments));
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 0);
    // The dump to "-" is raw memory; a plain truth check keeps those bytes out of the failure
    // message.
    EXPECT_TRUE(run.out == expected);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CliOptions, VerboseCountsWhereverItStandsAndInClusters) {
  TempDir dir;
  const std::string ram = dir.file("ram");
  const std::string summary =
      "zekucode-cli: check: the adapter at port 0378 answers, status byte 00\n"
      "zekucode-cli: check: virtual adapter: 0 block reads, 0 block writes, 1 exit commands, "
      "0 protocol errors\n";
  const std::vector<std::vector<std::string>> spellings = {
      {"-v", "--sim", ram, "check"},
      {"--sim", ram, "check", "-v"},
      {"-vv", "--sim", ram, "check"},
      {"--sim", ram, "-v", "check", "-vv"},
  };
  for (const auto& arguments : spellings) {
    SCOPED_TRACE(joined(arguments));
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 0);
    // The whole of standard error is compared, so for check the extra v's must add nothing, and
    // the counts must belong to one run although all four share the memory file.
    EXPECT_EQ(run.err, summary);
  }
}

TEST(CliOptions, DashReadsTheCodeFileFromStandardInput) {
  TempDir dir;
  // CR LF, a lone LF and a byte past 0x7F reach the parser as they are.
  const std::string codes = "801F1234,1234\r\n# \xE9t\xE9\n301F1240,0056\r\n";
  writeFile(dir.file("codes.cod"), codes);
  ChildSetup fromFile;
  fromFile.standardInput = dir.file("codes.cod");

  const CliRun named = runCli({"parse", dir.file("codes.cod")});
  const CliRun piped = runCli({"parse", "-"}, fromFile);
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.out, named.out);
  // One record is expected. 301F1240, which follows the comment's lone LF, yields none, whether
  // the text is named or piped.
  EXPECT_EQ(piped.out, "80 1F1234 1234\n");
  EXPECT_EQ(piped.err, "");

  // The same setup serves again because startCli opens the input file anew for each child, so this
  // run also reads from its first byte.
  const CliRun set = runCli({"--sim", dir.file("ram"), "set", "-"}, fromFile);
  EXPECT_EQ(set.exitStatus, 0) << set.err;
  const std::string after = readFile(dir.file("ram"));
  // Must stop the test on a short file: substr throws when its start lies past the end.
  ASSERT_EQ(after.size(), kMemoryImageSize);
  // The code's value 1234 is stored low byte first, 34 then 12.
  EXPECT_EQ(after.substr(0x1F1234, 2), "\x34\x12");

  const CliRun empty = runCli({"parse", "-"});  // stdin is /dev/null
  EXPECT_EQ(empty.exitStatus, 0);
  EXPECT_EQ(empty.out, "");
}

}  // namespace
