// The code interpreter: runs the code table, in table order, against the memory image.
// A failed comparison skips the next record, and on through up to four comparisons in a row.
#include "code_list/code_interpreter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/app_state.h"

namespace {

constexpr std::size_t kMaxSkippedRecords = 4;

bool isComparison(std::uint32_t type) {
  return (type >= 0xD0 && type <= 0xD3) || (type >= 0xE0 && type <= 0xE3);
}

bool isChange(std::uint32_t type) {
  return (type >= 0x30 && type <= 0x32) || (type >= 0x80 && type <= 0x82);
}

std::uint32_t readWord(std::uint32_t wordAddress) {
  return static_cast<std::uint32_t>(appState.memoryImage[wordAddress]) |
         static_cast<std::uint32_t>(appState.memoryImage[wordAddress + 1]) << 8;
}

void writeWord(std::uint32_t wordAddress, std::uint32_t word) {
  appState.memoryImage[wordAddress] = static_cast<std::uint8_t>(word);
  appState.memoryImage[wordAddress + 1] = static_cast<std::uint8_t>(word >> 8);
}

bool compare(std::uint32_t kind, std::uint32_t current, std::uint32_t value) {
  switch (kind) {
    case 0:
      return current == value;
    case 1:
      return current != value;
    case 2:
      return current < value;
    default:
      return current > value;
  }
}

// Runs one record; returns false only for a comparison that fails.
bool runRecord(const CodeRecord& record) {
  const std::uint32_t address = record.address;
  const std::uint32_t wordAddress = address & ~1u;
  std::uint8_t& byte = appState.memoryImage[address];
  const auto byteValue = static_cast<std::uint8_t>(record.value);
  switch (record.type) {
    case 0x30:
      byte = byteValue;
      return true;
    case 0x31:
      byte &= byteValue;
      return true;
    case 0x32:
      byte |= byteValue;
      return true;
    case 0x80:
      writeWord(wordAddress, record.value);
      return true;
    case 0x81:
      writeWord(wordAddress, readWord(wordAddress) & record.value);
      return true;
    case 0x82:
      writeWord(wordAddress, readWord(wordAddress) | record.value);
      return true;
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
      return compare(record.type - 0xD0, readWord(wordAddress), record.value);
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      return compare(record.type - 0xE0, byte, record.value);
    default:
      return true;
  }
}

}  // namespace

void applyCodes() {
  const CodeTable& table = appState.codeTable;
  const std::size_t count = std::min<std::size_t>(table.count, kCodeTableCapacity);
  std::size_t next = 0;
  while (next < count) {
    const CodeRecord& record = table.records[next++];
    // The parser keeps such records out of the table; a table filled any other way must
    // still never reach outside the image.
    if (record.address >= kMemoryImageSize) {
      continue;
    }
    if (runRecord(record)) {
      continue;
    }
    for (std::size_t skipped = 0; skipped < kMaxSkippedRecords && next < count; ++skipped) {
      if (!isComparison(table.records[next++].type)) {
        break;
      }
    }
  }
}

bool codeTypeActs(std::uint32_t type) {
  return isChange(type) || isComparison(type);
}
