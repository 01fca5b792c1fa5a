// The byte-exact CODE SET: the read of the looked-at bytes and the write of the written ones
// as span passes around the pure run.
#include "console_access/exact_code_set.h"

#include "code_list/exact_code_run.h"
#include "console_access/span_access.h"

namespace {

// Reads what the codes look at, and `alsoRead`, into appState.memoryImage and runs the codes
// over it.
ConsoleOutcome readAndRun(HeldRun& run, std::span<const CodeRecord> records,
                          std::span<const std::uint32_t> alsoRead, ExactCodeSetResult& result) {
  result = {};
  const std::vector<std::uint32_t> looked = bytesCodesRead(records);
  SpanSet spans;
  for (const std::uint32_t offset : looked) spans.add({offset, 1});
  for (const std::uint32_t offset : alsoRead) spans.add({offset, 1});
  const ConsoleOutcome read = readSpans(run, spans, {appState.memoryImage, kMemoryImageSize});
  if (!read.ok()) return read;
  for (const ByteSpan& span : spans.spans()) {
    for (std::uint32_t offset = span.offset; offset < span.end(); ++offset) {
      result.read.push_back({offset, appState.memoryImage[offset]});
    }
  }
  const ExactRun exact = runCodesExact(records, result.read);
  std::size_t nextRead = 0;
  for (const ImageByte& write : exact.writes) {
    while (nextRead < result.read.size() && result.read[nextRead].offset < write.offset) {
      ++nextRead;
    }
    const bool wasRead =
        nextRead < result.read.size() && result.read[nextRead].offset == write.offset;
    result.writes.push_back({kConsoleMemoryBase + write.offset, write.value, wasRead,
                             wasRead ? result.read[nextRead].value : std::uint8_t{0}});
  }
  return read;
}

}  // namespace

ConsoleOutcome runExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                               CodeSetWrite write, ExactCodeSetResult& result,
                               std::span<const std::uint32_t> alsoRead) {
  const ConsoleOutcome read = readAndRun(run, records, alsoRead, result);
  if (!read.ok()) return read;
  SpanSet written;
  for (const ExactWrite& byte : result.writes) {
    const std::uint32_t offset = byte.address - kConsoleMemoryBase;
    appState.memoryImage[offset] = byte.value;
    written.add({offset, 1});
  }
  return writeSpansVerified(run, written, {appState.memoryImage, kMemoryImageSize},
                            write == CodeSetWrite::Verified);
}

ConsoleOutcome dryRunExactCodeSet(HeldRun& run, std::span<const CodeRecord> records,
                                  ExactCodeSetResult& result) {
  return readAndRun(run, records, {}, result);
}
