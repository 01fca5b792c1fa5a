// Fuzz target: arbitrary bytes as the code text, parsed and run against the memory image.
// Beyond the sanitizers it checks what the table promises its users and that text left
// behind the terminator never changes the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  loadText(data, size, false);
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  parseCodeText();
  checkTable();
  std::memcpy(&firstTable, &appState.codeTable, sizeof firstTable);
  std::memcpy(firstBlocks, appState.dirtyBlockMap, sizeof firstBlocks);

  const std::size_t length = loadText(data, size, true);
  std::memset(appState.dirtyBlockMap, 0, sizeof appState.dirtyBlockMap);
  parseCodeText();
  require(std::memcmp(appState.codeText, data, length) == 0);
  require(appState.codeTable.count == firstTable.count);
  require(std::memcmp(appState.codeTable.records, firstTable.records,
                      firstTable.count * sizeof(CodeRecord)) == 0);
  require(std::memcmp(appState.dirtyBlockMap, firstBlocks, sizeof firstBlocks) == 0);

  applyCodes();
  return 0;
}
