// Fuzz target: arbitrary bytes as the code text, parsed and run against the memory image.
// Beyond the sanitizers it checks what the table promises its users and that text left
// behind the terminator never changes the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code_list/code_field.h"
#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"

namespace {

// Codes that must stay invisible when they lie behind the terminator.
constexpr char kStaleLine[] = "801F1234,1234\r\n";

CodeTable firstTable;
DirtyBlockMap firstBlocks;
char staleText[kCodeTextSize];

const bool staleTextReady = [] {
  for (std::size_t i = 0; i < kCodeTextSize; ++i) {
    staleText[i] = kStaleLine[i % (sizeof kStaleLine - 1)];
  }
  return true;
}();

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::size_t loadText(const std::uint8_t* data, std::size_t size, bool staleTail) {
  const std::size_t length = size < kCodeTextSize ? size : kCodeTextSize;
  if (staleTail) {
    require(staleTextReady);
    std::memcpy(appState.codeText, staleText, kCodeTextSize);
  } else {
    std::memset(appState.codeText, 0, kCodeTextSize);
  }
  std::memcpy(appState.codeText, data, length);
  if (length < kCodeTextSize) {
    appState.codeText[length] = '\0';
  }
  return length;
}

// The parse as the code format defines it, over a table without limits, with the limits
// applied afterwards: the parser's counted runs must give exactly the same table and report.
// Returns false when the text asks for too many records to check in reasonable time.
bool referenceParse(std::vector<CodeRecord>& kept, ParseReport& report) {
  const std::size_t length = strnlen(appState.codeText, kCodeTextSize);
  auto at = [&](std::size_t i) { return i < length ? appState.codeText[i] : '\0'; };
  auto field = [&](std::size_t from, std::size_t count) {
    std::string copy;
    for (std::size_t i = 0; i < count; ++i) {
      copy += at(from + i);
    }
    return std::strtoul(copy.c_str(), nullptr, 16);
  };
  std::vector<CodeRecord> all;
  bool pending = false;
  std::uint32_t n = 0, s = 0, d = 0;
  std::size_t p = 0;
  for (;;) {
    if (at(p + 8) == ',') {
      const auto type = static_cast<std::uint32_t>(field(p, 2));
      const unsigned long raw = field(p + 2, 6);
      const std::uint32_t address = raw >= 0x200000 ? 0 : static_cast<std::uint32_t>(raw);
      const auto value = static_cast<std::uint32_t>(field(p + 9, 4));
      all.push_back({type, address, value});
      std::uint32_t moved = address;
      if (pending) {
        pending = false;
        if (all.size() + n > 4000000) {
          return false;
        }
        for (std::uint32_t k = 0; k < n; ++k) {
          all.push_back({type, address + k * s, value + k * d});
        }
        moved = address + n * s;
      }
      if (all.back().type == 0x50) {
        pending = true;
        n = moved >> 8;
        s = moved & 0xFF;
        d = all.back().value;
        all.pop_back();
      }
    }
    p += 13;
    while (p < kCodeTextSize) {
      const char c = at(p);
      if (c == '\0') {
        break;
      }
      ++p;
      if (c == '\r' || c == '\n') {
        ++p;
        break;
      }
    }
    if (p >= kCodeTextSize || at(p) == '\0') {
      break;
    }
  }
  report = {};
  for (const CodeRecord& r : all) {
    if (r.address >= kMemoryImageSize) {
      ++report.droppedOverAddressLimit;
    } else if (kept.size() < kCodeTableCapacity) {
      kept.push_back(r);
    } else {
      ++report.droppedOverTableLimit;
    }
  }
  return true;
}

// The whole-window decode takes exactly the windows whose twelve field characters are hex
// digits, and reads their fields as the C library does.
void checkWindowReader(const char* window, bool sixteenReadable) {
  bool allHex = true;
  for (std::size_t at = 0; at < 13; ++at) {
    const char c = window[at];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (at != 8 && !hex) allHex = false;
  }
  std::uint32_t type = 0, address = 0, value = 0;
  const bool decoded = decodeCodeWindow(window, sixteenReadable, type, address, value);
  require(decoded == allHex);
  if (!decoded) return;
  require(type == readCodeFieldAsText(window, 2));
  require(address == readCodeFieldAsText(window + 2, 6));
  require(value == readCodeFieldAsText(window + 9, 4));
}

// The in-line field reader must read every field as the C library does, whatever its bytes.
void checkFieldReaders(const std::uint8_t* data, std::size_t size) {
  const char* chars = reinterpret_cast<const char*>(data);
  for (std::size_t at = 0; at < size; ++at) {
    if (at + 2 <= size) require(readCodeField<2>(chars + at) == readCodeFieldAsText(chars + at, 2));
    if (at + 4 <= size) require(readCodeField<4>(chars + at) == readCodeFieldAsText(chars + at, 4));
    if (at + 6 <= size) require(readCodeField<6>(chars + at) == readCodeFieldAsText(chars + at, 6));
    if (at + 13 <= size) checkWindowReader(chars + at, at + 16 <= size);
  }
}

void checkTable() {
  const CodeTable& table = appState.codeTable;
  require(table.count <= kCodeTableCapacity);
  std::size_t marked = 0;
  for (std::uint32_t i = 0; i < table.count; ++i) {
    require(table.records[i].address < kMemoryImageSize);
    require(appState.dirtyBlockMap[table.records[i].address / kBlockSize] == 1);
  }
  for (std::size_t b = 0; b < kBlockCount; ++b) {
    marked += appState.dirtyBlockMap[b];
  }
  require(marked <= table.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkFieldReaders(data, size < kCodeTextSize ? size : kCodeTextSize);
  loadText(data, size, false);
  clearDirtyBlockMap();
  const ParseReport report = parseCodeText();
  checkTable();
  std::vector<CodeRecord> reference;
  ParseReport referenceReport{};
  if (referenceParse(reference, referenceReport)) {
    require(report.droppedOverTableLimit == referenceReport.droppedOverTableLimit);
    require(report.droppedOverAddressLimit == referenceReport.droppedOverAddressLimit);
    require(appState.codeTable.count == reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
      const CodeRecord& a = appState.codeTable.records[i];
      require(a.type == reference[i].type && a.address == reference[i].address &&
              a.value == reference[i].value);
    }
  }
  std::memcpy(&firstTable, &appState.codeTable, sizeof firstTable);
  std::memcpy(firstBlocks, appState.dirtyBlockMap, sizeof firstBlocks);

  const std::size_t length = loadText(data, size, true);
  clearDirtyBlockMap();
  parseCodeText();
  require(std::memcmp(appState.codeText, data, length) == 0);
  require(appState.codeTable.count == firstTable.count);
  require(std::memcmp(appState.codeTable.records, firstTable.records,
                      firstTable.count * sizeof(CodeRecord)) == 0);
  require(std::memcmp(appState.dirtyBlockMap, firstBlocks, sizeof firstBlocks) == 0);

  applyCodes();
  return 0;
}
