// The files zekucode-cli writes and reads beside the console: devices and links are never
// replaced, a replaced file keeps its mode, a failed dump leaves nothing, inputs are read only
// as far as their format goes, and a new search replaces nothing but a session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace fs = std::filesystem;

namespace {

// A command that writes the file `out`, on the virtual adapter with the memory file `ram`.
struct Writer {
  const char* name;
  // Prepares the command's input files in the directory and returns its arguments. A test may call
  // it twice on one directory, since the inputs are simply rewritten, but `out` must not be one of
  // the names used here: in.cod, codes.cod or ram.
  std::function<std::vector<std::string>(const TempDir&, const std::string& out)> arguments;
  bool takesAStream;  // a device or a FIFO may take its bytes; a session must be a file
  // The program's own file of console memory (a session, a backup): made for the user alone.
  // What the user exports (a dump, a converted list) is made as the umask says.
  bool madePrivate;
};

// The table that three tests below loop over, so an entry added here is checked for devices, links
// and modes at once. The two closing flags of each entry are takesAStream and madePrivate, in that
// order.
std::vector<Writer> writers() {
  return {
      {"convert",
       [](const TempDir& dir, const std::string& out) {
         writeFile(dir.file("in.cod"), "801F0000 1234\r\n");
         return std::vector<std::string>{"convert", dir.file("in.cod"), out};
       },
       true, false},
      {"set --backup",
       [](const TempDir& dir, const std::string& out) {
         writeFile(dir.file("codes.cod"), "801F0000,1234\r\n");
         return std::vector<std::string>{
             "--sim", dir.file("ram"), "set", dir.file("codes.cod"), "--backup", out};
       },
       true, true},
      {"dump",
       [](const TempDir& dir, const std::string& out) {
         // The memory file need not exist beforehand, as the virtual adapter makes it. The length
         // is hexadecimal: 100 means 256 bytes.
         return std::vector<std::string>{"--sim", dir.file("ram"), "dump", "801F0000", "100", out};
       },
       true, false},
      {"search new",
       [](const TempDir& dir, const std::string& out) {
         return std::vector<std::string>{"--sim",    dir.file("ram"), "search",    "new", "--range",
                                         "801F0000", "100",           "--session", out};
       },
       false, true},
  };
}

fs::file_type typeOf(const std::string& path) {
  // symlink_status looks at the name itself and does not follow it. With status() a link to a
  // device would report the device, and the checks that a link is still a link would fail.
  return fs::symlink_status(path).type();
}

TEST(CliOutputFiles, ADeviceOrALinkToOneIsWrittenAsAStreamOrRefusedNeverReplaced) {
  for (const Writer& writer : writers()) {
    for (const bool throughALink : {false, true}) {
      SCOPED_TRACE(std::string(writer.name) + (throughALink ? " through a link" : ""));
      // A fresh directory for each case, so that the scan for leftovers at the end sees the files
      // of one run only.
      const TempDir dir;
      const std::string device = dir.file("null");
      // Device 1,3 is the null device on Linux. The test makes its own node, so a program that did
      // replace its output would destroy this one and not the system's /dev/null.
      if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // GTEST_SKIP returns from the whole test, so without the right to make nodes the remaining
        // writers are not tried either.
        GTEST_SKIP() << "mknod is not allowed here (it needs root): " << std::strerror(errno);
      }
      std::string out = device;
      if (throughALink) {
        out = dir.file("link");
        // The relative target is resolved from the link's own directory, so it means the node made
        // above.
        fs::create_symlink("null", out);
      }
      const CliRun run = runCli(writer.arguments(dir, out));
      if (writer.takesAStream) {
        EXPECT_EQ(run.exitStatus, 0) << run.err;
      } else {
        EXPECT_EQ(run.exitStatus, 73) << run.err;
        EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
      }
      // Success alone proves little: renaming a finished file over the node would also exit with
      // 0, but would leave a regular file here.
      EXPECT_EQ(typeOf(device), fs::file_type::character);
      if (throughALink) {
        EXPECT_EQ(typeOf(out), fs::file_type::symlink);
      }
      // Replacement files are written beside their target under a name containing .new, so such a
      // name left over means a started replacement was not cleaned up.
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos)
            << entry.path() << " is left behind";
      }
    }
  }
}

