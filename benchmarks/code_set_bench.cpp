// A full CODE SET over all 8192 blocks, read pass, codes and write pass, on the virtual
// adapter with zero latency: port accesses per block and host time per port access, with
// the link's own share measured apart from the adapter model's. And `zekucode-cli set` of one
// block on the virtual adapter, a whole process, beside `zekucode-cli --version`. Then code
// lists applied byte-exact in a console session, their register accesses beside those of
// CODE SET in whole blocks of the same list.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adapter_link/forwarding_port_device.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "benchmarks/paired_timing.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "console_access/code_set_run.h"
#include "console_access/console_session.h"
#include "console_access/exact_code_set.h"
#include "tests/code_list/code_list_generator.h"

namespace {

constexpr std::uint16_t kPort = 0x378;

// The least a clean block conversation can cost at zero latency. A nibble exchange is one
// look at the line, the offer, one poll that finds the line up, the read of the answer and
// the drop: 5 accesses. The probe skips the look: 4. A conversation is the probe, the 276
// bytes of the block command and the 4 bytes of the exit command, two nibbles each.
constexpr std::uint64_t kNibbleAccesses = 5;
constexpr std::uint64_t kProbeAccesses = 4;
constexpr std::uint64_t kBlockConversationAccesses =
    kProbeAccesses + (276 + 4) * 2 * kNibbleAccesses;  // 2804
constexpr std::uint64_t kSelectPortAccesses = 2;
constexpr std::uint64_t kCodeSetAccesses =
    kSelectPortAccesses + 2 * kBlockCount * kBlockConversationAccesses;

void noReport(StatusCode) {}

void prepareCodeSet() {
  std::memset(&appState, 0, sizeof appState);
  std::strcpy(appState.codeText,
              "801F1234,1234 test1\r\n301F1233,0012 test2\r\n50000410,0000\r\n"
              "301F00F0,0001\r\n");
  appState.portBase = kPort;
  parseCodeText();
  // Every block, not only those the codes touch: the code table cannot address all 8192.
  std::memset(appState.dirtyBlockMap, 1, sizeof appState.dirtyBlockMap);
}

bool runCodeSet() {
  if (readDirtyBlocks(noReport) != 0) return false;
  applyCodes();
  return writeDirtyBlocks(noReport) == 0;
}

// Plays back the status bytes that the model gave during one CODE SET. The link, being
// deterministic, makes the same accesses again, so this is the cheapest device that can
// carry a whole CODE SET: what it adds per access is one indirect call and one array load.
class ReplayDevice : public PortDevice {
 public:
  explicit ReplayDevice(std::vector<std::uint8_t> script) : script_(std::move(script)) {}
  void rewind() { next_ = 0; }
  std::uint64_t accesses() const { return accesses_; }
  bool claim(std::uint16_t address) override { return address == kPort; }
  std::uint8_t readByte(std::uint16_t) override {
    ++accesses_;
    return script_[next_++];
  }
  void writeByte(std::uint16_t, std::uint8_t) override { ++accesses_; }
  const char* failureReason() const override { return ""; }
  bool beginExclusiveUse(std::uint16_t, std::uint32_t) override { return true; }
  void endExclusiveUse() override {}

