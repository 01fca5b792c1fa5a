// search new|next|list|undo: finding the address of a value in console memory by scanning it
// again and again, over the same block read pass as CODE SET. The session lives in a file so
// that each scan is one run of the program, taken while the game is paused.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "adapter_link/port_device.h"
#include "cheat_lists/cheat_name_line.h"
#include "cli/adapter_session.h"
#include "cli/argument_reader.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/console_report.h"
#include "cli/standard_streams.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/search_steps.h"
#include "console_access/session_file_checks.h"
#include "memory_tools/console_values.h"
#include "memory_tools/search_listing.h"
#include "memory_tools/session_file_lock.h"
#include "memory_tools/value_text.h"
#include "memory_tools/watch_list.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

enum SearchOptionId {
  kSize,
  kSigned,
  kRange,
  kVs,
  kLimit,
  kCodes,
  kWatch,
  kValue,
  kName,
  kSession
};

const OptionSpec kSearchOptions[] = {
    {"size", '\0', "8|16|32", kSize, "new: the size of the values in bits (default 8)"},
    {"signed", '\0', nullptr, kSigned, "new: the values are signed, and so are the tests"},
    {"range", '\0', "ADDRESS LENGTH", kRange,
     "new: search only there (hex, as for dump; default all of memory)"},
    {"vs", '\0', "previous|first", kVs,
     "next: compare with the previous scan (default) or the first"},
    {"limit", '\0', "N", kLimit, "list: at most N candidates (default 100)"},
    {"codes", '\0', nullptr, kCodes, "list: only the codes, with CR LF, as a code file"},
    {"watch", '\0', nullptr, kWatch,
     "list: the candidates as watch-list entries (>> adds them to a list)"},
    {"value", '\0', "V", kValue, "list: codes that write V, or entries frozen at V"},
    {"name", '\0', "TEXT", kName, "list: a name line over the codes, or the entries' name"},
    {"session", '\0', "FILE", kSession, "the session file (default zekucode.search)"},
};

enum class SearchAction { New, Next, List, Undo };

struct ActionName {
  const char* name;
  SearchAction action;
  // The options it takes, as bits of 1 << SearchOptionId.
  unsigned options;
};

constexpr unsigned bit(SearchOptionId id) {
  return 1u << id;
}

constexpr ActionName kActions[] = {
    {"new", SearchAction::New, bit(kSize) | bit(kSigned) | bit(kRange) | bit(kSession)},
    {"next", SearchAction::Next, bit(kVs) | bit(kSession)},
    {"list", SearchAction::List,
     bit(kLimit) | bit(kCodes) | bit(kWatch) | bit(kValue) | bit(kName) | bit(kSession)},
    {"undo", SearchAction::Undo, bit(kSession)},
};

struct SearchArguments {
  SearchAction action = SearchAction::List;
  const char* sessionPath = "zekucode.search";
  // new
  SearchValueType type{};
  std::uint32_t rangeOffset = 0;  // console address - 0x80000000
  std::uint32_t rangeLength = kMemoryImageSize;
  // new (a first test, when testGiven) and next; next reads the VALUE once the session gives
  // its size and signedness
  bool testGiven = false;
  SearchTest test = SearchTest::Changed;
  const char* valueText = nullptr;
  SearchBaseline baseline = SearchBaseline::Previous;
  // list
  std::uint32_t limit = 100;
  enum class ListForm { Lines, Codes, WatchEntries } form = ListForm::Lines;
  const char* listValueText = nullptr;  // --value, read once the session gives the type
  const char* name = nullptr;
};

// The session to this process from its load to its save, so that another step on it waits and
// then takes this one's result. kExitOk when held or when there is no session file to hold;
// `failed` is the status for a file that cannot be opened.
int holdSession(const char* command, const char* path, SessionFileLock& lock, int failed) {
  std::string error;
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
  message("%s: %s%s", command, error.c_str(),
          failed == kExitCannotCreate ? "; it is left as it is" : "");
  return failed;
}

bool stdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

