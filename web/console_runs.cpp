// The console runs of the workbench over the console layer.
#include "web/console_runs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "code_list/code_interpreter.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "common/status_text.h"
#include "console_access/code_set_run.h"
#include "console_access/console_session.h"
#include "console_access/memory_access.h"
#include "console_access/outcome_messages.h"
#include "console_access/search_steps.h"
#include "console_access/session_file_checks.h"
#include "console_access/watch_period.h"
#include "memory_tools/console_values.h"
#include "memory_tools/search_session_file.h"
#include "memory_tools/session_file_lock.h"
#include "memory_tools/value_text.h"
#include "web/candidate_pages.h"

using nlohmann::json;

namespace {

// How often a run that waits for another program's run looks again (and at a cancel).
constexpr auto kPortWaitSlice = std::chrono::milliseconds(100);

RunOutcome failed(std::string message) {
  return {RunState::Failed, "", "", std::move(message)};
}

RunOutcome done(const json& result, std::string data = {}) {
  return {RunState::Done, result.dump(), std::move(data), ""};
}

std::string hexText(std::uint32_t value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The run's blocks for the progress, and the cancel asked between conversations; once a
// write pass has begun the run goes on to its end, so memory is never left half written.
class RunEvents : public ConsoleEvents {
 public:
  explicit RunEvents(RunControl& control) : control_(control) {}
  void passBegun(const char* pass, std::uint32_t blocks) override {
    if (std::string(pass) == "write") writing_ = true;
    passStart_ = done_;
    passBlocks_ = blocks;
    total_ += blocks;
    control_.blocksDone(done_, total_);
  }
  void conversationBegun() override {
    if (begun_ > 0) control_.blocksDone(++done_, total_);
    ++begun_;
  }
  void passEnded(bool complete) override {
    begun_ = 0;
    // The last conversation of a pass has no next one to say it is done.
    if (complete) done_ = passStart_ + passBlocks_;
    control_.blocksDone(done_, total_);
  }
  bool stopRequested() override { return !writing_ && control_.cancelRequested(); }
  // The blocks in all the passes of the run so far.
  std::uint32_t total() const { return total_; }

 private:
  RunControl& control_;
  std::uint32_t done_ = 0;
  std::uint32_t passStart_ = 0;
  std::uint32_t passBlocks_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t begun_ = 0;
  bool writing_ = false;
};

// The outcome in the CLI's words ("memory read: read pass, block 801F0000: ERR NO RESPONSE"),
// or the run cancelled.
RunOutcome notDone(const char* command, const ConsoleOutcome& outcome) {
  if (outcome.result == ConsoleResult::Stopped) return {RunState::Cancelled, "", "", ""};
  std::string text;
  for (const std::string& line : outcomeMessages(command, outcome))
    text += (text.empty() ? "" : "; ") + line;
  return failed(text);
}

// Puts the Adapter part's port into appState, where the layer's runs take it from, and waits
// while another program's run has the port or memory file (saying so), until it is free or
// the run is cancelled. True when it is free.
bool portFree(const ConsoleRunSetting& setting, RunControl& control) {
  std::snprintf(appState.portText, kPortTextSize, "%s", setting.portText.c_str());
  appState.portBase = readNumberText(appState.portText, 16);
  for (;;) {
    {
      const ExclusivePortUse probe(appState.portBase, 0);
      if (probe.held()) break;
    }
    control.waitingForPort(true);
    if (control.cancelRequested()) return false;
    std::this_thread::sleep_for(kPortWaitSlice);
  }
  control.waitingForPort(false);
  return true;
}

// One held run of `body` with the run's events; the outcome, Stopped when cancelled while
// the port was in use elsewhere.
template <typename Body>
ConsoleOutcome heldRun(const ConsoleRunSetting& setting, RunControl& control, RunEvents& events,
                       Body body) {
  for (;;) {
    if (!portFree(setting, control)) {
      ConsoleOutcome stopped;
      stopped.result = ConsoleResult::Stopped;
      return stopped;
    }
    const ConsoleOutcome outcome = setting.console->runHeld(events, body);
    // Taken by another program between the look and the hold, and kept past the layer's
    // wait: wait again.
    if (outcome.result != ConsoleResult::Busy || control.cancelRequested()) return outcome;
  }
}

// The session file to this run from its load to its save, as the CLI's steps hold it, so that
// a step of the terminal and one of the page take turns and both land. While another process
// holds it the run waits (and says so) until it is free or cancelled. False with `error` empty
// when cancelled, or with the reason the file cannot be held.
bool sessionHeld(const std::string& path, SessionFileLock& lock, RunControl& control,
                 std::string& error) {
  for (;;) {
    switch (lock.hold(path, 100, error)) {
      case SessionFileLock::Hold::Held:
      case SessionFileLock::Hold::Nothing:
        control.waitingForPort(false);
        return true;
      case SessionFileLock::Hold::Busy:
        control.waitingForPort(true);
        if (control.cancelRequested()) {
          error.clear();
          return false;
        }
        break;
      case SessionFileLock::Hold::Failed:
        return false;
    }
  }
}

RunOutcome failedOrCancelled(const char* command, const std::string& error) {
  if (error.empty()) return {RunState::Cancelled, "", "", ""};
  return failed(std::string(command) + ": " + error);
}

}  // namespace

RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control) {
  RunEvents events(control);
  std::int32_t exitResult = 0;
  const ConsoleOutcome outcome =
      heldRun(setting, control, events, [&](HeldRun& run) { return run.checkAdapter(exitResult); });
  if (outcome.result == ConsoleResult::Stopped) return notDone("check", outcome);
  const char* text = statusText(outcome.status);
  return done({{"ok", outcome.ok()},
               {"status", outcome.ok() ? "OK" : (text != nullptr ? text : "")},
               {"portReason", outcome.portReason}});
}

RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control) {
  RunEvents events(control);
  std::string bytes(range.length, '\0');
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return readRange(run, range, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
  });
  if (!outcome.ok()) return notDone("memory read", outcome);
  json result = {{"address", hexText(kConsoleMemoryBase + range.offset, 8)},
                 {"length", range.length}};
  if (range.length <= 0x10000) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) hex += hexText(static_cast<unsigned char>(byte), 2);
    result["hex"] = hex;
  }
  return done(result, std::move(bytes));
}

RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control) {
  RunEvents events(control);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return writeRangeVerified(run, range, bytes);
  });
  if (!outcome.ok()) return notDone("memory write", outcome);
  return done({{"address", hexText(kConsoleMemoryBase + range.offset, 8)},
               {"length", range.length},
               {"blocks", blocksHolding(std::span(&range, 1)).count()}});
}

RunOutcome runSearchNew(const ConsoleRunSetting& setting, const std::string& sessionPath,
                        SearchValueType type, MemoryRange range,
                        std::optional<SearchCondition> firstTest, RunControl& control) {
  SessionFileLock lock;
  std::string error;
  if (!sessionHeld(sessionPath, lock, control, error))
    return failedOrCancelled("search new", error);
  if (checkNewSessionTarget(sessionPath, error) != NewSessionTarget::Free) return failed(error);
  SearchSteps steps;
  RunEvents events(control);
  ConsoleOutcome outcome;
  for (;;) {
    if (!portFree(setting, control)) return {RunState::Cancelled, "", "", ""};
    outcome = steps.start(*setting.console, events, type, range, firstTest);
    if (outcome.result != ConsoleResult::Busy || control.cancelRequested()) break;
  }
  if (!outcome.ok()) return notDone("search new", outcome);
  if (!steps.save(sessionPath, error)) return failed("search new: " + error);
  return done({{"candidates", steps.session().candidateCount()}, {"blocksRead", events.total()}});
}

RunOutcome runSearchNext(const ConsoleRunSetting& setting, const std::string& sessionPath,
                         SearchTest test, const std::string* valueText, SearchBaseline baseline,
                         RunControl& control) {
  SessionFileLock lock;
  std::string error;
  if (!sessionHeld(sessionPath, lock, control, error)) {
    return failedOrCancelled("search next", error);
  }
  SearchSteps steps;
  const SavedFileCheck check = steps.load(sessionPath, error);
  if (check != SavedFileCheck::Ok) {
    return failed(sessionLoadMessage("search next", sessionPath, check, error));
  }
  SearchCondition condition{test, 0};
  if (valueText != nullptr) {
    const SearchValueType type = steps.session().valueType();
    if (!readValueText("search next: VALUE", valueText->c_str(), type.bytes * 8, type.isSigned,
                       condition.value, error)) {
      return failed(error);
    }
  }
  RunEvents events(control);
  SearchStepResult result;
  ConsoleOutcome outcome;
  for (;;) {
    if (!portFree(setting, control)) return {RunState::Cancelled, "", "", ""};
    outcome = steps.next(*setting.console, events, condition, baseline, result);
    if (outcome.result != ConsoleResult::Busy || control.cancelRequested()) break;
  }
  if (!outcome.ok()) return notDone("search next", outcome);
  if (!steps.save(sessionPath, error)) return failed("search next: " + error);
  return done({{"candidates", result.candidatesLeft}, {"blocksRead", result.blocksCompared}});
}

RunOutcome runSearchUndo(const std::string& sessionPath, RunControl& control) {
  SessionFileLock lock;
  std::string error;
  if (!sessionHeld(sessionPath, lock, control, error)) {
    return failedOrCancelled("search undo", error);
  }
  SearchSteps steps;
  const SavedFileCheck check = steps.load(sessionPath, error);
  if (check != SavedFileCheck::Ok) {
    return failed(sessionLoadMessage("search undo", sessionPath, check, error));
  }
  if (!steps.undo()) return failed("search undo: no step to take back");
  if (!steps.save(sessionPath, error)) return failed("search undo: " + error);
  return done({{"candidates", steps.session().candidateCount()}});
}

