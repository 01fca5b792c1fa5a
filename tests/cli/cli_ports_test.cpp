// zekucode-cli ports on this machine's own /proc and /dev (the report itself is tested on
// made-up trees in the ppdev suite), and --port given a device name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

// The parportN entries the kernel lists here.
std::size_t listedPorts() {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/sys/dev/parport", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("parport", 0) == 0 && name.size() > 7) ++count;
  }
  return count;
}

TEST(CliPorts, ListsEveryPortTheKernelKnowsOrSaysHowToGetOne) {
  const CliRun run = runCli({"ports"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  const std::size_t ports = listedPorts();
  if (ports == 0) {
    EXPECT_EQ(run.out.rfind("no parallel ports: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("modprobe parport_pc ppdev"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" lp "), std::string::npos) << run.out;
    return;
  }
  std::istringstream lines(run.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.rfind("/dev/parport", 0), 0u) << line;
    EXPECT_NE(line.find("  base "), std::string::npos) << line;
    EXPECT_NE(line.find("  modes "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("  usable") || line.find("  not usable: ") != std::string::npos)
        << line;
  }
  EXPECT_EQ(count, ports);
}

TEST(CliPorts, BadUsage) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"ports", "all"}, "ports: unexpected argument 'all'"},
      // No kernel lists a port that many; the message points to the list.
      {{"--port", "/dev/parport9999", "check"},
       "--port: /dev/parport9999: no such parallel port (zekucode-cli ports lists them)"},
      {{"--port", "/dev/lp0", "check"},
       "--port: '/dev/lp0' is not a hexadecimal port address or a port's device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
