// One `search next` step over the whole of console memory, the most a step ever compares: every
// address a candidate, as after `search new`. The comparison alone, the whole step (the
// comparison, the candidate bits and the undo record), and `search new eq VALUE`'s first scan
// with its test. Argument: the value size in bytes. The comparison runs beside a plain SSE2
// loop that makes the same bits. Then one period of a watch list over three blocks on the
// virtual adapter, its software time set against the time a real port takes, and the register
// accesses of a period and of a search step in spans beside those in whole blocks.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "adapter_sim/virtual_adapter.h"
#include "benchmarks/paired_timing.h"
#include "console_access/console_session.h"
#include "console_access/search_steps.h"
#include "console_access/span_access.h"
#include "console_access/watch_period.h"
#include "memory_tools/search_session.h"

namespace {

// Two scans of a game's memory: random contents, and a few thousand values that moved.
struct Scans {
  std::vector<std::uint8_t> first = std::vector<std::uint8_t>(kMemoryImageSize);
  std::vector<std::uint8_t> second;
  Scans() {
    std::mt19937 random(12);
    for (auto& byte : first) byte = static_cast<std::uint8_t>(random());
    second = first;
    std::uniform_int_distribution<std::size_t> where(0, kMemoryImageSize - 1);
    for (int i = 0; i < 5000; ++i) --second[where(random)];
  }
};

const Scans& scans() {
  static const Scans shared;
  return shared;
}

SearchValueType typeOf(const benchmark::State& state) {
  return {static_cast<unsigned>(state.range(0)), false};
}

void perMiB(benchmark::State& state) {
  state.counters["per_MiB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kMemoryImageSize / (1 << 20),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The plain loop: unsigned "decreased" on 16 bytes at a time, the sign flipped for a signed
// compare, the lanes' masks narrowed to bytes and gathered with a movemask.
template <unsigned kBytes>
void plainDecreasedBlock(const std::uint8_t* earlier, const std::uint8_t* current,
                         std::uint64_t* out) {
  const auto load = [](const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto less = [](__m128i a, __m128i b) {
    if constexpr (kBytes == 1) {
      const __m128i flip = _mm_set1_epi8(-128);
      return _mm_cmplt_epi8(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
    } else if constexpr (kBytes == 2) {
      const __m128i flip = _mm_set1_epi16(-32768);
      return _mm_cmplt_epi16(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
    } else {
      const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
      return _mm_cmplt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
    }
  };
  constexpr std::size_t kVectorsPer16Bits = kBytes;
  std::uint16_t bits[kBlockSize / 16 / kBytes];
  for (std::size_t group = 0; group < kBlockSize / 16 / kBytes; ++group) {
    const std::uint8_t* was = earlier + group * 16 * kVectorsPer16Bits;
    const std::uint8_t* now = current + group * 16 * kVectorsPer16Bits;
    __m128i mask;
    if constexpr (kBytes == 1) {
      mask = less(load(now), load(was));
    } else if constexpr (kBytes == 2) {
      mask = _mm_packs_epi16(less(load(now), load(was)), less(load(now + 16), load(was + 16)));
    } else {
      mask = _mm_packs_epi16(
          _mm_packs_epi32(less(load(now), load(was)), less(load(now + 16), load(was + 16))),
          _mm_packs_epi32(less(load(now + 32), load(was + 32)),
                          less(load(now + 48), load(was + 48))));
    }
    bits[group] = static_cast<std::uint16_t>(_mm_movemask_epi8(mask));
  }
  std::memcpy(out, bits, sizeof bits);
}

void plainDecreased(unsigned bytes, const std::uint8_t* earlier, const std::uint8_t* current,
                    std::uint64_t* out) {
  if (bytes == 1) return plainDecreasedBlock<1>(earlier, current, out);
  if (bytes == 2) return plainDecreasedBlock<2>(earlier, current, out);
  plainDecreasedBlock<4>(earlier, current, out);
}

void BM_CompareAllBlocks(benchmark::State& state) {
  const Scans& memory = scans();  // made before the clock starts, not in the first iteration
  const SearchValueType type = typeOf(state);
  const SearchCondition decreased{SearchTest::Decreased, 0};
  std::uint64_t holds[kSearchMaxWordsPerBlock];
  std::uint64_t plain[kSearchMaxWordsPerBlock];
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    const std::size_t at = block * kBlockSize;
    compareSearchBlock(type, decreased, memory.first.data() + at, memory.second.data() + at, holds);
    plainDecreased(type.bytes, memory.first.data() + at, memory.second.data() + at, plain);
    if (std::memcmp(holds, plain, kBlockSize / type.bytes / 8) != 0) {
      state.SkipWithError("the plain loop makes other bits");
      return;
    }
  }
  std::uint64_t kept = 0;
  PairedTiming timing;
  for (auto _ : state) {
    timing.project([&] {
      for (std::size_t block = 0; block < kBlockCount; ++block) {
        const std::size_t at = block * kBlockSize;
        compareSearchBlock(type, decreased, memory.first.data() + at, memory.second.data() + at,
                           holds);
        kept += holds[0];
      }
    });
    benchmark::DoNotOptimize(kept);
    timing.reference([&] {
      for (std::size_t block = 0; block < kBlockCount; ++block) {
        const std::size_t at = block * kBlockSize;
        plainDecreased(type.bytes, memory.first.data() + at, memory.second.data() + at, plain);
        kept += plain[0];
      }
    });
    benchmark::DoNotOptimize(kept);
  }
  timing.report(state, "sse2_loop");
}

void stepOverAllMemory(benchmark::State& state, SearchTest test) {
  SearchSession session(typeOf(state), 0, kMemoryImageSize, scans().first.data());
  std::uint64_t left = 0;
  for (auto _ : state) {
    left = session.step({test, 0}, SearchBaseline::Previous, scans().second.data()).candidatesLeft;
    benchmark::DoNotOptimize(left);
    // Back to every address a candidate, outside the time taken.
    state.PauseTiming();
    session.undo();
    state.ResumeTiming();
  }
  state.counters["candidates_left"] = static_cast<double>(left);
  perMiB(state);
}

void BM_StepDecreased(benchmark::State& state) {
  stepOverAllMemory(state, SearchTest::Decreased);
}
void BM_StepUnchanged(benchmark::State& state) {
  stepOverAllMemory(state, SearchTest::Unchanged);
}

// `search new eq 3` over all of memory: the session made and its candidates filtered.
void BM_FirstScanEqual(benchmark::State& state) {
  const Scans& memory = scans();
  std::uint64_t left = 0;
  for (auto _ : state) {
    const SearchSession session(typeOf(state), 0, kMemoryImageSize, memory.first.data(),
                                SearchCondition{SearchTest::Equal, 3});
    left = session.candidateCount();
    benchmark::DoNotOptimize(left);
  }
  state.counters["candidates_left"] = static_cast<double>(left);
  perMiB(state);
}

// An access of a real port takes some 2 us: the 716 of a three-entry period about 1.4 ms (the
// 8,414 of the same period in whole blocks about 17 ms).
constexpr double kPortSecondsPerAccess = 2e-6;

// Lives, hit points and a score in three blocks, lives and hit points frozen, each period one
// held run of a console session. Argument 1: the game pulls lives back before every period, so
// each writes and reads back one block; 0: every value holds and the period only reads.
void BM_WatchListPeriod(benchmark::State& state) {
  auto device = std::make_unique<VirtualAdapter>(0x378);
  VirtualAdapter& adapter = *device;
  ConsoleSession session;
  session.openOn(std::move(device), "378");
  WatchListProblem problem;
  const std::vector<WatchEntry> entries =
      readWatchList("801F1234 8 Lives = 9\n800B1F22 16s Hit points = 1000\n80100100 32 Score\n",
                    problem)
          .value();
  std::vector<std::uint8_t> image(kMemoryImageSize);
  const bool pulledBack = state.range(0) != 0;
  WatchPeriod period;
  const auto runPeriod = [&] {
    return session.runHeld(quietConsoleEvents(), [&](HeldRun& run) {
      return runWatchPeriod(run, entries, image, period);
    });
  };
  runPeriod();  // the frozen values in place
  const std::uint64_t before = adapter.portAccesses();
  for (auto _ : state) {
    if (pulledBack) adapter.memory()[0x1F1234] = 2;
    if (!runPeriod().ok() || period.blocksWritten != (pulledBack ? 1u : 0u)) {
      state.SkipWithError("the watch period failed on the virtual adapter");
    }
  }
  const double accesses = static_cast<double>(adapter.portAccesses() - before) /
                          static_cast<double>(state.iterations());
  state.counters["accesses_per_period"] = accesses;
  state.counters["port_ms_per_period"] = accesses * kPortSecondsPerAccess * 1e3;
  // The same period in whole blocks, once, after the timed ones.
  session.setWholeBlocks(true);
  if (pulledBack) adapter.memory()[0x1F1234] = 2;
  const std::uint64_t wholeBefore = adapter.portAccesses();
  runPeriod();
  const auto wholeBlocks = static_cast<double>(adapter.portAccesses() - wholeBefore);
  state.counters["accesses"] = accesses;
  state.counters["accesses_whole_blocks"] = wholeBlocks;
  state.counters["ratio"] = wholeBlocks / accesses;
}

// A `search next` step on the virtual adapter with N one-byte candidates 0x400 bytes apart
// (the argument), as the console layer reads them: the step's software time, and its register
// accesses beside those of the same step in whole blocks.
void BM_SearchNextOnTheWire(benchmark::State& state) {
  const auto candidates = static_cast<std::uint32_t>(state.range(0));
  const auto accessesOfStep = [&](bool wholeBlocks, bool timed) {
    auto device = std::make_unique<VirtualAdapter>(0x378);
    VirtualAdapter& adapter = *device;
    for (std::uint32_t i = 0; i < candidates; ++i) adapter.memory()[i * 0x400] = 7;
    ConsoleSession session;
    session.openOn(std::move(device), "378");
    SearchSteps steps;
    SearchStepResult result;
    steps.start(session, quietConsoleEvents(), {1, false}, {0, kMemoryImageSize},
                SearchCondition{SearchTest::Equal, 7});
    session.setWholeBlocks(wholeBlocks);
    const std::uint64_t before = adapter.portAccesses();
    if (!timed) {
      steps.next(session, quietConsoleEvents(), {SearchTest::Unchanged, 0},
                 SearchBaseline::Previous, result);
      return adapter.portAccesses() - before;
    }
    std::uint64_t stepsRun = 0;
    for (auto _ : state) {
      steps.next(session, quietConsoleEvents(), {SearchTest::Unchanged, 0},
                 SearchBaseline::Previous, result);
      ++stepsRun;
    }
    return (adapter.portAccesses() - before) / (stepsRun == 0 ? 1 : stepsRun);
  };
  const auto accesses = static_cast<double>(accessesOfStep(false, true));
  // The same step in whole blocks, once, after the timed ones.
  const auto wholeBlocks = static_cast<double>(accessesOfStep(true, false));
  state.counters["accesses"] = accesses;
  state.counters["accesses_whole_blocks"] = wholeBlocks;
  state.counters["ratio"] = wholeBlocks / accesses;
}

}  // namespace

BENCHMARK(BM_SearchNextOnTheWire)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScanEqual)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchListPeriod)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareAllBlocks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepDecreased)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepUnchanged)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
