// The byte-exact CODE SET: the read of the looked-at bytes and the write of the written ones
// as span passes around the pure run.
#include "console_access/exact_code_set.h"

#include "code_list/exact_code_run.h"
#include "console_access/span_access.h"

namespace {

// Reads what the codes look at into appState.memoryImage and runs them over it.
ConsoleOutcome readAndRun(HeldRun& run, std::span<const CodeRecord> records,
                          ExactCodeSetResult& result) {
  result = {};
  const std::vector<std::uint32_t> offsets = bytesCodesRead(records);
  SpanSet looked;
  for (const std::uint32_t offset : offsets) looked.add({offset, 1});
  const ConsoleOutcome read = readSpans(run, looked, {appState.memoryImage, kMemoryImageSize});
  if (!read.ok()) return read;
  // The copy pairs each offset with its byte, so the run works on these pairs and the image keeps
  // the bytes as read.
  std::vector<ImageByte> asRead;
  asRead.reserve(offsets.size());
  for (const std::uint32_t offset : offsets) {
    asRead.push_back({offset, appState.memoryImage[offset]});
  }
  result.bytesRead = offsets.size();
  const ExactRun exact = runCodesExact(records, asRead);
  // One cursor walks the read offsets beside the writes and never moves back, so both lists must
  // be in ascending order. With reads at 10 and 20 (hex) and writes at 18 and 20, the write at 18
  // moves the cursor on to 20 and counts as not read; the write at 20 then matches.
  std::size_t nextRead = 0;
  for (const ImageByte& write : exact.writes) {
    while (nextRead < offsets.size() && offsets[nextRead] < write.offset) ++nextRead;
    const bool wasRead = nextRead < offsets.size() && offsets[nextRead] == write.offset;
    // An unread byte reports 0, since the image there may hold leftovers of an earlier run.
    result.writes.push_back({kConsoleMemoryBase + write.offset, write.value, wasRead,
                             wasRead ? appState.memoryImage[write.offset] : std::uint8_t{0}});
  }
  return read;
}

}  // namespace

ConsoleOutcome runExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                               CodeSetWrite write, ExactCodeSetResult& result) {
  const ConsoleOutcome read = readAndRun(run, records, result);
  if (!read.ok()) return read;
  SpanSet written;
  for (const ExactWrite& byte : result.writes) {
    const std::uint32_t offset = byte.address - kConsoleMemoryBase;
    // The write pass takes its bytes from the image, so the new values go in first; from here on
    // only result.writes still has the old ones.
    appState.memoryImage[offset] = byte.value;
    written.add({offset, 1});
  }
  return writeSpansVerified(run, written, {appState.memoryImage, kMemoryImageSize},
                            write == CodeSetWrite::Verified);
}

ConsoleOutcome dryRunExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                                  ExactCodeSetResult& result) {
  return readAndRun(run, records, result);
}
