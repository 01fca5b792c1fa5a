// The code interpreter: runs the code table, in table order, against the memory image.
// A failed comparison skips the next record, and on through up to four comparisons in a row.
#include "code_list/code_interpreter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "code_list/record_run.h"
#include "common/app_state.h"

namespace {

// The whole memory image, every byte as it stands.
struct ImageMemory {
  std::uint8_t load(std::uint32_t offset) const { return appState.memoryImage[offset]; }
  void store(std::uint32_t offset, std::uint8_t byte, record_run::RecordKind) {
    appState.memoryImage[offset] = byte;
  }
};

}  // namespace

std::span<const CodeRecord> codeTableRecords() {
  const CodeTable& table = appState.codeTable;
  return {table.records, std::min<std::size_t>(table.count, kCodeTableCapacity)};
}

void applyCodes() {
  ImageMemory image;
  record_run::runRecords(codeTableRecords(), image);
}

bool codeTypeActs(std::uint32_t type) {
  return record_run::recordKind(type) != record_run::RecordKind::None;
}