RunOutcome runCandidateRefresh(const ConsoleRunSetting& setting, const std::string& sessionPath,
                               std::uint32_t limit, RunControl& control) {
  SearchSteps steps;
  std::string error;
  const SavedFileCheck check = steps.load(sessionPath, error);
  if (check != SavedFileCheck::Ok) {
    return failed(sessionLoadMessage("search refresh", sessionPath, check, error));
  }
  const SearchSession& session = steps.session();
  if (session.candidateCount() > limit) {
    return failed("search refresh: " + std::to_string(session.candidateCount()) +
                  " candidates; values refresh while at most " + std::to_string(limit) +
                  " are left");
  }
  BlockSet blocks;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (session.blockHoldsCandidate(block)) blocks.set(block);
  }
  std::vector<std::uint8_t> image(kMemoryImageSize);
  RunEvents events(control);
  const ConsoleOutcome outcome = heldRun(
      setting, control, events, [&](HeldRun& run) { return readBlockSet(run, blocks, image); });
  if (!outcome.ok()) return notDone("search refresh", outcome);
  const SearchValueType type = session.valueType();
  json values = json::object();
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < type.bytes; ++i) {
      value |= static_cast<std::uint32_t>(image[candidate.offset + i]) << (8 * i);
    }
    values[hexText(kConsoleMemoryBase + candidate.offset, 8)] = {
        {"current", candidateNumber(value, type)},
        {"hex", hexText(value, static_cast<int>(type.bytes * 2))}};
    return true;
  });
  return done({{"values", values}, {"blocksRead", blocks.count()}});
}

namespace {

// Each cheat's codes applied alone to the blocks as read, the bytes they change noted, and
// the image put back; then the whole text planned again, so that the run goes on as planned.
void noteFirstApplications(const std::string& codeText, std::vector<FirstApplication>& cheats) {
  const std::vector<std::uint8_t> asRead(appState.memoryImage,
                                         appState.memoryImage + kMemoryImageSize);
  for (FirstApplication& cheat : cheats) {
    planCodeSet(cheat.codeText.c_str());
    applyCodes();
    cheat.changes.clear();
    for (std::size_t offset = 0; offset < kMemoryImageSize; ++offset) {
      if (appState.memoryImage[offset] != asRead[offset]) {
        cheat.changes.push_back({static_cast<std::uint32_t>(kConsoleMemoryBase + offset),
                                 asRead[offset], appState.memoryImage[offset]});
      }
    }
    std::copy(asRead.begin(), asRead.end(), appState.memoryImage);
  }
  planCodeSet(codeText.c_str());
}

}  // namespace

RunOutcome runCodeSetOfText(const ConsoleRunSetting& setting, const std::string& codeText,
                            std::vector<FirstApplication>* firstApplications, RunControl& control) {
  RunEvents events(control);
  CodeSetPlan plan{};
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    // Planned inside the hold: the parse fills appState's table and block map, which only
    // this thread's runs use.
    plan = planCodeSet(codeText.c_str());
    if (firstApplications == nullptr || firstApplications->empty()) return runPlannedCodeSet(run);
    return runPlannedCodeSet(run, [&] {
      noteFirstApplications(codeText, *firstApplications);
      return true;
    });
  });
  if (!outcome.ok()) return notDone("apply", outcome);
  return done({{"records", plan.records}, {"blocks", plan.blocks}});
}

RunOutcome runRestoreBytes(const ConsoleRunSetting& setting, const std::vector<ByteChange>& bytes,
                           RunControl& control) {
  BlockSet blocks;
  for (const ByteChange& byte : bytes) blocks.set((byte.address - kConsoleMemoryBase) / kBlockSize);
  if (blocks.none()) return done({{"bytes", 0}, {"blocks", 0}});
  std::vector<std::uint8_t> image(kMemoryImageSize);
  RunEvents events(control);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    const ConsoleOutcome read = readBlockSet(run, blocks, image);
    if (!read.ok()) return read;
    for (const ByteChange& byte : bytes) image[byte.address - kConsoleMemoryBase] = byte.before;
    return writeBlockSetVerified(run, blocks, image);
  });
  if (!outcome.ok()) return notDone("restore", outcome);
  return done({{"bytes", bytes.size()}, {"blocks", blocks.count()}});
}

RunOutcome runWatchPeriodOf(const ConsoleRunSetting& setting,
                            const std::vector<WatchEntry>& entries,
                            std::vector<std::uint8_t>& image, WatchPeriod& period,
                            RunControl& control) {
  RunEvents events(control);
  image.resize(kMemoryImageSize);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return runWatchPeriod(run, entries, image, period);
  });
  if (!outcome.ok()) return notDone("watch", outcome);
  return done({{"blocksRead", period.blocksRead}, {"blocksWritten", period.blocksWritten}});
}
