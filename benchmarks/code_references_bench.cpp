// "Who writes this?" over a whole memory: the gp search and the reference scan of 2 MiB of
// console code for one value, against a plain loop that only reads the same words.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchmarks/paired_timing.h"
#include "code_analysis/code_references.h"

namespace {

constexpr std::uint32_t kBase = 0x80000000;
constexpr std::size_t kWords = 2 * 1024 * 1024 / 4;
constexpr std::uint32_t kLives = 0x801F1234;

// Compiled-looking code: functions of a few dozen words (a frame, lui/addiu pairs, loads and
// stores through them and through gp, forward branches and a loop, calls, a return), with one
// stretch in eight of data words between them, and a start-up that sets gp.
std::vector<std::uint8_t> codeLikeMemory() {
  std::vector<std::uint32_t> words;
  words.reserve(kWords);
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  words.insert(words.end(), {0x3C1C801F, 0x279C7FF0});  // lui gp / addiu gp: 801F7FF0
  while (words.size() < kWords) {
    if ((next() >> 29) == 0) {
      for (std::uint32_t n = next() % 64; n > 0; --n) words.push_back(next());
      continue;
    }
    const auto here = static_cast<std::uint32_t>(words.size());
    const std::uint32_t high = 0x801F0000u | (next() >> 28);
    words.insert(words.end(), {0x27BDFFE8, 0xAFBF0010, 0x3C020000 | (high >> 16 & 0xFFFF)});
    for (std::uint32_t n = 4 + next() % 24; n > 0; --n) {
      const std::uint32_t low = next() >> 20 & 0x0FFC;
      switch (next() >> 29) {
        case 0:
          words.push_back(0x8C430000 | low);  // lw v1,low(v0)
          break;
        case 1:
          words.push_back(0xAC430000 | low);  // sw v1,low(v0)
          break;
        case 2:
          words.push_back(0x8F838000 | low);  // lw v1,-32768+low(gp)
          break;
        case 3:
          words.push_back(0x24420000 | low);  // addiu v0,v0,low
          break;
        case 4:
          words.push_back(0x14600002);  // bnez v1, two words on
          words.push_back(0x00000000);
          break;
        case 5:
          words.push_back(0x0C000000 | static_cast<std::uint32_t>(next() % kWords));  // jal
          words.push_back(0x00000000);
          break;
        default:
          words.push_back(0x00621021);  // addu v0,v1,v0
          break;
      }
    }
    // A loop back to the function's start, then the return.
    const auto loopBranch = static_cast<std::uint32_t>(words.size());
    const std::uint32_t backwards = (here - (loopBranch + 1)) & 0xFFFF;
    words.insert(words.end(),
                 {0x14600000 | backwards, 0x00000000, 0x8FBF0010, 0x03E00008, 0x27BD0018});
  }
  words.resize(kWords);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 * kWords);
  for (std::uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return bytes;
}

// The reference: one pass that reads every word.
std::uint32_t plainLoop(const std::vector<std::uint8_t>& bytes) {
  const mips::CodeImage code{bytes, kBase};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < code.wordCount(); ++i) sum += code.wordAt(i) >> 26;
  return sum;
}

void BM_WholeMemoryXref(benchmark::State& state) {
  const std::vector<std::uint8_t> memory = codeLikeMemory();
  const mips::CodeImage code{memory, kBase};
  PairedTiming timing;
  std::size_t found = 0;
  for (auto _ : state) {
    timing.project([&] {
      const auto gp = mips::findGpSetting(code);
      found =
          mips::findCodeReferences(code, {kLives, 1}, gp ? std::optional(gp->value) : std::nullopt)
              .size();
      benchmark::DoNotOptimize(found);
    });
    timing.reference([&] { benchmark::DoNotOptimize(plainLoop(memory)); });
  }
  timing.report(state, "plain_loop");
  state.counters["references"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWords));
}
BENCHMARK(BM_WholeMemoryXref)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