// /dev/stdout is a link the system follows to a pipe, which has no name to replace.
TEST(CliOutputFiles, ConvertToStandardOutputWritesThePipeItIsLinkedTo) {
  const TempDir dir;
  writeFile(dir.file("in.cod"), "801F0000 1234\r\n");
  // The line goes through the shell unquoted, so neither the program's path nor the temporary
  // directory may contain spaces or shell characters.
  const std::string command =
      std::string(ZEKUCODE_CLI_PATH) + " convert " + dir.file("in.cod") + " /dev/stdout";
  // popen gives the child a real pipe as standard output. runCli would not do here, because it
  // sends standard output to a regular file, which does have a name.
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  // Reads until fread returns 0 at the end of the pipe. This comes before pclose, which waits for
  // the child: a child blocked on a full pipe would never end.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Convert turns the space between address and value into a comma and keeps the CR LF.
  EXPECT_EQ(out, "801F0000,1234\r\n");
  // This is the system's own link, so a program that renamed a file over it would damage more than
  // the test directory.
  EXPECT_EQ(typeOf("/dev/stdout"), fs::file_type::symlink);
}

TEST(CliOutputFiles, ALinkedFileIsReplacedBehindItsLinkAndKeepsItsMode) {
  for (const Writer& writer : writers()) {
    SCOPED_TRACE(writer.name);
    const TempDir dir;
    fs::create_directory(dir.file("real"));
    // The target lies in a directory of its own, apart from the link. A program that put its new
    // file beside the link or replaced the link would show in the checks below.
    const std::string target = dir.file("real/out");
    // The first run makes a genuine output. For search new this matters, since the second run
    // replaces an existing file only if it reads as a session.
    ASSERT_EQ(runCli(writer.arguments(dir, target)).exitStatus, 0);
    // For the exports 0600 differs from what a common umask of 022 would give, so finding it again
    // shows that the mode was carried over and not chosen anew.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    struct stat before = {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    const std::string link = dir.file("out");
    fs::create_symlink("real/out", link);

    const CliRun run = runCli(writer.arguments(dir, link));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(typeOf(link), fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(link), "real/out");
    struct stat after = {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number. An equal number would mean that the file was overwritten in place.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    // One entry, the output itself: no temporary file stays in the target's directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), {}), 1);
  }
}

TEST(CliOutputFiles, ANewSessionOrBackupIsTheUsersAloneAndAnExportFollowsTheUmask) {
  // The mask belongs to the process and is inherited by the child. Fixing it at 022 makes the
  // expected export mode certain: 0666 without 022 is 0644.
  const mode_t ownMask = umask(022);
  for (const Writer& writer : writers()) {
    SCOPED_TRACE(writer.name);
    const TempDir dir;
    const std::string target = dir.file("out");
    const CliRun run = runCli(writer.arguments(dir, target));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    struct stat made = {};
    ASSERT_EQ(stat(target.c_str(), &made), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so one of those set
    // by mistake would fail the comparison too.
    EXPECT_EQ(made.st_mode & 07777, writer.madePrivate ? 0600u : 0644u);
  }
  umask(ownMask);
}

TEST(CliOutputFiles, DumpOnAFullDiskLeavesItsOutputAsItWas) {
  const TempDir dir;
  const std::string ram = dir.file("ram");
  writeFile(ram, patternMemory());
  ChildSetup fullDisk;
  // A limit on file size stands in for the full disk. The dump asks for hexadecimal 10000, or
  // 65536 bytes, sixteen times the 4096 allowed, so a write has to fail partway. The memory file
  // was written by the test itself, which is not limited.
  fullDisk.fileSizeLimitBytes = 4096;
  const struct {
    const char* name;
    bool existed;
  } cases[] = {{"a new output", false}, {"an output there before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(c.existed ? "old.bin" : "new.bin");
    if (c.existed) writeFile(out, "before");
    const CliRun run = runCli({"--sim", ram, "dump", "80000000", "10000", out}, fullDisk);
    EXPECT_EQ(run.exitStatus, 74) << run.err;
    EXPECT_EQ(fs::exists(out), c.existed);
    if (c.existed) {
      // The old content must survive whole, which rules out truncating the output before the dump
      // has succeeded.
      EXPECT_EQ(readFile(out), "before");
    }
  }
  // The directory is listed after both cases: a temporary file left by either would make a third
  // name, as would a partial new.bin.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 2u) << "only ram and old.bin";
}

TEST(CliOutputFiles, ConvertTakesNoMoreThanFileReadTakes) {
  const TempDir dir;
  const struct {
    const char* name;
    std::size_t bytes;
    int status;
  } cases[] = {{"as much as FILE READ takes", kFileTextSize, 0},
               {"a byte more", kFileTextSize + 1, 65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    while (text.size() < c.bytes) text += "801F0000 1234\r\n";
    // Cuts the text to the exact size, usually inside a line. At 102400 bytes, 6827 lines of 15
    // bytes make 102405, so the last one loses five and ends as "801F0000 1". The run must still
    // succeed, because only the size is judged here.
    text.resize(c.bytes);
    writeFile(dir.file("in.cod"), text);
    // Written anew for each case, so a refused run can be told from one that emptied or replaced
    // its output.
    writeFile(dir.file("out.cod"), "kept");
    const CliRun run = runCli({"convert", dir.file("in.cod"), dir.file("out.cod")});
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("more than the 102400 bytes FILE READ takes"), std::string::npos)
          << run.err;
      EXPECT_EQ(readFile(dir.file("out.cod")), "kept");
    }
  }
}

// Kept apart from the test above: an unbounded reader would take all memory here.
TEST(CliOutputFiles, ReadersOfAnEndlessInputStopWhereTheirFormatEnds) {
  const TempDir dir;
  writeFile(dir.file("ram"), std::string(kMemoryImageSize, '\0'));
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"convert", "/dev/zero", dir.file("out")}, "more than the 102400 bytes"},
      {{"--sim", dir.file("ram"), "restore", "/dev/zero"}, "is not a file of this kind"},
      {{"search", "list", "--session", "/dev/zero"}, "is not a search session"},
  };
  for (const auto& c : cases) {
    // The label is the argument before the last: /dev/zero for convert, but "restore" and
    // "--session" for the other two.
    SCOPED_TRACE(c.arguments[c.arguments.size() - 2]);
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitStatus, 65) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST(CliOutputFiles, SearchNewReplacesOnlyAFileThatReadsAsASession) {
  const TempDir dir;
  // The child may run as nobody: the folder must let it in.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string ram = dir.file("ram");
  writeFile(ram, patternMemory());
  ASSERT_EQ(chmod(ram.c_str(), 0666), 0);
  // Permission bits do not stop root from reading, so under root the child must give up its rights
  // for the unreadable case to mean anything. For another user the option changes nothing, and
  // mode 0222 denies reading to the owner as well.
  ChildSetup nobody;
  nobody.asNobody = true;
  const auto searchNew = [&](const std::string& session) {
    return runCli(
        {"--sim", ram, "search", "new", "--range", "801F0000", "100", "--session", session},
        nobody);
  };
  const std::string damaged = dir.file("damaged");
  // Starts from a session the program wrote itself, so the damage below is the only thing wrong
  // with it.
  ASSERT_EQ(searchNew(damaged).exitStatus, 0);
  std::string bytes = readFile(damaged);
  // Exclusive or with 1 changes the last byte whatever its value, while the start and the length
  // of the file stay as they were.
  bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
  writeFile(damaged, bytes);
  writeFile(dir.file("notes"), "my notes\n");
  writeFile(dir.file("unreadable"), "my private notes\n");
  for (const char* name : {"damaged", "notes", "unreadable"}) {
    // Mode 0222 allows writing but not reading: the command could overwrite the file, yet cannot
    // find out whether it is a session, and must refuse.
    ASSERT_EQ(chmod(dir.file(name).c_str(), std::string(name) == "unreadable" ? 0222 : 0666), 0);
  }

  // A damaged session is still recognised as one and may be replaced. Text that is no session and
  // a file that cannot be read are both refused, with different statuses.
  const struct {
    const char* name;
    int status;
    const char* says;
  } cases[] = {
      {"damaged", 0, "candidates"},
      {"notes", 65, "is not a search session"},
      {"unreadable", 73, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = readFile(dir.file(c.name));
    const CliRun run = searchNew(dir.file(c.name));
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    if (c.status != 0) {
      EXPECT_EQ(readFile(dir.file(c.name)), before);
    }
  }
}

TEST(CliOutputFiles, AMemoryFileMadeAnewClearsWhatAKilledRunLeftBesideIt) {
  const TempDir dir;
  // Obtains a process number that has just gone out of use. The child leaves by _exit so that it
  // does not flush buffers or run exit handlers copied from the test, and waitpid is needed
  // because an unreaped child would still count as existing.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  // The name a run with that number would give its unfinished memory file: the final name, the
  // process number, then .new.
  const std::string left = dir.file("ram." + std::to_string(child) + ".new");
  writeFile(left, std::string(1000, '\0'));
  // The memory file does not exist yet, so even a plain peek makes it, and the clearing happens on
  // that path.
  const CliRun run = runCli({"--sim", dir.file("ram"), "peek", "80000000"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(fs::file_size(dir.file("ram")), kMemoryImageSize);
  EXPECT_FALSE(fs::exists(left));
}

// The trace is emptied before the run and an output replaced during it: neither may be a file
// the run reads, under any name, nor one another.
TEST(CliOutputFiles, AnOutputNamingAnInputIsRefusedBeforeAnythingIsOpened) {
  const TempDir dir;
  const std::string ram = dir.file("ram");
  writeFile(ram, patternMemory());
  writeFile(dir.file("lives.cod"), "801F0000,1234\r\n");
  // This run and the next make a genuine backup and session, so the cases below are refused for
  // the clash of names and not for a malformed input.
  ASSERT_EQ(
      runCli({"--sim", ram, "set", dir.file("lives.cod"), "--backup", dir.file("b")}).exitStatus,
      0);
  ASSERT_EQ(runCli({"--sim", ram, "search", "new", "--range", "801F0000", "100", "--session",
                    dir.file("s")})
                .exitStatus,
            0);
  writeFile(dir.file("f"), "data");
  fs::create_directory(dir.file("sub"));
  fs::create_symlink("lives.cod", dir.file("link"));
  // Another spelling of the same file. The directory sub has to exist, or the system could not
  // resolve the path through it.
  const std::string spelled = dir.file("sub") + "/../lives.cod";
  // The clashes come through equal names, a symbolic link and a path with "..". In the "new" case
  // neither spelling exists yet, so comparing existing files would not find it. The last case has
  // two outputs meeting, with no input involved.
  const struct {
    std::vector<std::string> arguments;  // after --sim RAM
    const char* says;
  } cases[] = {
      {{"--trace", dir.file("lives.cod"), "set", dir.file("lives.cod")}, "is the code file"},
      {{"--trace", dir.file("link"), "set", dir.file("lives.cod")}, "is the code file"},
      {{"--trace", spelled, "set", dir.file("lives.cod")}, "is the code file"},
      {{"set", dir.file("lives.cod"), "--backup", spelled}, "is the code file"},
      {{"--trace", dir.file("b"), "restore", dir.file("b")}, "is the backup"},
      {{"--trace", dir.file("s"), "search", "next", "changed", "--session", dir.file("s")},
       "is the search session"},
      {{"--trace", dir.file("f"), "upload", "80000000", dir.file("f")}, "is the file to upload"},
      {{"--trace", dir.file("sub/../new"), "search", "new", "--session", dir.file("new")},
       "is the search session"},
      {{"--trace", dir.file("t"), "set", dir.file("lives.cod"), "--backup", dir.file("t")},
       "is set's backup"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--sim", ram};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    SCOPED_TRACE(line);
    // Taken afresh for each case. As the trace is emptied before a run, a check made too late
    // would show here as an input of length zero.
    std::vector<std::string> before;
    for (const char* name : {"lives.cod", "b", "s", "f"})
      before.push_back(readFile(dir.file(name)));
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitStatus, 64) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    std::vector<std::string> after;
    for (const char* name : {"lives.cod", "b", "s", "f"}) after.push_back(readFile(dir.file(name)));
    EXPECT_TRUE(after == before) << "an input changed";
    // Neither name may have been created: the refusal has to come before the outputs are opened,
    // not after.
    EXPECT_FALSE(fs::exists(dir.file("new")));
    EXPECT_FALSE(fs::exists(dir.file("t")));
  }
  // The same file as input and output of convert, read whole before it is written, is sound.
  const CliRun inPlace = runCli({"convert", dir.file("f"), dir.file("f")});
  EXPECT_EQ(inPlace.exitStatus, 0) << inPlace.err;
}

}  // namespace
