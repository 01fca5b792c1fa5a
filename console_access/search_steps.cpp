// The search steps over held reads of the blocks that matter, and the session file.
#include "console_access/search_steps.h"

#include "common/app_state.h"
#include "memory_tools/search_session_file.h"

SavedFileCheck SearchSteps::load(const std::string& path, std::string& error) {
  std::optional<SearchSession> loaded;
  const SavedFileCheck check = loadSearchSession(path, loaded, error);
  // Loading goes into a local, so the current search is replaced only once the file has proved
  // good.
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
  // The blocks are marked before the adapter is held; the body needs no captures because the pass
  // finds them in appState.
  markRangeBlocks(range);
  const ConsoleOutcome outcome =
      console.runHeld(events, [](HeldRun& run) { return run.readMarkedBlocks(); });
  if (outcome.ok()) {
    // Built only after a complete read, since the session takes its first values from the image.
    // This discards the former search together with its steps.
    session_.emplace(type, range.offset, range.length, appState.memoryImage, firstTest);
  }
  return outcome;
}

ConsoleOutcome SearchSteps::next(ConsoleSession& console, ConsoleEvents& events,
                                 const SearchCondition& condition, SearchBaseline baseline,
                                 SearchStepResult& result) {
  clearDirtyBlockMap();
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    // As candidates drop out, fewer blocks are read. Unmarked blocks in the image may hold old
    // bytes, so only those with a candidate are current when step gets the image.
    appState.dirtyBlockMap[block] = session_->blockHoldsCandidate(block) ? 1 : 0;
  }
  const ConsoleOutcome outcome =
      console.runHeld(events, [](HeldRun& run) { return run.readMarkedBlocks(); });
  if (outcome.ok()) result = session_->step(condition, baseline, appState.memoryImage);
  return outcome;
}

bool SearchSteps::undo() {
  // The first test keeps an empty optional from being dereferenced.
  return session_ && session_->undo();
}
