// Figures for the code list: the parser on a maximal code text and on the most plain lines
// that fit, each beside a plain loop that builds the same table, and a full table of 8000
// records through the interpreter.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "benchmarks/paired_timing.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"

namespace {

constexpr std::array<std::uint8_t, 256> kHexValue = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  return table;
}();

std::uint32_t hexDigits(const char* digits, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value = value << 4 | kHexValue[static_cast<unsigned char>(digits[i])];
  }
  return value;
}

struct PlainResult {
  CodeTable table;
  DirtyBlockMap blocks;
  std::uint32_t droppedOverTable;
};

// The plain loop: what any parse of text whose fields are all hex digits must do. It walks the
// lines once, reads each field with a table look-up per digit, expands the repeaters into the
// table, counts what does not fit and marks the blocks.
void plainParse(const char* text, PlainResult& out) {
  const std::size_t length = strnlen(text, kCodeTextSize);
  out.table.count = 0;
  out.droppedOverTable = 0;
  bool pending = false;
  std::uint32_t copies = 0, addressStep = 0, valueStep = 0;
  for (std::size_t at = 0; at + 13 <= length;) {
    const char* line = text + at;
    if (line[8] == ',') {
      const std::uint32_t type = hexDigits(line, 2);
      std::uint32_t address = hexDigits(line + 2, 6);
      if (address >= kMemoryImageSize) address = 0;
      const std::uint32_t value = hexDigits(line + 9, 4);
      const std::uint32_t taken = pending ? copies : 0;
      pending = false;
      std::uint32_t records = 1 + taken;
      if (type == 0x50) {
        --records;
        const std::uint32_t moved = address + taken * addressStep;
        pending = true;
        copies = moved >> 8;
        valueStep = taken == 0 ? value : value + (taken - 1) * valueStep;
        addressStep = moved & 0xFF;
      }
      for (std::uint32_t k = 0; k < records; ++k) {
        const std::uint32_t copy = k == 0 ? 0 : k - 1;
        const CodeRecord record{type, address + copy * addressStep, value + copy * valueStep};
        if (record.address >= kMemoryImageSize) continue;
        if (out.table.count == kCodeTableCapacity) {
          ++out.droppedOverTable;
          continue;
        }
        out.table.records[out.table.count++] = record;
        out.blocks[record.address / kBlockSize] = 1;
      }
    }
    at += 13;
    while (at < length && text[at] != '\r' && text[at] != '\n') ++at;
    at += 2;
  }
}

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

// 6,826 lines of 15 characters, "TTAAAAAA,VVVV" and CR LF, that yield a record each.
std::string plainLines() {
  std::string text;
  char line[32];
  for (unsigned i = 0; text.size() + 15 <= kCodeTextSize - 1; ++i) {
    std::snprintf(line, sizeof line, "%02X%06X,%04X\r\n", 0x30 + (i % 3), (i * 0x133u) & 0x1FFFFFu,
                  i & 0xFFFFu);
    text += line;
  }
  return text;
}

// The parser and the plain loop in turn on one text; the tables must agree.
void parseBesidePlainLoop(benchmark::State& state, const std::string& text) {
  std::memcpy(appState.codeText, text.c_str(), text.size() + 1);
  static PlainResult plain;
  std::memset(&plain, 0, sizeof plain);
  clearDirtyBlockMap();
  ParseReport report = parseCodeText();
  plainParse(appState.codeText, plain);
  if (appState.codeTable.count != plain.table.count ||
      std::memcmp(appState.codeTable.records, plain.table.records,
                  plain.table.count * sizeof(CodeRecord)) != 0 ||
      std::memcmp(appState.dirtyBlockMap, plain.blocks, sizeof plain.blocks) != 0 ||
      report.droppedOverTableLimit != plain.droppedOverTable) {
    state.SkipWithError("the plain loop builds another table");
    return;
  }
  PairedTiming timing;
  for (auto _ : state) {
    timing.project([&] { report = parseCodeText(); });
    benchmark::DoNotOptimize(appState.codeTable.count);
    timing.reference([&] { plainParse(appState.codeText, plain); });
    benchmark::DoNotOptimize(plain.table.count);
  }
  timing.report(state, "plain_loop");
  state.counters["records"] = appState.codeTable.count;
  state.counters["droppedOverTable"] = report.droppedOverTableLimit;
}

void BM_ParseMaximalText(benchmark::State& state) {
  const std::string text = maximalText();
  if (text.size() != kCodeTextSize - 1) {
    state.SkipWithError("the text is not maximal");
    return;
  }
  parseBesidePlainLoop(state, text);
}
BENCHMARK(BM_ParseMaximalText);

void BM_ParsePlainLines(benchmark::State& state) {
  parseBesidePlainLoop(state, plainLines());
}
BENCHMARK(BM_ParsePlainLines);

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
