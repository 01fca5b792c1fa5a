// Session and backup files against an endless stream, a writer killed half-way and the files a
// killed writer left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "memory_tools/memory_backup.h"
#include "memory_tools/search_session_file.h"
#include "tests/memory_tools/scratch_file.h"

namespace fs = std::filesystem;

namespace {

class SessionFileIoTest : public ScratchFileTest {
 protected:
  SessionFileIoTest() : ScratchFileTest("session") {}

  std::vector<std::string> namesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void writeFileIn(const std::string& name) const { std::ofstream(folder / name) << "left"; }

  const std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kMemoryImageSize, 0x5A);
};

// A process id that no process has: a child's, once it has been waited for.
pid_t goneProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(SessionFileIoTest, ReadersStopAtTheHeaderOfAnEndlessStream) {
  // What a reader takes of a FIFO that never ends: the writer counts until the reader closes.
  signal(SIGPIPE, SIG_IGN);
  const std::string fifo = (folder / "endless").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::function<SavedFileCheck()> read;
  } readers[] = {
      {"session",
       [&] {
         std::optional<SearchSession> session;
         std::string error;
         return loadSearchSession(fifo, session, error);
       }},
      {"backup",
       [&] {
         MemoryBackup backup;
         std::string error;
         return readBackupFile(fifo, backup, error);
       }},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    std::atomic<std::uint64_t> taken{0};
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      const std::vector<char> zeros(1 << 16, 0);
      while (write(fd, zeros.data(), zeros.size()) > 0) taken += zeros.size();
      close(fd);
    });
    EXPECT_EQ(reader.read(), SavedFileCheck::NotOurs);
    writer.join();
    // The header and what the pipe held when the reader let go; nothing like the whole.
    EXPECT_LT(taken.load(), 1u << 20);
  }
}

TEST_F(SessionFileIoTest, AWriterKilledHalfWayLeavesNothingBeside) {
  const SearchSession session({1, false}, 0, kMemoryImageSize, image.data());
  std::string error;
  ASSERT_TRUE(saveSearchSession(path, session, error)) << error;
  const std::vector<std::uint8_t> before = fileBytes();

  const pid_t child = fork();
  if (child == 0) {
    // The file size limit kills the writer in the middle of its write, as kill -9 would.
    const rlimit limit = {64 * 1024, RLIM_INFINITY};
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    saveSearchSession(path, session, error);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed by the size limit";
  EXPECT_EQ(namesInFolder(), std::vector<std::string>{"session"});
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(SessionFileIoTest, WhatAGoneWriterLeftIsRemovedAndNothingElse) {
  const std::string gone = "session." + std::to_string(goneProcessId()) + ".new";
  const std::vector<std::string> kept = {
      "session.1.new",     // a process that runs
      "session.x12.new",   // not a process id
      "other.12345.new",   // beside another file
      "session.12345.old"  // not one of ours
  };
  for (const std::string& name : kept) writeFileIn(name);
  writeFileIn(gone);

  const SearchSession session({1, false}, 0, 0x100, image.data());
  std::string error;
  ASSERT_TRUE(saveSearchSession(path, session, error)) << error;
  std::vector<std::string> expected = kept;
  expected.push_back("session");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesInFolder(), expected);
}

}  // namespace
