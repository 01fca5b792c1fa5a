// zekucode-cli with standard streams closed or unwritable: nothing meant for them lands in the
// memory file, and data that cannot be written is an error.
#include <gtest/gtest.h>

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
       "dump: cannot write to stdout: Bad file descriptor"},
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

}  // namespace
