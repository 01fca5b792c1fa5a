// The files of our own at their largest: a code search's session over the whole of memory and a
// backup of every block, saved and loaded, each beside a plain read of the file (load) or a
// plain write, flush and rename of the same bytes (save).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/paired_timing.h"
#include "common/app_state.h"
#include "memory_tools/memory_backup.h"
#include "memory_tools/search_session_file.h"

namespace {

// Each of the four benchmarks makes its file once before the loop, then has PairedTiming time the
// project's call and a plain system-call counterpart in turn within the same iteration. The save
// benchmarks read the project's file back first, so that the plain write gets the very same bytes.
// Scratch files lie in the temporary directory under names that carry the process id, which keeps
// two runs apart, and are removed after the loop. The session benchmarks share one session, while
// the backup benchmarks work from the global appState, which has to be filled first.
std::string scratchPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("zekucode-bench-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

// The seed is fixed, so every run works on the same bytes; the cast keeps the low 8 bits of each
// 32-bit number.
std::vector<std::uint8_t> randomImage() {
  std::vector<std::uint8_t> image(kMemoryImageSize);
  std::mt19937 random(7);
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  return image;
}

// The plain read: the file's bytes into a buffer of its size.
std::size_t plainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // Array new without an initializer leaves the bytes unset; a vector would zero them first and
  // add that to the time of the plain read.
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(size)]);
  // The lseek above left the file position at the end; pread takes its own offset, so no seek back
  // is needed.
  const ssize_t got = ::pread(fd, bytes.get(), static_cast<std::size_t>(size), 0);
  ::close(fd);
  // A short or failed read gives 0, the same as a file that does not open.
  return got == size ? static_cast<std::size_t>(got) : 0;
}

// The plain save: the bytes to a new file, flushed, renamed over the name.
bool plainWrite(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stands beside its target, so the rename stays within one directory.
  const std::string temporary = path + ".plain";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // A short write counts as a failure and skips the flush.
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
      ::fsync(fd) == 0;
  // close comes first in the chain so that the descriptor is released even after a failed write;
  // the rename runs only when everything before it worked, so a failure leaves the old file under
  // the name.
  return ::close(fd) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  readWholeFile(path, 1u << 30, bytes, error);
  return bytes;
}

// A search just begun over the whole of memory at 1 byte: every block in use, 2.4 MB.
const SearchSession& wholeMemorySession() {
  // Built on the first call, which both session benchmarks make before their loops, so its cost
  // stays out of the timings.
  static const SearchSession session(SearchValueType{1, false}, 0, kMemoryImageSize,
                                     randomImage().data());
  return session;
}

void BM_SessionLoad(benchmark::State& state) {
  const std::string path = scratchPath("load.zks");
  std::string error;
  if (!saveSearchSession(path, wholeMemorySession(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  PairedTiming timing;
  for (auto _ : state) {
    std::optional<SearchSession> session;
    // Starts as a failure, so that only the load itself can turn it into Ok.
    SavedFileCheck check = SavedFileCheck::CannotOpen;
    timing.project([&] { check = loadSearchSession(path, session, error); });
    if (check != SavedFileCheck::Ok) state.SkipWithError(error.c_str());
    std::size_t size = 0;
    timing.reference([&] { size = plainRead(path); });
    benchmark::DoNotOptimize(size);
  }
  timing.report(state, "plain_read");
  // Reads the file once more for its size, so it has to come before the remove.
  state.counters["file_bytes"] = static_cast<double>(fileBytes(path).size());
  std::remove(path.c_str());
}

void BM_SessionSave(benchmark::State& state) {
  const std::string path = scratchPath("save.zks");
  // A name of its own keeps the plain write from replacing the file that the project saves.
  const std::string plainPath = scratchPath("save-plain.zks");
  std::string error;
  saveSearchSession(path, wholeMemorySession(), error);
  const std::vector<std::uint8_t> bytes = fileBytes(path);
  PairedTiming timing;
  for (auto _ : state) {
    bool saved = false;
    timing.project([&] { saved = saveSearchSession(path, wholeMemorySession(), error); });
    if (!saved) state.SkipWithError(error.c_str());
    timing.reference([&] { saved = plainWrite(plainPath, bytes); });
    if (!saved) state.SkipWithError("the plain write failed");
  }
  timing.report(state, "plain_write");
  std::remove(path.c_str());
  std::remove(plainPath.c_str());
}

// A backup of every block: what a CODE SET over all of memory keeps.
void markEveryBlock() {
  const std::vector<std::uint8_t> image = randomImage();
  std::memcpy(appState.memoryImage, image.data(), kMemoryImageSize);
  // Sets every byte of the map to 1, whatever an earlier benchmark left there.
  std::memset(appState.dirtyBlockMap, 1, sizeof appState.dirtyBlockMap);
}

void BM_BackupLoad(benchmark::State& state) {
  markEveryBlock();
  const std::string path = scratchPath("load.zkb");
  std::string error;
  if (!writeBackupOfMarkedBlocks(path, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  PairedTiming timing;
  for (auto _ : state) {
    MemoryBackup backup;
    SavedFileCheck check = SavedFileCheck::CannotOpen;
    timing.project([&] { check = readBackupFile(path, backup, error); });
    if (check != SavedFileCheck::Ok) state.SkipWithError(error.c_str());
    std::size_t size = 0;
    timing.reference([&] { size = plainRead(path); });
    benchmark::DoNotOptimize(size);
  }
  timing.report(state, "plain_read");
  std::remove(path.c_str());
}

void BM_BackupSave(benchmark::State& state) {
  markEveryBlock();
  const std::string path = scratchPath("save.zkb");
  const std::string plainPath = scratchPath("save-plain.zkb");
  std::string error;
  writeBackupOfMarkedBlocks(path, error);
  const std::vector<std::uint8_t> bytes = fileBytes(path);
  PairedTiming timing;
  for (auto _ : state) {
    bool saved = false;
    timing.project([&] { saved = writeBackupOfMarkedBlocks(path, error); });
    if (!saved) state.SkipWithError(error.c_str());
    timing.reference([&] { saved = plainWrite(plainPath, bytes); });
    if (!saved) state.SkipWithError("the plain write failed");
  }
  timing.report(state, "plain_write");
  std::remove(path.c_str());
  std::remove(plainPath.c_str());
}

}  // namespace

// The library's own time per iteration covers both sides of a pair; the counters tell them apart.
BENCHMARK(BM_SessionLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackupSave)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
