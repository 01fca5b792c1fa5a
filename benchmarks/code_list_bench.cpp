// Figures for the code list: a maximal code text through the parser, and a full table of
// 8000 records through the interpreter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"

namespace {

// 102,399 characters: repeaters of 16 copies before code lines of every type, so the text
// asks for far more than 8000 records, then a comment up to the last character.
std::string maximalText() {
  static const char* const kTypes[] = {"30", "31", "32", "80", "81", "82", "D0",
                                       "D1", "D2", "D3", "E0", "E1", "E2", "E3"};
  std::string text;
  char line[64];
  for (unsigned i = 0; text.size() + 60 < kCodeTextSize - 1; ++i) {
    std::snprintf(line, sizeof line, "50001002,0001 repeat\r\n%s%06X,%04X code %u\r\n",
                  kTypes[i % 14], (i * 0x1F3u) & 0x1FFFFFu, i & 0xFFFFu, i);
    text += line;
  }
  text += "#";
  text.append(kCodeTextSize - 1 - text.size(), 'x');
  return text;
}

void BM_ParseMaximalText(benchmark::State& state) {
  const std::string text = maximalText();
  if (text.size() != kCodeTextSize - 1) {
    state.SkipWithError("the text is not maximal");
    return;
  }
  std::memcpy(appState.codeText, text.c_str(), text.size() + 1);
  ParseReport report{};
  for (auto _ : state) {
    report = parseCodeText();
    benchmark::DoNotOptimize(appState.codeTable.count);
  }
  state.counters["records"] = appState.codeTable.count;
  state.counters["droppedOverTable"] = report.droppedOverTableLimit;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseMaximalText);

// Every code type in turn over addresses spread across the image; about half of the
// comparisons fail and skip.
void BM_ApplyCodes8000Records(benchmark::State& state) {
  static const std::uint32_t kTypes[] = {0x30, 0x31, 0x32, 0x80, 0x81, 0x82, 0xD0,
                                         0xD1, 0xD2, 0xD3, 0xE0, 0xE1, 0xE2, 0xE3};
  CodeTable& table = appState.codeTable;
  for (std::uint32_t i = 0; i < kCodeTableCapacity; ++i) {
    table.records[i] = {kTypes[i % 14], (i * 0x10F1u) & 0x1FFFFFu, i * 0x3B};
  }
  table.count = kCodeTableCapacity;
  for (auto _ : state) {
    applyCodes();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCodeTableCapacity));
}
BENCHMARK(BM_ApplyCodes8000Records);

}  // namespace

BENCHMARK_MAIN();
