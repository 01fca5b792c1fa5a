// search new, next and undo: the steps on the session file, each holding it from its load to
// its save so that another step on it waits and then takes this one's result.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/search_arguments.h"
#include "common/number_text.h"
#include "console_access/session_file_checks.h"
#include "memory_tools/session_file_lock.h"
#include "memory_tools/value_text.h"

namespace {

// The session to this process from its load to its save, so that another step on it waits and
// then takes this one's result. kExitOk when held or when there is no session file to hold;
// `failed` is the status for a file that cannot be opened.
int holdSession(const char* command, const char* path, SessionFileLock& lock, int failed) {
  std::string error;
  // Nothing is no failure: search new may be about to create the file, and next and undo find out
  // from loadSession that it is absent.
  switch (lock.hold(path, kExclusiveUseWaitMilliseconds, error)) {
    case SessionFileLock::Hold::Held:
    case SessionFileLock::Hold::Nothing:
      return kExitOk;
    case SessionFileLock::Hold::Busy:
      message("%s: another process is using the session %s (waited %s for it)", command, path,
              waitText(kExclusiveUseWaitMilliseconds).c_str());
      return kExitLockTimeout;
    case SessionFileLock::Hold::Failed:
      break;
  }
  // Only startSearch passes kExitCannotCreate, as it alone would replace the file, so only its
  // message adds that the file is left alone.
  message("%s: %s%s", command, error.c_str(),
          failed == kExitCannotCreate ? "; it is left as it is" : "");
  return failed;
}

// A test with its VALUE read for the type; false with the message.
bool readCondition(const char* command, const SearchArguments& search, SearchValueType type,
                   SearchCondition& condition) {
  // The 0 stands in for a test without a VALUE, such as changed, and is overwritten below when
  // there is one.
  condition = {search.test, 0};
  if (search.valueText == nullptr) return true;
  std::string error;
  if (!readValueText((std::string(command) + ": VALUE").c_str(), search.valueText, type.bytes * 8,
                     type.isSigned, condition.value, error)) {
    message("%s", error.c_str());
    std::fprintf(stderr, "Try '%s search --help'.\n", kProgramName);
    return false;
  }
  return true;
}

// A failed save is reported here, so callers only pass the status on. They call it last, once the
// step has gone through in memory.
int saveSession(const char* command, const char* path, const SearchSteps& steps) {
  std::string error;
  if (!steps.save(path, error)) {
    message("%s: %s", command, error.c_str());
    return kExitCannotCreate;
  }
  return kExitOk;
}

}  // namespace

// Why a session file cannot be used, and the exit status that goes with it.
int loadSession(const char* command, const char* path, SearchSteps& steps) {
  std::string error;
  const SavedFileCheck check = steps.load(path, error);
  if (check == SavedFileCheck::Ok) return kExitOk;
  message("%s", sessionLoadMessage(command, path, check, error).c_str());
  // A file that cannot be opened counts as missing input; any other failed check counts as bad
  // data.
  return check == SavedFileCheck::CannotOpen ? kExitNoInput : kExitDataError;
}