 private:
  std::vector<std::uint8_t> script_;
  std::size_t next_ = 0;
  std::uint64_t accesses_ = 0;
};

// Records the model's status bytes for the replay.
class RecordingDevice : public ForwardingPortDevice {
 public:
  explicit RecordingDevice(PortDevice& inner) : ForwardingPortDevice(inner) {}
  std::vector<std::uint8_t> statusBytes;
  std::uint8_t readByte(std::uint16_t address) override {
    const std::uint8_t value = ForwardingPortDevice::readByte(address);
    statusBytes.push_back(value);
    return value;
  }
};

void setCounters(benchmark::State& state, std::uint64_t accesses) {
  const double codeSets = static_cast<double>(state.iterations());
  state.counters["accesses_per_block_conversation"] =
      (static_cast<double>(accesses) - codeSets * static_cast<double>(kSelectPortAccesses)) /
      codeSets / (2.0 * kBlockCount);
  state.counters["time_per_access"] = benchmark::Counter(
      static_cast<double>(accesses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The link driving the full model: what a -sim program pays.
void BM_CodeSetOnVirtualAdapter(benchmark::State& state) {
  VirtualAdapter adapter(kPort);
  usePortDevice(&adapter);
  prepareCodeSet();
  const std::uint64_t before = adapter.portAccesses();
  for (auto _ : state) {
    if (!runCodeSet()) state.SkipWithError("CODE SET failed on the virtual adapter");
  }
  const std::uint64_t accesses = adapter.portAccesses() - before;
  if (accesses != kCodeSetAccesses * static_cast<std::uint64_t>(state.iterations())) {
    state.SkipWithError("port accesses differ from the computed minimum");
  }
  setCounters(state, accesses);
  usePortDevice(nullptr);
}

std::vector<std::uint8_t> recordCodeSet() {
  VirtualAdapter adapter(kPort);
  RecordingDevice recorder(adapter);
  usePortDevice(&recorder);
  prepareCodeSet();
  runCodeSet();
  usePortDevice(nullptr);
  return std::move(recorder.statusBytes);
}

// The link driving the replay: the link's own cost plus one trivial device.
void BM_CodeSetOnReplay(benchmark::State& state) {
  ReplayDevice replay(recordCodeSet());
  usePortDevice(&replay);
  prepareCodeSet();
  for (auto _ : state) {
    replay.rewind();
    if (!runCodeSet()) state.SkipWithError("CODE SET failed on the replay");
  }
  if (replay.accesses() != kCodeSetAccesses * static_cast<std::uint64_t>(state.iterations())) {
    state.SkipWithError("port accesses differ from the computed minimum");
  }
  setCounters(state, replay.accesses());
  usePortDevice(nullptr);
}

// The replay device alone, called through the seam in the link's pattern of one nibble
// exchange (read, offer, poll, answer read, drop) once per recorded triple of status reads:
// the share of BM_CodeSetOnReplay that is not the link's.
void BM_ReplayDeviceAlone(benchmark::State& state) {
  std::vector<std::uint8_t> script = recordCodeSet();
  const std::uint64_t nibbleExchanges = script.size() / 3;
  ReplayDevice replay(std::move(script));
  PortDevice* device = &replay;
  for (auto _ : state) {
    replay.rewind();
    benchmark::DoNotOptimize(device);
    std::uint8_t seen = 0;
    for (std::uint64_t i = 0; i < nibbleExchanges; ++i) {
      seen ^= device->readByte(kPort + 1);
      device->writeByte(kPort, 0x10);
      seen ^= device->readByte(kPort + 1);
      seen ^= device->readByte(kPort + 1);
      device->writeByte(kPort, 0x00);
    }
    benchmark::DoNotOptimize(seen);
  }
  state.counters["time_per_access"] =
      benchmark::Counter(static_cast<double>(replay.accesses()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same CODE SET on the full model and on the replay in turn: the ratio is the model's cost
// per register access over the cheapest device's, the link's share included in both.
void BM_VirtualAdapterBesideReplay(benchmark::State& state) {
  ReplayDevice replay(recordCodeSet());
  VirtualAdapter adapter(kPort);
  prepareCodeSet();
  PairedTiming timing;
  bool done = true;
  for (auto _ : state) {
    usePortDevice(&adapter);
    timing.project([&] { done = runCodeSet() && done; });
    usePortDevice(&replay);
    replay.rewind();
    timing.reference([&] { done = runCodeSet() && done; });
  }
  usePortDevice(nullptr);
  if (!done) state.SkipWithError("a CODE SET failed");
  timing.report(state, "replay");
}

// Runs a program to its end with its output thrown away; its exit status, or -1.
int runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One block set by a whole `zekucode-cli` process on a memory file, beside the cheapest run
// of the same program: the ratio is what opening the adapter and the one block add.
void BM_SetOneBlockBesideVersion(benchmark::State& state) {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string cli = (bin / "zekucode-cli").string();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zekucode-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string ram = (folder / "console.ram").string();
  const std::string codes = (folder / "one.cod").string();
  std::ofstream(codes) << "801F1234,1234 one block\r\n";
  const std::vector<std::string> set = {cli, "--sim", ram, "set", codes};
  const std::vector<std::string> version = {cli, "--version"};
  if (runProgram(set) != 0 || runProgram(version) != 0) {
    state.SkipWithError("zekucode-cli did not run beside this program");
    std::filesystem::remove_all(folder);
    return;
  }
  PairedTiming timing;
  int failures = 0;
  for (auto _ : state) {
    timing.project([&] { failures += runProgram(set) != 0; });
    timing.reference([&] { failures += runProgram(version) != 0; });
  }
  if (failures != 0) state.SkipWithError("a run of zekucode-cli failed");
  timing.report(state, "version");
  std::filesystem::remove_all(folder);
}

// A game's cheats: a condition that holds over a word, AND/OR codes on bytes that need them, a
// repeater over one block and a condition on a byte that an earlier code wrote.
constexpr const char* kGameCheats =
    "D01F1300,0005\r\n801F1236,ABCD\r\n321F1301,0080\r\n311F1302,00F0\r\n"
    "50000A02,0100\r\n30010000,0055\r\nE01F1236,00CD\r\n301F2001,0077\r\n";

std::string benchCodeList(std::int64_t which) {
  return which == 0 ? tenPlainCodesInTenBlocks() : kGameCheats;
}

// The memory every run starts from: a pattern, with the condition's word in place.
void fillStartMemory(std::uint8_t* memory) {
  for (std::size_t i = 0; i < kMemoryImageSize; ++i) memory[i] = static_cast<std::uint8_t>(i * 13);
  memory[0x1F1300] = 0x05;
  memory[0x1F1301] = 0x00;
}

// Argument 0: the list (0 ten plain codes in ten blocks, 1 a game's cheats); argument 1: 1 for
// verified writes. Each run starts from the same memory; the byte-exact runs are timed, one
// CODE SET in whole blocks follows untimed and must leave the same memory.
void BM_ExactCodeSetBesideWholeBlocks(benchmark::State& state) {
  auto device = std::make_unique<VirtualAdapter>(kPort);
  VirtualAdapter& adapter = *device;
  ConsoleSession session;
  session.openOn(std::move(device), "378");
  const std::string codes = benchCodeList(state.range(0));
  const CodeSetWrite write = state.range(1) != 0 ? CodeSetWrite::Verified : CodeSetWrite::Plain;
  planCodeSet(codes.c_str());
  const auto exactRun = [&](HeldRun& run) {
    ExactCodeSetResult result;
    return runExactCodeSet(run, codeTableRecords(), write, result);
  };
  std::uint64_t accesses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillStartMemory(adapter.memory());
    const std::uint64_t before = adapter.portAccesses();
    state.ResumeTiming();
    if (!session.runHeld(quietConsoleEvents(), exactRun).ok()) {
      state.SkipWithError("the byte-exact run failed on the virtual adapter");
      return;
    }
    accesses = adapter.portAccesses() - before;
  }
  const std::vector<std::uint8_t> exactMemory(adapter.memory(),
                                              adapter.memory() + kMemoryImageSize);
  fillStartMemory(adapter.memory());
  const std::uint64_t wholeBefore = adapter.portAccesses();
  if (!session
           .runHeld(quietConsoleEvents(),
                    [&](HeldRun& run) { return runPlannedCodeSet(run, {}, write); })
           .ok()) {
    state.SkipWithError("CODE SET failed on the virtual adapter");
    return;
  }
  const std::uint64_t wholeBlocks = adapter.portAccesses() - wholeBefore;
  if (!std::equal(exactMemory.begin(), exactMemory.end(), adapter.memory())) {
    state.SkipWithError("the byte-exact run left other memory than CODE SET");
    return;
  }
  state.counters["accesses"] = static_cast<double>(accesses);
  state.counters["accesses_whole_blocks"] = static_cast<double>(wholeBlocks);
  state.counters["ratio"] = static_cast<double>(wholeBlocks) / static_cast<double>(accesses);
}

}  // namespace

BENCHMARK(BM_VirtualAdapterBesideReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetOneBlockBesideVersion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSetOnVirtualAdapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSetOnReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayDeviceAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCodeSetBesideWholeBlocks)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
