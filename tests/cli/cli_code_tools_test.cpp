// zekucode-cli lint and convert: reports on stderr by line, exit statuses, and the bytes that
// convert writes.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_process.h"

namespace {

TEST(CliLint, ReportsByLineAndExits65OnlyWhenThereIsSomethingToReport) {
  TempDir dir;
  const struct {
    const char* what;
    std::string text;
    int status;
    std::string err;  // with FILE for the code file's path
  } cases[] = {
      {"clean", "801F1234,1234 lives\r\n#801F1234,4321\r\n", 0, ""},
      {"two findings", "801F1234,1234\r\n801F1234 1234 lives\r\n401F0000,0001\r\n", 65,
       "FILE:2: looks like a code but is read as a comment: a blank stands where the comma "
       "belongs (zekucode-cli convert rewrites such lines)\n"
       "FILE:3: code type 40 does nothing (the types that act are 30-32, 80-82, D0-D3 and "
       "E0-E3)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file("codes.cod");
    writeFile(file, c.text);
    const CliRun run = runCli({"lint", file});
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.out, "");
    std::string expected = c.err;
    // Puts the real path in for each FILE. Every search starts again at the beginning, so the loop
    // ends only if the path itself does not contain FILE.
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) {
      expected.replace(at, 4, file);
    }
    EXPECT_EQ(run.err, expected);
  }
}

// Parse skips the line with a blank for its comma without a word and still exits 0; telling the
// user about it is left to lint.
TEST(CliLint, ParseOfTheSameFileIsUnchanged) {
  TempDir dir;
  writeFile(dir.file("codes.cod"), "801F1234 1234\r\n301F0000,0001\r\n");
  const CliRun run = runCli({"parse", dir.file("codes.cod")});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "30 1F0000 0001\n");
  EXPECT_EQ(run.err, "");
}

TEST(CliConvert, WritesTheRewrittenBytesAndCountsTheLines) {
  TempDir dir;
  // One line per rule: a blank becomes a comma and the words after the code stay, a # line is left
  // alone, two tabs become one comma and the bare \n is kept, and a byte that is not valid UTF-8
  // passes through.
  const std::string in = "801F1234 1234 lives\r\n#801F1234 1234\r\n301F0000\t\t0001\n\xFF\r\n";
  writeFile(dir.file("in.cod"), in);
  const CliRun run = runCli({"convert", dir.file("in.cod"), dir.file("out.cod")});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  // Only the first and third of the four lines count, as the others come out unchanged.
  EXPECT_EQ(run.err, "zekucode-cli: convert: 2 lines rewritten\n");
  EXPECT_EQ(readFile(dir.file("out.cod")),
            "801F1234,1234 lives\r\n#801F1234 1234\r\n301F0000,0001\n\xFF\r\n");
  // The input file itself must not be touched.
  EXPECT_EQ(readFile(dir.file("in.cod")), in);

  // What lint finds in the input, convert has mended.
  EXPECT_EQ(runCli({"lint", dir.file("in.cod")}).exitStatus, 65);
  EXPECT_EQ(runCli({"lint", dir.file("out.cod")}).exitStatus, 0);
}

TEST(CliConvert, FailuresLeaveTheOutputAlone) {
  TempDir dir;
  writeFile(dir.file("in.cod"), "801F1234 1234\r\n");
  const struct {
    std::string in;
    std::string out;
    int status;
    // A part of the path that stderr has to name: the input when it cannot be read (66), the
    // output when it cannot be created (73).
    std::string message;
  } cases[] = {
      {dir.file("missing.cod"), dir.file("out.cod"), 66, "missing.cod"},
      {dir.file("in.cod"), dir.file("no-dir/out.cod"), 73, "no-dir/out.cod"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CliRun run = runCli({"convert", c.in, c.out});
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.cod")));
  }
}

}  // namespace
