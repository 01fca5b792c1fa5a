// The search steps over held reads of the blocks that matter, and the session file.
#include "console_access/search_steps.h"

#include <cstring>

#include "common/app_state.h"
#include "console_access/span_access.h"
#include "memory_tools/search_session_file.h"

SpanSet candidateSpans(const SearchSession& session) {
  SpanSet spans;
  // Every candidate gives one span as wide as the value type: 2-byte candidates at 100 and 104
  // (hex) ask for 100-101 and 104-105, not the bytes between.
  const std::uint32_t bytes = session.valueType().bytes;
  session.forEachCandidateOffset([&](std::uint32_t offset) {
    spans.add({offset, bytes});
    return true;
  });
  return spans;
}

namespace {

// Each call is a held run of its own, so the adapter is let go again between two search steps.
ConsoleOutcome readIntoImage(ConsoleSession& console, ConsoleEvents& events, const SpanSet& spans) {
  return console.runHeld(events, [&](HeldRun& run) {
    return readSpans(run, spans, {appState.memoryImage, kMemoryImageSize});
  });
}

}  // namespace

SavedFileCheck SearchSteps::load(const std::string& path, std::string& error) {
  // Loading goes into a local first, so a file that fails its check cannot disturb the session in
  // use.
  std::optional<SearchSession> loaded;
  const SavedFileCheck check = loadSearchSession(path, loaded, error);
  if (check == SavedFileCheck::Ok) session_ = std::move(loaded);
  return check;
}

bool SearchSteps::save(const std::string& path, std::string& error) const {
  if (!session_) {
    error = "there is no search to save";
    return false;
  }
  return saveSearchSession(path, *session_, error);
}

ConsoleOutcome SearchSteps::start(ConsoleSession& console, ConsoleEvents& events,
                                  SearchValueType type, MemoryRange range,
                                  std::optional<SearchCondition> firstTest) {
  const SpanSet spans{{range.offset, range.length}};
  // The session keeps the range's blocks whole; the bytes around the range it never reads are
  // zeros rather than whatever an earlier run left in the image.
  const std::size_t firstByte = range.offset / kBlockSize * kBlockSize;
  // The start is rounded down and the end up to whole blocks: offset 1F0 with length 20 (hex)
  // clears 100 up to, but not including, 300. This has to come before the read, or it would wipe
  // the bytes just fetched.
  const std::size_t endByte =
      (std::size_t{range.offset} + range.length + kBlockSize - 1) / kBlockSize * kBlockSize;
  std::memset(appState.memoryImage + firstByte, 0, endByte - firstByte);
  const ConsoleOutcome outcome = readIntoImage(console, events, spans);
  lastBytesRead_ = spans.byteCount();
  if (outcome.ok()) {
    // emplace destroys the session held before, so it waits until the read has succeeded.
    session_.emplace(type, range.offset, range.length, appState.memoryImage, firstTest);
  }
  return outcome;
}

ConsoleOutcome SearchSteps::next(ConsoleSession& console, ConsoleEvents& events,
                                 const SearchCondition& condition, SearchBaseline baseline,
                                 SearchStepResult& result) {
  // The spans are collected before step() drops candidates, so the byte count covers those that
  // stood when the step began.
  const SpanSet spans = candidateSpans(*session_);
  const ConsoleOutcome outcome = readIntoImage(console, events, spans);
  lastBytesRead_ = spans.byteCount();
  // Only the candidates' bytes are sure to be fresh in the image; the rest may date from earlier
  // runs.
  if (outcome.ok()) result = session_->step(condition, baseline, appState.memoryImage);
  return outcome;
}

bool SearchSteps::undo() {
  // The first test keeps an empty optional from being dereferenced.
  return session_ && session_->undo();
}
