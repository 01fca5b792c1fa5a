// zekucode-cli with standard streams closed or unwritable: nothing meant for them lands in the
// memory file, and data that cannot be written is an error. "-" as every command's FILE and OUT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

constexpr int kExitIoError = 74;

TEST(CliStreams, ClosedDescriptorsNeverBecomeTheMemoryFile) {
  const struct {
    const char* name;
    std::vector<int> closed;
    std::vector<std::string> arguments;  // after --sim RAM
    int status;
    bool codesApplied;
    const char* message;  // on stderr, when it is open
  } cases[] = {
      {"dump to a closed stdout",
       {1},
       {"dump", "80000000", "10", "-"},
       kExitIoError,
       false,
       "dump: cannot write to standard output: Bad file descriptor"},
      {"summaries with stderr closed", {2}, {"-v", "check"}, 0, false, nullptr},
      {"a code set with stdout and stderr closed",
       {1, 2},
       {"-v", "set", "CODES"},
       0,
       true,
       nullptr},
      {"a code set with stdin closed", {0}, {"-v", "set", "CODES"}, 0, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("ram"), patternMemory());
    writeFile(dir.file("codes.cod"), "30000010,00EE\r\n");
    std::vector<std::string> arguments = {"--sim", dir.file("ram")};
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument == "CODES" ? dir.file("codes.cod") : argument);
    }
    ChildSetup setup;
    setup.closedDescriptors = c.closed;
    const CliRun run = runCli(arguments, setup);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    std::string expected = patternMemory();
    if (c.codesApplied) expected[0x10] = '\xEE';
    const std::string ram = readFile(dir.file("ram"));
    EXPECT_EQ(ram.size(), kMemoryImageSize);
    EXPECT_TRUE(ram == expected) << "the memory file changed";
    if (c.message != nullptr) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

TEST(CliStreams, HelpAndVersionReportAStdoutThatCannotBeWritten) {
  const struct {
    const char* option;
    const char* what;
  } options[] = {{"--help", "the usage text"}, {"--version", "the version"}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    ChildSetup closedStdout;
    closedStdout.closedDescriptors = {1};
    const CliRun closed = runCli({o.option}, closedStdout);
    EXPECT_EQ(closed.exitStatus, kExitIoError);
    EXPECT_NE(closed.err.find(std::string("cannot write ") + o.what + " to stdout"),
              std::string::npos)
        << closed.err;

    TempDir dir;
    const pid_t child = startCli({o.option}, "/dev/full", dir.file("err"));
    EXPECT_EQ(waitForExit(child, std::chrono::seconds(60)), kExitIoError);
    EXPECT_NE(readFile(dir.file("err")).find("No space left on device"), std::string::npos)
        << readFile(dir.file("err"));
  }
}

// "-" is standard input as every command's FILE and standard output as its OUT (and the
// trace's), and never a file named "-".
TEST(CliStreams, DashIsStandardInputOrOutputForEveryCommand) {
  TempDir dir;
  const std::string ram = dir.file("ram");
  writeFile(dir.file("codes.cod"), "801F1234,1234\r\n");
  writeFile(dir.file("blank.cod"), "801F1234 1234\r\n");
  writeFile(dir.file("bytes"), "AB");
  // A backup of the block of 801F1234 of a fresh console, before the codes of codes.cod run.
  ASSERT_EQ(runCli({"--sim", dir.file("ram0"), "set", dir.file("codes.cod"), "--backup",
                    dir.file("b.bak")})
                .exitStatus,
            0);
  const std::string backup = readFile(dir.file("b.bak"));
  const struct {
    const char* name;
    std::vector<std::string> arguments;  // after --sim RAM
    std::string standardInput;           // a file in dir, or "" for /dev/null
    std::string out;                     // what stdout must be; "*" for anything not empty
    std::uint32_t address;               // a console address to look at afterwards, or 0
    std::string bytes;                   // what the memory file holds there
  } rows[] = {
      {"set FILE --backup -", {"set", dir.file("codes.cod"), "--backup", "-"}, "", backup, 0, ""},
      {"parse -", {"parse", "-"}, "codes.cod", "80 1F1234 1234\n", 0, ""},
      {"lint -", {"lint", "-"}, "codes.cod", "", 0, ""},
      {"convert - -", {"convert", "-", "-"}, "blank.cod", "801F1234,1234\r\n", 0, ""},
      {"set -", {"set", "-"}, "codes.cod", "", 0x801F1234, "\x34\x12"},
      {"restore -", {"restore", "-"}, "b.bak", "", 0x801F1234, std::string("\0\0", 2)},
      {"upload ADDRESS -", {"upload", "801F0100", "-"}, "bytes", "", 0x801F0100, "AB"},
      {"dump ADDRESS LENGTH -", {"dump", "801F0100", "2", "-"}, "", "AB", 0, ""},
      {"--trace -", {"--trace", "-", "check"}, "", "*", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments = {"--sim", ram};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    ChildSetup setup;
    if (!row.standardInput.empty()) setup.standardInput = dir.file(row.standardInput);
    const CliRun run = runCli(arguments, setup);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (row.out == "*") {
      EXPECT_EQ(run.out.rfind("W 037A 00\n", 0), 0u) << "the trace on stdout: " << run.out;
    } else {
      EXPECT_TRUE(run.out == row.out) << run.out.size() << " bytes: " << run.out;
    }
    if (row.address != 0) {
      const std::string memory = readFile(ram);
      EXPECT_EQ(memory.substr(row.address - 0x80000000u, row.bytes.size()), row.bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
    EXPECT_FALSE(std::filesystem::exists("-")) << "a file named - in the current folder";
  }

  // Where "-" cannot work: a session is read and written back; a trace and data on one stdout.
  const CliRun session = runCli({"--sim", ram, "search", "new", "--session", "-"});
  EXPECT_EQ(session.exitStatus, 64);
  EXPECT_NE(session.err.find("cannot be standard input or output"), std::string::npos);
  const CliRun mixed = runCli({"--sim", ram, "--trace", "-", "dump", "801F0000", "1", "-"});
  EXPECT_EQ(mixed.exitStatus, 64);
  EXPECT_EQ(mixed.out, "");
}

}  // namespace
