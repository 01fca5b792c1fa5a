// The byte-exact run: which bytes the codes must read, and the run over those bytes alone.
#include "code_list/exact_code_run.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "code_list/record_run.h"

using record_run::RecordKind;

std::vector<std::uint32_t> bytesCodesRead(std::span<const CodeRecord> records) {
  // The bytes a plain write has put on every way through the table so far.
  std::unordered_set<std::uint32_t> surelyPut;
  std::unordered_set<std::uint32_t> read;
  for (std::size_t index = 0; index < records.size(); ++index) {
    const CodeRecord& record = records[index];
    if (!record_run::runsInImage(record)) continue;
    const RecordKind kind = record_run::recordKind(record.type);
    const record_run::RecordBytes bytes = record_run::recordBytes(record);
    for (std::uint32_t i = 0; i < bytes.count; ++i) {
      const std::uint32_t offset = bytes.first + i;
      if (kind == RecordKind::Mask || kind == RecordKind::Comparison) {
        if (!surelyPut.contains(offset)) read.insert(offset);
      } else if (kind == RecordKind::Write && !record_run::maySkip(records, index)) {
        surelyPut.insert(offset);
      }
    }
  }
  std::vector<std::uint32_t> offsets(read.begin(), read.end());
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

namespace {

// The bytes a run knows: as read, and as the records have left them.
class SparseMemory {
 public:
  explicit SparseMemory(std::span<const ImageByte> read) {
    bytes_.reserve(read.size());
    for (const ImageByte& byte : read) bytes_[byte.offset] = {byte.value, byte.value};
  }

  std::uint8_t load(std::uint32_t offset) {
    const auto known = bytes_.find(offset);
    if (known != bytes_.end()) return known->second.value;
    ++unknownLooks_;
    return 0;
  }

  void store(std::uint32_t offset, std::uint8_t value, RecordKind kind) {
    Byte& byte = bytes_[offset];
    byte.value = value;
    byte.put = byte.put || kind == RecordKind::Write;
    byte.changed = true;
  }

  ExactRun result() const {
    ExactRun run;
    run.unknownLooks = unknownLooks_;
    for (const auto& [offset, byte] : bytes_) {
      if (byte.put || (byte.changed && byte.value != byte.asRead)) {
        run.writes.push_back({offset, byte.value});
      }
    }
    std::sort(run.writes.begin(), run.writes.end(),
              [](const ImageByte& a, const ImageByte& b) { return a.offset < b.offset; });
    return run;
  }

 private:
  struct Byte {
    std::uint8_t value = 0;
    std::uint8_t asRead = 0;  // a byte the run did not read is written only when put
    bool put = false;         // a plain write put it
    bool changed = false;     // a record stored it
  };

  std::unordered_map<std::uint32_t, Byte> bytes_;
  std::uint32_t unknownLooks_ = 0;
};

}  // namespace

ExactRun runCodesExact(std::span<const CodeRecord> records, std::span<const ImageByte> read) {
  SparseMemory memory(read);
  record_run::runRecords(records, memory);
  return memory.result();
}
