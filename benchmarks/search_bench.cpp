// One `search next` step over the whole of console memory, the most a step ever compares: every
// address a candidate, as after `search new`. The comparison alone, and the whole step (the
// comparison, the candidate bits and the undo record). Argument: the value size in bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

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

void BM_CompareAllBlocks(benchmark::State& state) {
  const Scans& memory = scans();  // made before the clock starts, not in the first iteration
  const SearchValueType type = typeOf(state);
  const SearchCondition decreased{SearchTest::Decreased, 0};
  std::uint64_t holds[kSearchMaxWordsPerBlock];
  std::uint64_t kept = 0;
  for (auto _ : state) {
    for (std::size_t block = 0; block < kBlockCount; ++block) {
      const std::size_t at = block * kBlockSize;
      compareSearchBlock(type, decreased, memory.first.data() + at, memory.second.data() + at,
                         holds);
      kept += holds[0];
    }
    benchmark::DoNotOptimize(kept);
  }
  perMiB(state);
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

}  // namespace

BENCHMARK(BM_CompareAllBlocks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepDecreased)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepUnchanged)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
