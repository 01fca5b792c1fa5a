// Decoding a whole memory of console code: 2 MiB of words decoded with their kinds, and
// decoded and formatted, each against a plain loop that only reads the same words.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchmarks/paired_timing.h"
#include "code_analysis/mips_instruction.h"

namespace {

constexpr std::uint32_t kBase = 0x80000000;
constexpr std::size_t kWords = 2 * 1024 * 1024 / 4;

// Words as compiled code has them (stack frames, lui pairs, loads, stores, branches, calls,
// GTE work), with a share of data words between them.
std::vector<std::uint32_t> codeLikeWords() {
  static constexpr std::uint32_t kCommon[] = {
      0x27BDFFE8, 0xAFBF0010, 0x3C03801F, 0x94620004, 0x00000000, 0x2442FFFF, 0xA4620004,
      0x18400003, 0x0C004008, 0x03E00008, 0x8FBF0010, 0x27BD0018, 0x00801021, 0x24020064,
      0x10400005, 0x8F828010, 0x00431021, 0x00021080, 0x4A180001, 0x4802A000, 0x48C42000,
      0xC8820004, 0x1000FFF3, 0x00441023, 0x0062102A, 0x34420FFF, 0x0080F809, 0x40026000,
  };
  std::vector<std::uint32_t> words(kWords);
  std::uint32_t state = 12345;
  for (std::uint32_t& word : words) {
    state = state * 1664525u + 1013904223u;
    // One word in eight is data.
    word = (state >> 29) == 0 ? state : kCommon[(state >> 8) % std::size(kCommon)];
  }
  return words;
}

// The reference: one pass over the words that reads each of them.
std::uint32_t plainLoop(const std::vector<std::uint32_t>& words) {
  std::uint32_t sum = 0;
  for (std::uint32_t word : words) sum += word >> 26;
  return sum;
}

void BM_DecodeWithKinds(benchmark::State& state) {
  const std::vector<std::uint32_t> words = codeLikeWords();
  PairedTiming timing;
  for (auto _ : state) {
    timing.project([&] {
      std::uint32_t accesses = 0;
      for (std::size_t i = 0; i < words.size(); ++i) {
        const mips::Instruction in =
            mips::decodeInstruction(words[i], kBase + static_cast<std::uint32_t>(4 * i));
        accesses +=
            in.kind == mips::InstructionKind::Load || in.kind == mips::InstructionKind::Store;
      }
      benchmark::DoNotOptimize(accesses);
    });
    timing.reference([&] { benchmark::DoNotOptimize(plainLoop(words)); });
  }
  timing.report(state, "plain_loop");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_DecodeWithKinds)->Unit(benchmark::kMillisecond);

void BM_DecodeAndFormat(benchmark::State& state) {
  const std::vector<std::uint32_t> words = codeLikeWords();
  PairedTiming timing;
  for (auto _ : state) {
    timing.project([&] {
      std::size_t characters = 0;
      for (std::size_t i = 0; i < words.size(); ++i) {
        characters +=
            mips::formatInstruction(
                mips::decodeInstruction(words[i], kBase + static_cast<std::uint32_t>(4 * i)))
                .size();
      }
      benchmark::DoNotOptimize(characters);
    });
    timing.reference([&] { benchmark::DoNotOptimize(plainLoop(words)); });
  }
  timing.report(state, "plain_loop");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_DecodeAndFormat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
