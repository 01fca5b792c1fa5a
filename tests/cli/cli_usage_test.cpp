// zekucode-cli's command line: help, version, and every kind of bad usage with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace {

// Runs zekucode-cli as a child process and compares its exit status, standard output and standard
// error with what help, version, the choice of a port and refused command lines should give. Three
// of the tests are tables whose rows go through runCli one at a time, with SCOPED_TRACE naming the
// row that failed. The statuses keep the outcomes apart: 0 for success, 64 for bad usage, 74 for a
// port that cannot be used. Paths lie in a TempDir, so a test can also show that a refused command
// left no file behind.
TEST(CliUsage, HelpAndVersion) {
  const CliRun help = runCli({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // With start 0, rfind can match only at the very beginning, so this is a prefix test: the text
  // may grow after these words, but nothing may be printed before them.
  EXPECT_EQ(help.out.rfind("usage: zekucode-cli [--port HEX | --sim RAMFILE", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  const CliRun version = runCli({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Compared whole, unlike the help text, so a new version number or licence wording has to be
  // changed here too.
  EXPECT_EQ(version.out,
            "zekucode-cli 1.30\n"
            "Copyright (c) 2026 ZEKUCODE contributors\n"
            "Licence: MIT License <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.err, "");
}

// ZEKUCODE_PORT stands for --port when neither --port nor --sim is given. No port answers on
// a test machine, so the message names the port that was tried.
TEST(CliUsage, ZekucodePortIsThePortWhenNoneIsGiven) {
  TempDir dir;
  const std::string ram = dir.file("ram");
  // The rows settle precedence and parsing: --port 3BC wins over ZEKUCODE_PORT=278, and an empty
  // value counts as none, which leaves 0378. An address may carry 0x and lower-case digits and is
  // shown as four upper-case ones, so 0x3bc comes back as 03BC. 'zz' is bad usage, 64, while a
  // well-formed address where nothing answers is an I/O error, 74.
  const struct {
    const char* variable;
    std::vector<std::string> arguments;
    int status;
    // What follows "zekucode-cli: " on stderr. The port rows stop after the colon, because the
    // reason behind it depends on the machine. Empty means that stderr must be empty.
    std::string message;
  } rows[] = {
      {"ZEKUCODE_PORT=278", {"check"}, 74, "check: port 0278: "},
      {"ZEKUCODE_PORT=0x3bc", {"check"}, 74, "check: port 03BC: "},
      {"ZEKUCODE_PORT=278", {"--port", "3BC", "check"}, 74, "check: port 03BC: "},
      {"ZEKUCODE_PORT=278", {"--sim", ram, "check"}, 0, ""},
      {"ZEKUCODE_PORT=", {"check"}, 74, "check: port 0378: "},
      {"ZEKUCODE_PORT=zz",
       {"check"},
       64,
       "ZEKUCODE_PORT: 'zz' is not a hexadecimal port address or a port's device"},
      {"ZEKUCODE_PORT=/dev/parport9999", {"check"}, 64, "ZEKUCODE_PORT: /dev/parport9999: "},
      // Not needed, so not read: a bad value does not stop --sim or --port.
      {"ZEKUCODE_PORT=zz", {"--sim", ram, "check"}, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variable);
    // Built anew for each row, so no row inherits the variable of the one before.
    ChildSetup setup;
    setup.environment = {row.variable};
    const CliRun run = runCli(row.arguments, setup);
    EXPECT_EQ(run.exitStatus, row.status) << run.err;
    if (row.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find("zekucode-cli: " + row.message), std::string::npos) << run.err;
    }
  }
}

TEST(CliUsage, BadCommandLinesExitWith64AndNameTheProblem) {
  // Shared by all cases: a file that one case wrongly creates makes the later ones fail too, so
  // look at the first failure.
  TempDir dir;
  const std::string ram = dir.file("ram");
  const std::string codes = dir.file("codes.cod");
  const std::string out = dir.file("o");
  // The file exists, so the cases that name it fail for the argument under test and not for an
  // unreadable file.
  writeFile(codes, "301F1203,0012\r\n");
  // The dump rows probe the bounds of console memory, 80000000 to 801FFFFF: 7FFFFFFF and 80200000
  // lie just outside, and 801FFFFF with length 2 runs one byte over. In 32 bits, 80000000 plus
  // FFFFFFFF wraps to 7FFFFFFF and would pass a plain end check, and 1801F0000 cut short would be
  // the valid 801F0000. --every 4294968 is one above the largest number accepted; as milliseconds,
  // 4294968000 no longer fits 32 bits.
  const struct {
    std::vector<std::string> arguments;
    // Matched anywhere in stderr; the exact wording around it, prefix and hint, is the subject of
    // the next test.
    std::string message;
  } cases[] = {
      {{}, "missing COMMAND"},
      {{"-v"}, "missing COMMAND"},
      {{"frob"}, "unknown command 'frob'"},
      {{"--frob", "check"}, "unknown option '--frob'"},
      {{"--port"}, "option --port needs a value"},
      {{"--sim"}, "option --sim needs a value"},
      {{"--trace"}, "option --trace needs a value"},
      {{"--port", "zz", "check"}, "--port: 'zz' is not a hexadecimal port address"},
      {{"--port", "", "check"}, "--port: '' is not a hexadecimal port address"},
      {{"--port", " +", "check"}, "--port: ' +' is not a hexadecimal port address"},
      {{"--port", "378", "--sim", ram, "check"}, "--port and --sim exclude each other"},
      {{"--sim-fault", "silent", "check"}, "--sim-fault needs --sim"},
      {{"--sim", ram, "--sim-fault", "sideways", "check"}, "sideways"},
      {{"parse"}, "parse: missing code FILE"},
      {{"parse", codes, "more"}, "parse: unexpected argument 'more'"},
      {{"set"}, "set: missing code FILE"},
      {{"--sim", ram, "set", codes, "more"}, "set: unexpected argument 'more'"},
      {{"--sim", ram, "set", codes, "--fast"}, "set: unknown option '--fast'"},
      {{"--sim", ram, "set", codes, "--every"}, "option --every needs a value"},
      {{"--sim", ram, "set", codes, "--every", "0"}, "--every: '0' is not a number of seconds"},
      {{"--sim", ram, "set", codes, "--every", "5s"}, "--every: '5s' is not a number"},
      {{"--sim", ram, "set", codes, "--every", "-1"}, "--every: '-1' is not a number"},
      {{"--sim", ram, "set", codes, "--every", "4294968"}, "--every: '4294968' is not"},
      {{"--sim", ram, "check", "now"}, "check: unexpected argument 'now'"},
      {{"--sim", ram, "dump", "801F0000", "10"}, "dump: needs ADDRESS LENGTH OUT"},
      {{"--sim", ram, "dump", "801F0000", "10", out, "p"}, "dump: unexpected argument 'p'"},
      {{"--sim", ram, "dump", "801F00G0", "10", out}, "ADDRESS '801F00G0' is not a hexadecimal"},
      {{"--sim", ram, "dump", " 801F0000", "10", out}, "ADDRESS ' 801F0000' is not"},
      {{"--sim", ram, "dump", "+801F0000", "10", out}, "ADDRESS '+801F0000' is not"},
      {{"--sim", ram, "dump", "0x", "10", out}, "ADDRESS '0x' is not"},
      {{"--sim", ram, "dump", "", "10", out}, "ADDRESS '' is not"},
      {{"--sim", ram, "dump", "1801F0000", "10", out}, "ADDRESS 1801F0000 lies outside"},
      {{"--sim", ram, "dump", "801F0000", "-10", out}, "LENGTH '-10' is not"},
      {{"--sim", ram, "dump", "801F0000", "10 ", out}, "LENGTH '10 ' is not"},
      {{"--sim", ram, "dump", "7FFFFFFF", "1", out}, "lies outside console memory"},
      {{"--sim", ram, "dump", "80200000", "1", out}, "lies outside console memory"},
      {{"--sim", ram, "dump", "801FFFFF", "2", out}, "runs past the end of console memory"},
      {{"--sim", ram, "dump", "80000000", "FFFFFFFF", out}, "runs past the end"},
      {{"--sim", ram, "dump", "801F0000", "0", out}, "LENGTH must be at least 1"},
      {{"--help=1"}, "option --help takes no value"},
      {{"--port=", "check"}, "--port: '' is not a hexadecimal port address"},
      {{"-vx", "check"}, "unknown option '-x'"},
      {{"parse", "-x", codes}, "parse: unknown option '-x'"},
      {{"--sim", ram, "check", "--port", "378"},
       "check: unknown option '--port'; --port is an option of zekucode-cli itself and goes "
       "before the command"},
      {{"--sim", ram, "dump", "801F0000", "10", "--trace=t", out},
       "dump: unknown option '--trace=t'; --trace is an option of zekucode-cli itself"},
      {{"--sim", ram, "set", "--every=", codes}, "--every: '' is not a number of seconds"},
      {{"--sim", ram, "set", "-", "--every", "5"}, "standard input can be read only once"},
  };
  for (const auto& c : cases) {
    std::string line;
    // The quotes keep empty arguments and stray spaces visible: --port with an empty value shows
    // as '--port' '' 'check'.
    for (const std::string& argument : c.arguments) line += "'" + argument + "' ";
    SCOPED_TRACE(line);
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The test never writes ram itself, so it can exist only if the command opened the virtual
    // adapter before it had checked its arguments.
    EXPECT_FALSE(std::filesystem::exists(ram)) << "bad usage still touched the memory file";
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Every message after the command names it, whichever part of the program says it, and a
// usage error points to the usage that would have helped.
TEST(CliUsage, MessagesNameTheCommandAndUsageErrorsItsHelp) {
  TempDir dir;
  const std::string ram = dir.file("ram");
  const std::string missing = dir.file("missing.cod");
  // The first row holds two mistakes, a missing file and --every 0, and only --every is reported:
  // options are judged before the file is read. --s begins --size, --signed and --session alike,
  // hence ambiguous. An unreadable code file is not bad usage, so those rows end without the "Try"
  // line.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } rows[] = {
      {{"--sim", ram, "set", missing, "--every", "0"},
       "zekucode-cli: set: --every: '0' is not a number of seconds from 0.05 to 4294967 (at "
       "most three decimals)\n"
       "Try 'zekucode-cli set --help'.\n"},
      {{"search", "new", "--s", "8"},
       "zekucode-cli: search: option '--s' is ambiguous; it could be --size, --signed, "
       "--session\nTry 'zekucode-cli search --help'.\n"},
      {{"parse", missing},
       "zekucode-cli: parse: cannot read code file " + missing + ": No such file or directory\n"},
      {{"lint", missing},
       "zekucode-cli: lint: cannot read code file " + missing + ": No such file or directory\n"},
      // Before a command there is none to name, nor a command's help to point to.
      {{"--frob", "check"}, "zekucode-cli: unknown option '--frob'\nTry 'zekucode-cli --help'.\n"},
      {{"frob"}, "zekucode-cli: unknown command 'frob'\nTry 'zekucode-cli --help'.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.err);
    // Equality, not a search: an extra line or the same error told twice fails the row. The exit
    // status is not looked at here.
    EXPECT_EQ(runCli(row.arguments).err, row.err);
  }
}

// A port that cannot be used: why (the device's own reason) comes first, then the status text
// the adapter check gives, and the exit status is that of an I/O error. No test machine has a
// port at 3BC.
TEST(CliUsage, APortThatCannotBeOpenedSaysWhyBeforeTheStatus) {
  const CliRun run = runCli({"--port", "3BC", "check"});
  EXPECT_EQ(run.exitStatus, 74);
  const std::size_t lineEnd = run.err.find('\n');
  // Has to stop the test: npos + 1 is 0, so the cuts below would give an empty reason and take all
  // of stderr as the status line.
  ASSERT_NE(lineEnd, std::string::npos) << run.err;
  const std::string why = run.err.substr(0, lineEnd + 1);
  EXPECT_EQ(why.rfind("zekucode-cli: check: port 03BC: ", 0), 0u) << run.err;
  // The first line must carry the device's own reason; the status text there would mean that the
  // reason was lost.
  EXPECT_EQ(why.find("ERR NO RESPONSE"), std::string::npos) << run.err;
  // Takes everything after the first line, so a third line would fail as well.
  EXPECT_EQ(run.err.substr(lineEnd + 1), "zekucode-cli: check: port 03BC: ERR NO RESPONSE\n");
}

}  // namespace
