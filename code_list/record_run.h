// The one definition of how code records run: what each type does to its byte or word, and
// how a failed comparison skips the records after it. Both the whole-image interpreter and
// the byte-exact run go through runRecords, over their own kind of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/app_state.h"

namespace record_run {

// One failed comparison skips at most this many records: the next one always, and on from a
// skipped comparison, so that up to four comparisons in a row guard the code after them.
inline constexpr std::size_t kMaxSkippedRecords = 4;

enum class RecordKind {
  None,        // does nothing when it runs
  Write,       // puts its value, whatever the byte or word held
  Mask,        // ANDs or ORs its value into the byte or word: reads it, then writes it
  Comparison,  // reads the byte or word; when the test fails, the records after it are skipped
};

inline RecordKind recordKind(std::uint32_t type) {
  switch (type) {
    case 0x30:
    case 0x80:
      return RecordKind::Write;
    case 0x31:
    case 0x32:
    case 0x81:
    case 0x82:
      return RecordKind::Mask;
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      return RecordKind::Comparison;
    default:
      return RecordKind::None;
  }
}

inline bool isComparison(std::uint32_t type) {
  return recordKind(type) == RecordKind::Comparison;
}

// The bytes a record acts on: its byte, or the two bytes of the word at its address with bit
// 0 cleared (so a word never crosses a block).
struct RecordBytes {
  std::uint32_t first;
  std::uint32_t count;
};

inline bool isWordType(std::uint32_t type) {
  return (type >= 0x80 && type <= 0x82) || (type >= 0xD0 && type <= 0xD3);
}

inline RecordBytes recordBytes(const CodeRecord& record) {
  if (isWordType(record.type)) return {record.address & ~1u, 2};
  return {record.address, 1};
}

// Whether the record runs at all: a record outside the image is passed over (the parser keeps
// such records out of the table; a table filled any other way must still never reach outside).
inline bool runsInImage(const CodeRecord& record) {
  return record.address < kMemoryImageSize;
}

inline bool compare(std::uint32_t kind, std::uint32_t current, std::uint32_t value) {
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

// Memory is anything with
//   std::uint8_t load(std::uint32_t offset);
//   void store(std::uint32_t offset, std::uint8_t byte, RecordKind kind);  // Write or Mask
template <class Memory>
std::uint32_t loadWord(Memory& memory, std::uint32_t wordOffset) {
  return static_cast<std::uint32_t>(memory.load(wordOffset)) |
         static_cast<std::uint32_t>(memory.load(wordOffset + 1)) << 8;
}

template <class Memory>
void storeWord(Memory& memory, std::uint32_t wordOffset, std::uint32_t word, RecordKind kind) {
  memory.store(wordOffset, static_cast<std::uint8_t>(word), kind);
  memory.store(wordOffset + 1, static_cast<std::uint8_t>(word >> 8), kind);
}

// Runs one record; false only for a comparison that fails.
template <class Memory>
bool runRecord(Memory& memory, const CodeRecord& record) {
  const std::uint32_t address = record.address;
  const std::uint32_t wordAddress = address & ~1u;
  const auto byteValue = static_cast<std::uint8_t>(record.value);
  switch (record.type) {
    case 0x30:
      memory.store(address, byteValue, RecordKind::Write);
      return true;
    case 0x31:
      memory.store(address, memory.load(address) & byteValue, RecordKind::Mask);
      return true;
    case 0x32:
      memory.store(address, memory.load(address) | byteValue, RecordKind::Mask);
      return true;
    case 0x80:
      storeWord(memory, wordAddress, record.value, RecordKind::Write);
      return true;
    case 0x81:
      storeWord(memory, wordAddress, loadWord(memory, wordAddress) & record.value,
                RecordKind::Mask);
      return true;
    case 0x82:
      storeWord(memory, wordAddress, loadWord(memory, wordAddress) | record.value,
                RecordKind::Mask);
      return true;
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
      return compare(record.type - 0xD0, loadWord(memory, wordAddress), record.value);
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
      return compare(record.type - 0xE0, memory.load(address), record.value);
    default:
      return true;
  }
}

// Runs the records in order over `memory`; each sees what the records before it left.
template <class Memory>
void runRecords(std::span<const CodeRecord> records, Memory& memory) {
  std::size_t next = 0;
  while (next < records.size()) {
    const CodeRecord& record = records[next++];
    if (!runsInImage(record) || runRecord(memory, record)) continue;
    for (std::size_t skipped = 0; skipped < kMaxSkippedRecords && next < records.size();
         ++skipped) {
      if (!isComparison(records[next++].type)) break;
    }
  }
}

// Whether some run of the table may skip records[index]: only the record right after a
// comparison can be, since a skip goes on from a skipped record only when it is a comparison.
inline bool maySkip(std::span<const CodeRecord> records, std::size_t index) {
  return index > 0 && isComparison(records[index - 1].type);
}

}  // namespace record_run
