// zekucode-cli import and export as a user runs them: files and standard streams, the lines
// on stderr, exit statuses, and lint and parse on what import wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_process.h"

namespace {

const std::string kFixtures = ZEKUCODE_CHEAT_FIXTURES_DIR;

// Runs import, lint and parse in a chain on one file: import writes the code file, and the later
// steps show that what it wrote is accepted and holds just the live codes.
TEST(CliImport, WritesTheCodeFileAndTellsWhatRunsOnStderr) {
  TempDir dir;
  const std::string out = dir.file("codes.cod");
  // Joker stays off in spite of --enable all, because that option reaches only cheats that can
  // run.
  const CliRun run = runCli({"import", kFixtures + "/epsxe.txt", out, "--enable", "all"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "zekucode-cli: import: \"Joker\" is off: joker code D5\n"
            "zekucode-cli: import: 3 cheats, 2 runnable (2 on), 1 off: joker code D5 (1)\n");
  // A cheat that is off keeps its lines, each behind a # and with the blank still in place of the
  // comma, so nothing from the list is lost but nothing of it runs.
  EXPECT_EQ(readFile(out),
            "; --- cheat: Infinite HP\r\n800A1230,03E7\r\n800A1232,03E7\r\n"
            "; --- cheat: Max money\r\n800B0010,967F\r\n"
            "; --- cheat: Joker  (off: joker code D5)\r\n#D5000000 0400\r\n#800A2000 0001\r\n");

  // -q keeps what is off and leaves out the summary.
  const CliRun quiet = runCli({"-q", "import", kFixtures + "/epsxe.txt", out, "--enable", "all"});
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.err, "zekucode-cli: import: \"Joker\" is off: joker code D5\n");

  const CliRun lint = runCli({"lint", out});
  EXPECT_EQ(lint.exitStatus, 0);
  EXPECT_EQ(lint.err, "");
  const CliRun parse = runCli({"parse", out});
  EXPECT_EQ(parse.exitStatus, 0);
  // Parse splits 800A1230,03E7 into type 80, address 0A1230 and value 03E7. Joker's two # lines
  // give no record, so three remain of the five code lines.
  EXPECT_EQ(parse.out, "80 0A1230 03E7\n80 0A1232 03E7\n80 0B0010 967F\n");
}

TEST(CliImport, ReadsStandardInputAndWritesStandardOutput) {
  TempDir dir;
  ChildSetup setup;
  // The first "-" makes import read this file as its standard input. The second sends the code
  // file to standard output, so the summary has to stay on stderr or it would mix with the codes.
  setup.standardInput = kFixtures + "/pcsx.cht";
  const CliRun run = runCli({"import", "-", "-", "--from", "pcsx"}, setup);
  EXPECT_EQ(run.exitStatus, 0);
  // 56 is the length of the first cheat: a 26-byte name line and two code lines of 15, line ends
  // included.
  EXPECT_EQ(run.out.substr(0, 56),
            "; --- cheat: Infinite HP\r\n800A1230,03E7\r\n800A1232,03E7\r\n");
  EXPECT_NE(run.err.find("import: 3 cheats, 2 runnable (1 on), 1 off: code type C2 (1)\n"),
            std::string::npos);
}

TEST(CliImport, RefusesWhatIsNoCheatListAndBadOptions) {
  TempDir dir;
  // This is already a code file, so import finds no list format in it. The bad-option cases use it
  // too and still end with 64, not 65: options are judged before the contents.
  writeFile(dir.file("codes.cod"), "801F1234,1234 lives\r\n");
  const struct {
    std::vector<std::string> arguments;
    // Statuses follow sysexits.h: 64 for wrong usage, 65 for bad input data, 66 for an input that
    // cannot be opened.
    int status;
    // Only the start of stderr is compared, so the missing-file case can stop before the reason
    // for the failure.
    std::string err;
  } cases[] = {
      {{"import", dir.file("codes.cod"), dir.file("out.cod")},
       65,
       "zekucode-cli: import: " + dir.file("codes.cod") +
           " is no RetroArch, DuckStation, ePSXe or PCSX cheat list\n"},
      {{"import", dir.file("missing.cht"), dir.file("out.cod")}, 66, "zekucode-cli: import: "},
      {{"import", dir.file("codes.cod"), dir.file("out.cod"), "--from", "zip"},
       64,
       "zekucode-cli: import: --from takes retroarch, duckstation, epsxe, pcsx or auto, not "
       "'zip'\n"},
      {{"import", dir.file("codes.cod"), dir.file("out.cod"), "--enable", "some"},
       64,
       "zekucode-cli: import: --enable takes source, all or none, not 'some'\n"},
      {{"export", dir.file("codes.cod"), dir.file("out.cod")},
       64,
       "zekucode-cli: export: missing --to FORMAT\n"},
      {{"export", dir.file("codes.cod"), dir.file("out.cod"), "--to", "zip"},
       64,
       "zekucode-cli: export: --to takes retroarch, duckstation, epsxe or pcsx, not 'zip'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.err);
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    // The directory is shared by the cases, so an output left by one would fail the later ones as
    // well.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.cod")));
  }
}

TEST(CliImport, WarnsOfAFileOverWhatFileReadTakesAndStillWritesIt) {
  TempDir dir;
  std::string list;
  for (int k = 0; k < 2000; ++k) {
    list += "[*Cheat number " + std::to_string(k) + " with a name]\n800A0000 0001\n800A0002 0002\n";
  }
  // A cheat is its name line (40 bytes and the digits of its number) and two code lines of
  // 15: 2,000 of them make 146,890 bytes; the first 1,398 of them 102,342 bytes.
  writeFile(dir.file("big.cht"), list);
  const CliRun run = runCli({"import", dir.file("big.cht"), dir.file("big.cod")});
  EXPECT_EQ(run.exitStatus, 0);
  // Only the byte limit is passed; 4000 records are within 8000. Cheat 1398 takes 40 + 4 + 30 = 74
  // bytes, which brings 102,342 to 102,416, over 102,400. It is thus the first past the limit, and
  // 2000 - 1398 = 602 are affected.
  EXPECT_NE(run.err.find("zekucode-cli: import: warning: the code file has 146890 bytes and 4000 "
                         "records, more than the 102400 bytes FILE READ takes or the 8000 records "
                         "the parser keeps: 602 cheats from \"Cheat number 1398 with a name\" on "
                         "lie past the limit\n"),
            std::string::npos)
      << run.err;
  // The limit brings a warning and no cut: the whole file is written and the status stays 0.
  EXPECT_EQ(readFile(dir.file("big.cod")).size(), 146890u);
}

TEST(CliExport, WritesTheListAndImportOfItGivesBackTheCodeFile) {
  TempDir dir;
  const std::string codes = dir.file("codes.cod");
  // An ASSERT, since the rest of the round trip has nothing to work on if this import fails.
  ASSERT_EQ(runCli({"import", kFixtures + "/retroarch_separators.cht", codes}).exitStatus, 0);
  const CliRun exported = runCli({"export", codes, "-", "--to", "retroarch"});
  EXPECT_EQ(exported.exitStatus, 0);
  EXPECT_EQ(exported.err, "zekucode-cli: export: 9 cheats written as a retroarch list\n");
  EXPECT_EQ(exported.out.substr(0, 13), "cheats = 9\n\nc");
  writeFile(dir.file("again.cht"), exported.out);
  ASSERT_EQ(runCli({"import", dir.file("again.cht"), dir.file("again.cod")}).exitStatus, 0);
  // The two code files are compared byte for byte, so a name, code or on/off state changed on the
  // way through export shows up here. The second import gets no --from and has to recognize the
  // exported format itself.
  EXPECT_EQ(readFile(dir.file("again.cod")), readFile(codes));
}

}  // namespace
