// A full CODE SET over all 8192 blocks, read pass, codes and write pass, on the virtual
// adapter with zero latency: port accesses per block and host time per port access, with
// the link's own share measured apart from the adapter model's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "adapter_link/forwarding_port_device.h"
#include "adapter_link/image_transfer.h"
#include "adapter_link/port_device.h"
#include "adapter_sim/virtual_adapter.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"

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

}  // namespace

BENCHMARK(BM_CodeSetOnVirtualAdapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSetOnReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayDeviceAlone)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