int startSearch(const SearchArguments& search, CommandContext& context) {
  // Has to live until the function returns, so that the check of the target, the scan and the save
  // all fall under one hold.
  SessionFileLock held;
  const int holding = holdSession("search new", search.sessionPath, held, kExitCannotCreate);
  if (holding != kExitOk) return holding;
  std::string refusal;
  // Asked before the scan, so a file that may not be replaced is refused without first reading
  // console memory.
  const NewSessionTarget target = checkNewSessionTarget(search.sessionPath, refusal);
  if (target != NewSessionTarget::Free) {
    message("%s", refusal.c_str());
    return target == NewSessionTarget::NotASession ? kExitDataError : kExitCannotCreate;
  }
  SearchSteps steps;

  // Stays empty without a TEST, which steps.start takes as a scan with no condition.
  std::optional<SearchCondition> firstTest;
  if (search.testGiven) {
    SearchCondition condition;
    if (!readCondition("search new", search, search.type, condition)) return kExitUsage;
    firstTest = condition;
  }
  ProgressLine progress;
  const ConsoleOutcome outcome = steps.start(context.session->console, progress, search.type,
                                             {search.rangeOffset, search.rangeLength}, firstTest);
  // Returns before the save, so after a failed scan an earlier session at this path is still
  // there.
  if (!outcome.ok()) return reportOutcome("search new", outcome);
  const int saved = saveSession("search new", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto count = static_cast<std::uint32_t>(steps.session().candidateCount());
  // valueText is not null here: readFirstTest sets it together with testGiven. Without a TEST, a
  // count of 0 takes the plain note.
  if (firstTest && count == 0) {
    message("search new: 0 candidates: no value passes %s %s; try another test or value",
            searchTestName(search.test), search.valueText);
  } else {
    note("search new: %u candidate%s", static_cast<unsigned>(count), plural(count));
  }
  return kExitOk;
}

int takeNextStep(const SearchArguments& search, CommandContext& context) {
  SessionFileLock held;
  const int holding = holdSession("search next", search.sessionPath, held, kExitNoInput);
  if (holding != kExitOk) return holding;
  SearchSteps steps;
  // Loaded only once the lock is held. The other way round, a step saved by another process during
  // the wait would be overwritten by one based on the older state.
  const int loaded = loadSession("search next", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  SearchCondition condition;
  // The first point where VALUE can be checked, as next has no --size and the type comes from the
  // session. With an 8-bit session, 300 is refused here, before the console is read.
  if (!readCondition("search next", search, steps.session().valueType(), condition)) {
    return kExitUsage;
  }

  ProgressLine progress;
  SearchStepResult result;
  const ConsoleOutcome outcome =
      steps.next(context.session->console, progress, condition, search.baseline, result);
  // The step exists only in memory until the save below, so a failed read leaves the file at the
  // previous step and the same next can be run again.
  if (!outcome.ok()) return reportOutcome("search next", outcome);
  const int saved = saveSession("search next", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto left = static_cast<std::uint32_t>(result.candidatesLeft);
  const auto bytesRead = static_cast<std::uint32_t>(steps.lastBytesRead());
  // The hint is no count: -q leaves it in.
  if (left == 0) {
    message("search next: 0 candidates left, %u byte%s read; 'search undo' takes the step back",
            static_cast<unsigned>(bytesRead), plural(bytesRead));
  } else {
    note("search next: %u candidate%s left, %u byte%s read", static_cast<unsigned>(left),
         plural(left), static_cast<unsigned>(bytesRead), plural(bytesRead));
  }
  return kExitOk;
}

// Works on the file alone, with no console access: load, drop the latest step, save, all under the
// lock.
int undoStep(const SearchArguments& search) {
  SessionFileLock lock;
  const int holding = holdSession("search undo", search.sessionPath, lock, kExitNoInput);
  if (holding != kExitOk) return holding;
  SearchSteps steps;
  const int loaded = loadSession("search undo", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  // undo fails for two reasons, told apart by stepsTaken: 0 means no next has been run, anything
  // else means that the steps before this point are no longer kept.
  if (!steps.undo()) {
    if (steps.session().stepsTaken() == 0) {
      message("search undo: nothing to undo since 'search new'");
    } else {
      message("search undo: nothing to undo: only the last %u steps are kept",
              static_cast<unsigned>(kSearchUndoDepth));
    }
    return kExitUsage;
  }
  // The shortened history is written back, so a second undo goes one step further back.
  const int saved = saveSession("search undo", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto count = static_cast<std::uint32_t>(steps.session().candidateCount());
  // A count of the steps that can still be undone, not the lock, which has the name `held` in the
  // two functions above.
  const auto held = static_cast<std::uint32_t>(steps.session().stepsHeld());
  note("search undo: %u candidate%s, %u more step%s to undo", static_cast<unsigned>(count),
       plural(count), static_cast<unsigned>(held), plural(held));
  return kExitOk;
}
