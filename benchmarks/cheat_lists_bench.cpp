// Figures for import: a DuckStation list and a RetroArch list of the size of the largest
// collection files (thousands of cheats, most of them runnable) read, translated and written
// as our code file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cheat_lists/cheat_list_import.h"

namespace {

constexpr int kCheats = 5000;

// Cheats of two to five codes: writes, conditions, a repeater, DuckStation's own types, and
// every tenth one a joker code that switches it off.
std::string duckStationList() {
  std::string text;
  char line[96];
  for (int k = 0; k < kCheats; ++k) {
    std::snprintf(line, sizeof line, "[Group %d\\Cheat number %d]\nType = Gameshark\n", k / 50, k);
    text += line;
    const unsigned address = static_cast<unsigned>(k * 16) & 0x1FFFF0u;
    std::snprintf(line, sizeof line, "D0%06X 0001\n80%06X 03E7\n90%06X 12345678\n", address,
                  address + 2, address + 4);
    text += line;
    if (k % 10 == 0) text += "D4000000 0004\n";
    if (k % 7 == 0) {
      std::snprintf(line, sizeof line, "50000402 0001\n30%06X 0000\n", address + 8);
      text += line;
    }
    text += "\n";
  }
  return text;
}

std::string retroArchList() {
  std::string text = "cheats = " + std::to_string(kCheats) + "\n\n";
  char entry[256];
  for (int k = 0; k < kCheats; ++k) {
    const unsigned address = static_cast<unsigned>(k * 16) & 0x1FFFF0u;
    std::snprintf(entry, sizeof entry,
                  "cheat%d_desc = \"Cheat number %d\"\ncheat%d_code = \"80%06X 03E7+80%06X "
                  "0001+D0%06X 0001+30%06X 0063\"\ncheat%d_enable = %s\n\n",
                  k, k, k, address, address + 2, address + 4, address + 6, k,
                  k % 3 == 0 ? "true" : "false");
    text += entry;
  }
  return text;
}

void importList(benchmark::State& state, const std::string& list) {
  std::size_t written = 0;
  for (auto _ : state) {
    const ImportedList imported = importCheatList(list, std::nullopt, EnableChoice::Source);
    written = imported.file.bytes.size();
    benchmark::DoNotOptimize(written);
  }
  state.counters["cheats"] = kCheats;
  state.counters["list_bytes"] = static_cast<double>(list.size());
  state.counters["code_file_bytes"] = static_cast<double>(written);
}

void BM_ImportDuckStationList(benchmark::State& state) {
  importList(state, duckStationList());
}
BENCHMARK(BM_ImportDuckStationList)->Unit(benchmark::kMillisecond);

void BM_ImportRetroArchList(benchmark::State& state) {
  importList(state, retroArchList());
}
BENCHMARK(BM_ImportRetroArchList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