// A test with its VALUE read for the type; false with the message.
bool readCondition(const char* command, const SearchArguments& search, SearchValueType type,
                   SearchCondition& condition) {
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

// Why a session file cannot be used, and the exit status that goes with it.
int loadSession(const char* command, const char* path, SearchSteps& steps) {
  std::string error;
  const SavedFileCheck check = steps.load(path, error);
  if (check == SavedFileCheck::Ok) return kExitOk;
  message("%s", sessionLoadMessage(command, path, check, error).c_str());
  return check == SavedFileCheck::CannotOpen ? kExitNoInput : kExitDataError;
}

int saveSession(const char* command, const char* path, const SearchSteps& steps) {
  std::string error;
  if (!steps.save(path, error)) {
    message("%s: %s", command, error.c_str());
    return kExitCannotCreate;
  }
  return kExitOk;
}

int startSearch(const SearchArguments& search, CommandContext& context) {
  SessionFileLock held;
  const int holding = holdSession("search new", search.sessionPath, held, kExitCannotCreate);
  if (holding != kExitOk) return holding;
  std::string refusal;
  const NewSessionTarget target = checkNewSessionTarget(search.sessionPath, refusal);
  if (target != NewSessionTarget::Free) {
    message("%s", refusal.c_str());
    return target == NewSessionTarget::NotASession ? kExitDataError : kExitCannotCreate;
  }
  SearchSteps steps;

  std::optional<SearchCondition> firstTest;
  if (search.testGiven) {
    SearchCondition condition;
    if (!readCondition("search new", search, search.type, condition)) return kExitUsage;
    firstTest = condition;
  }
  ProgressLine progress;
  const ConsoleOutcome outcome = steps.start(context.session->console, progress, search.type,
                                             {search.rangeOffset, search.rangeLength}, firstTest);
  if (!outcome.ok()) return reportOutcome("search new", outcome);
  const int saved = saveSession("search new", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto count = static_cast<std::uint32_t>(steps.session().candidateCount());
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
  const int loaded = loadSession("search next", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  SearchCondition condition;
  if (!readCondition("search next", search, steps.session().valueType(), condition)) {
    return kExitUsage;
  }

  ProgressLine progress;
  SearchStepResult result;
  const ConsoleOutcome outcome =
      steps.next(context.session->console, progress, condition, search.baseline, result);
  if (!outcome.ok()) return reportOutcome("search next", outcome);
  const int saved = saveSession("search next", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto left = static_cast<std::uint32_t>(result.candidatesLeft);
  // The hint is no count: -q leaves it in.
  if (left == 0) {
    message("search next: 0 candidates left, %u block%s read; 'search undo' takes the step back",
            static_cast<unsigned>(result.blocksCompared), plural(result.blocksCompared));
  } else {
    note("search next: %u candidate%s left, %u block%s read", static_cast<unsigned>(left),
         plural(left), static_cast<unsigned>(result.blocksCompared), plural(result.blocksCompared));
  }
  return kExitOk;
}

int listCandidates(const SearchArguments& search) {
  SearchSteps steps;
  const int loaded = loadSession("search list", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  const SearchSession& session = steps.session();
  const SearchValueType type = session.valueType();
  using ListForm = SearchArguments::ListForm;
  std::optional<std::uint32_t> listValue;
  if (search.listValueText != nullptr) {
    std::uint32_t value = 0;
    std::string error;
    if (!readValueText("search list: --value", search.listValueText, type.bytes * 8, type.isSigned,
                       value, error)) {
      message("%s", error.c_str());
      std::fprintf(stderr, "Try '%s search --help'.\n", kProgramName);
      return kExitUsage;
    }
    listValue = value;
  }
  // The code file's CR LF as they are, not widened again by the text mode.
  if (search.form == ListForm::Codes) useBinaryMode(stdout);
  if (search.form == ListForm::Lines && stdoutIsTerminal()) {
    std::puts(searchListHeader(type).c_str());
  }
  if (search.form == ListForm::Codes && search.name != nullptr) {
    std::fputs((cheatNameLine(search.name) + "\r\n").c_str(), stdout);
  }
  std::uint32_t shown = 0;
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    if (shown == search.limit) return false;
    ++shown;
    switch (search.form) {
      case ListForm::Codes:
        // A code file as FILE READ reads it: CR LF after every line.
        for (const std::string& code :
             searchCodesFor(candidate.offset, listValue.value_or(candidate.last), type.bytes)) {
          std::fputs(code.c_str(), stdout);
          std::fputs("\r\n", stdout);
        }
        break;
      case ListForm::WatchEntries: {
        WatchEntry entry;
        entry.address = kConsoleMemoryBase + candidate.offset;
        entry.type = type;
        if (search.name != nullptr) entry.name = search.name;
        entry.frozenValue = listValue;
        std::puts(watchListLine(entry).c_str());
        break;
      }
      case ListForm::Lines:
        std::puts(searchListLine(candidate, type).c_str());
        break;
    }
    return true;
  });
  if (!flushStandardOutput("the candidates")) return kExitIoError;
  const auto more = static_cast<std::uint32_t>(session.candidateCount() - shown);
  if (more != 0) {
    note("search list: %u more candidate%s (--limit)", static_cast<unsigned>(more), plural(more));
  }
  return kExitOk;
}

int undoStep(const SearchArguments& search) {
  SessionFileLock lock;
  const int holding = holdSession("search undo", search.sessionPath, lock, kExitNoInput);
  if (holding != kExitOk) return holding;
  SearchSteps steps;
  const int loaded = loadSession("search undo", search.sessionPath, steps);
  if (loaded != kExitOk) return loaded;
  if (!steps.undo()) {
    if (steps.session().stepsTaken() == 0) {
      message("search undo: nothing to undo since 'search new'");
    } else {
      message("search undo: nothing to undo: only the last %u steps are kept",
              static_cast<unsigned>(kSearchUndoDepth));
    }
    return kExitUsage;
  }
  const int saved = saveSession("search undo", search.sessionPath, steps);
  if (saved != kExitOk) return saved;
  const auto count = static_cast<std::uint32_t>(steps.session().candidateCount());
  const auto held = static_cast<std::uint32_t>(steps.session().stepsHeld());
  note("search undo: %u candidate%s, %u more step%s to undo", static_cast<unsigned>(count),
       plural(count), static_cast<unsigned>(held), plural(held));
  return kExitOk;
}

int runSearch(const SearchArguments& search, CommandContext& context) {
  switch (search.action) {
    case SearchAction::New:
      return startSearch(search, context);
    case SearchAction::Next:
      return takeNextStep(search, context);
    case SearchAction::List:
      return listCandidates(search);
    case SearchAction::Undo:
      break;
  }
  return undoStep(search);
}

// "next TEST [VALUE]": operands[1] and [2].
bool readStepOperands(const ReadArguments& arguments, bool vsGiven, SearchArguments& search,
                      std::string& error) {
  const std::vector<const char*>& operands = arguments.operands;
  if (operands.size() < 2) {
    error = std::string("search next: missing TEST (") + kSearchTestsUsage + ")";
    return false;
  }
  const char* name = operands[1];
  SearchTest test{};
  if (!readSearchTest("search next", name, test, error)) return false;
  const bool takesValue = searchTestTakesValue(test);
  if (operands.size() == 3 && !checkStepValue("search next", test, true, error)) return false;
  const std::string needsValue = std::string(name) + " needs a VALUE";
  if (!expectOperands("search next", arguments, takesValue ? 3 : 2, needsValue.c_str(), error)) {
    return false;
  }
  if (vsGiven && !searchTestComparesScans(test)) {
    error =
        std::string("search next: --vs does not apply to ") + name + ", which compares with VALUE";
    return false;
  }
  search.testGiven = true;
  search.test = test;
  search.valueText = takesValue ? operands[2] : nullptr;
  return true;
}

// "new [TEST VALUE]", with the LENGTH of --range among the operands: the TEST is the operand
// that names one, its VALUE the next, and what is left the LENGTH. Takes the TEST and VALUE out
// of `operands`.
bool readFirstTest(std::vector<const char*>& operands, SearchArguments& search,
                   std::string& error) {
  for (std::size_t at = 1; at < operands.size(); ++at) {
    const std::optional<SearchTest> test = searchTestNamed(operands[at]);
    if (!test) continue;
    if (!checkFirstTest("search new", *test, at + 1 < operands.size(), error)) return false;
    search.testGiven = true;
    search.test = *test;
    search.valueText = operands[at + 1];
    operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(at),
                   operands.begin() + static_cast<std::ptrdiff_t>(at + 2));
    return true;
  }
  return true;
}

bool readSearch(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  const std::vector<const char*>& operands = arguments.operands;
  if (operands.empty()) {
    error = "search: missing new, next, list or undo";
    return false;
  }
  const ActionName* action = nullptr;
  for (const ActionName& candidate : kActions) {
    if (std::strcmp(operands[0], candidate.name) == 0) action = &candidate;
  }
  if (action == nullptr) {
    error = std::string("search: unknown action '") + operands[0] + "' (new, next, list or undo)";
    return false;
  }
  const std::string command = std::string("search ") + action->name;
  SearchArguments search;
  search.action = action->action;
  const char* rangeAddress = nullptr;  // its LENGTH is the operand after "new"
  bool vsGiven = false;

  for (const ReadOption& option : arguments.options) {
    const auto id = static_cast<SearchOptionId>(option.id);
    if ((action->options & bit(id)) == 0) {
      error =
          command + ": --" + kSearchOptions[id].longName + " is not an option of " + action->name;
      return false;
    }
    switch (id) {
      case kSize: {
        unsigned bits = 0;
        if (!readAccessSize("search new: --size", option.value, bits, error)) return false;
        search.type.bytes = bits / 8;
        break;
      }
      case kSigned:
        search.type.isSigned = true;
        break;
      case kRange:
        rangeAddress = option.value;
        break;
      case kVs:
        vsGiven = true;
        if (std::strcmp(option.value, "previous") == 0) {
          search.baseline = SearchBaseline::Previous;
        } else if (std::strcmp(option.value, "first") == 0) {
          search.baseline = SearchBaseline::First;
        } else {
          error = std::string("search next: --vs '") + option.value + "' is not previous or first";
          return false;
        }
        break;
      case kLimit:
        if (!readStrictDecimal(option.value, search.limit)) {
          error = std::string("search list: --limit '") + option.value +
                  "' is not a number of candidates";
          return false;
        }
        break;
      case kCodes:
      case kWatch:
        if (search.form != SearchArguments::ListForm::Lines) {
          error = "search list: --codes and --watch exclude each other";
          return false;
        }
        search.form = id == kCodes ? SearchArguments::ListForm::Codes
                                   : SearchArguments::ListForm::WatchEntries;
        break;
      case kValue:
        search.listValueText = option.value;
        break;
      case kName:
        search.name = option.value;
        break;
      case kSession:
        // A session is read and then written back: no stream can be both.
        if (isStandardStream(option.value)) {
          error =
              "search: --session: a session file is read and written back, so it cannot "
              "be standard input or output ('-')";
          return false;
        }
        search.sessionPath = option.value;
        break;
    }
  }
  if ((search.listValueText != nullptr || search.name != nullptr) &&
      search.form == SearchArguments::ListForm::Lines) {
    error = "search list: --value and --name go with --codes or --watch";
    return false;
  }

  ReadArguments rest = arguments;
  if (search.action == SearchAction::Next) {
    if (!readStepOperands(arguments, vsGiven, search, error)) return false;
  } else if ((search.action == SearchAction::New && !readFirstTest(rest.operands, search, error)) ||
             !expectOperands(command.c_str(), rest, rangeAddress != nullptr ? 2 : 1,
                             "--range needs ADDRESS and LENGTH", error)) {
    return false;
  }
  if (rangeAddress != nullptr) {
    MemoryRange range{};
    if (!readConsoleRange("search new: --range", rangeAddress, rest.operands[1], range, error)) {
      return false;
    }
    search.rangeOffset = range.offset;
    search.rangeLength = range.length;
  }
  // A first test's VALUE is known to fit before anything is read.
  std::uint32_t firstValue = 0;
  if (search.action == SearchAction::New && search.testGiven &&
      !readValueText("search new: VALUE", search.valueText, search.type.bytes * 8,
                     search.type.isSigned, firstValue, error)) {
    return false;
  }
  // Only new and next read console memory; list and undo leave the adapter alone.
  reading.usesAdapter = search.action == SearchAction::New || search.action == SearchAction::Next;
  if (reading.usesAdapter) reading.outputs.push_back({"the search session", search.sessionPath});
  reading.run = [search](CommandContext& context) { return runSearch(search, context); };
  return true;
}

std::vector<OperandWords> searchOperandWords() {
  OperandWords actions{"", {}};
  for (const ActionName& action : kActions) actions.words.emplace_back(action.name);
  OperandWords tests{"next", {}};
  for (std::string_view name : searchTestNames()) tests.words.emplace_back(name);
  return {actions, tests};
}

}  // namespace

extern const CliCommand kSearchCommand = {
    .name = "search",
    .operands = "new|next|list|undo ...",
    .summary =
        "find the address of a value: new [TEST VALUE] scans\n"
        "memory (keeping the values that pass TEST), each next\n"
        "scans the blocks still holding a candidate and keeps\n"
        "those where TEST holds, list shows them and their\n"
        "codes, undo takes back a next.\n"
        "TEST: eq ne lt le gt ge VALUE; changed unchanged\n"
        "inc dec, inc-by dec-by VALUE (vs an earlier scan)",
    .options = kSearchOptions,
    .usesAdapter = true,
    .read = readSearch,
    .operandWords = searchOperandWords,
};
