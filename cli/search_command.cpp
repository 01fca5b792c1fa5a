// search new|next|list|undo: finding the address of a value in console memory by scanning it
// again and again, over the same block read pass as CODE SET. The session lives in a file so
// that each scan is one run of the program, taken while the game is paused. This is the
// reading of the command line, per action; the steps and the lists are beside it.
#include <cstring>
#include <optional>
#include <string>

#include "cli/argument_reader.h"
#include "cli/cli_command.h"
#include "cli/search_arguments.h"
#include "cli/standard_streams.h"
#include "common/number_text.h"
#include "memory_tools/console_values.h"
#include "memory_tools/value_text.h"

namespace {

// Turns the command line of a search action into a SearchArguments and leaves the work for later.
// readSearch matches the first operand against kActions, refuses options outside that action's
// mask and stores the others, then hands the operands to the reader for the action. Options go
// first because the operand checks depend on the size, sign, range, list form and --vs they set.
// reading.run keeps a copy of the result, and runSearch sends it to the step or list that does the
// job. The enumerators here are also bit positions in kActions and indices into kSearchOptions, so
// the three have to change together.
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

// Rows stand in the order of SearchOptionId: readSearch looks up kSearchOptions[id].longName for
// its refusal, so a row out of place would make that message name the wrong option.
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

struct ActionName {
  const char* name;
  SearchAction action;
  // The options it takes, as bits of 1 << SearchOptionId.
  unsigned options;
};

// The mask bit of one option: kSize is 0 and gives 1, kVs is 3 and gives 8, kSession is 9 and
// gives 512.
constexpr unsigned bit(SearchOptionId id) {
  return 1u << id;
}

// The mask decides what readSearch accepts: next has 8 | 512 = 520, so "search next --limit 5"
// (bit 16) is refused. A new option is refused everywhere until its bit is added to a row here.
constexpr ActionName kActions[] = {
    {"new", SearchAction::New, bit(kSize) | bit(kSigned) | bit(kRange) | bit(kSession)},
    {"next", SearchAction::Next, bit(kVs) | bit(kSession)},
    {"list", SearchAction::List,
     bit(kLimit) | bit(kCodes) | bit(kWatch) | bit(kValue) | bit(kName) | bit(kSession)},
    {"undo", SearchAction::Undo, bit(kSession)},
};

// Undo leaves the switch for the return below, so each path returns without a default case, and a
// compiler that warns about unhandled enumerators can point out a new SearchAction. list and undo
// get no context, as they do not need the console.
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
  // operands[0] is "next" itself, so a TEST makes at least two.
  if (operands.size() < 2) {
    error = std::string("search next: missing TEST (") + kSearchTestsUsage + ")";
    return false;
  }
  const char* name = operands[1];
  SearchTest test{};
  if (!readSearchTest("search next", name, test, error)) return false;
  const bool takesValue = searchTestTakesValue(test);
  // A third operand is checked against the test before the general count below, so a VALUE that
  // does not suit this test gets its own message.
  if (operands.size() == 3 && !checkStepValue("search next", test, true, error)) return false;
  const std::string needsValue = std::string(name) + " needs a VALUE";
  // The count includes "next": "next eq 5" has to be 3 operands, "next changed" 2.
  if (!expectOperands("search next", arguments, takesValue ? 3 : 2, needsValue.c_str(), error)) {
    return false;
  }
  // --vs picks the earlier scan to compare with, which means nothing to a test against a fixed
  // VALUE. It is refused even as "--vs previous", which is why vsGiven is passed beside the
  // baseline.
  if (vsGiven && !searchTestComparesScans(test)) {
    error =
        std::string("search next: --vs does not apply to ") + name + ", which compares with VALUE";
    return false;
  }
  // Set only after all the checks, so a refused command line leaves `search` as it was. A null
  // valueText tells readCondition that the test has no VALUE.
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
  // Starts after "new". In "new --range 1000 eq 5 200" the option takes 1000 and the operands are
  // new, eq, 5, 200: eq is found at 1, eq and 5 are taken out, and new, 200 remain.
  for (std::size_t at = 1; at < operands.size(); ++at) {
    const std::optional<SearchTest> test = searchTestNamed(operands[at]);
    if (!test) continue;
    // Told whether an operand follows the TEST. The read of operands[at + 1] below relies on a
    // refusal here when none does.
    if (!checkFirstTest("search new", *test, at + 1 < operands.size(), error)) return false;
    search.testGiven = true;
    search.test = *test;
    search.valueText = operands[at + 1];
    operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(at),
                   operands.begin() + static_cast<std::ptrdiff_t>(at + 2));
    return true;
  }
  // No TEST among the operands is no error: testGiven stays unset and the scan runs without a
  // condition.
  return true;
}

// "new [TEST VALUE]" and the LENGTH of --range: the first test, the range, and the first test's
// VALUE known to fit before anything is read.
bool readNewOperands(const ReadArguments& arguments, const char* rangeAddress,
                     SearchArguments& search, std::string& error) {
  // A copy, because readFirstTest erases from the list and `arguments` is const. The text pointers
  // stored in `search` point at the argument strings, not into this vector, so they outlast it.
  ReadArguments rest = arguments;
  // The test has to be taken out before the count: what is left is "new" alone, or "new" and
  // LENGTH with --range.
  if (!readFirstTest(rest.operands, search, error) ||
      !expectOperands("search new", rest, rangeAddress != nullptr ? 2 : 1,
                      "--range needs ADDRESS and LENGTH", error)) {
    return false;
  }
  if (rangeAddress != nullptr) {
    MemoryRange range{};
    // rest.operands[1] exists here because the count above asked for 2 operands when --range was
    // given.
    if (!readConsoleRange("search new: --range", rangeAddress, rest.operands[1], range, error)) {
      return false;
    }
    search.rangeOffset = range.offset;
    search.rangeLength = range.length;
  }
  // The number itself is dropped: this only refuses a VALUE that does not fit the type, and
  // startSearch reads it again for the scan. With --size 16 the type has 2 bytes, so the VALUE is
  // read as 16 bits.
  std::uint32_t firstValue = 0;
  return !search.testGiven ||
         readValueText("search new: VALUE", search.valueText, search.type.bytes * 8,
                       search.type.isSigned, firstValue, error);
}

// "list" and "undo" take no operand; list's --value and --name shape its codes or entries.
bool readListOrUndoOperands(const ReadArguments& arguments, const char* command,
                            const SearchArguments& search, std::string& error) {
  // Can only be true for list, since the option mask has already refused --value and --name for
  // undo.
  if ((search.listValueText != nullptr || search.name != nullptr) &&
      search.form == SearchArguments::ListForm::Lines) {
    error = "search list: --value and --name go with --codes or --watch";
    return false;
  }
  return expectOperands(command, arguments, 1, "--range needs ADDRESS and LENGTH", error);
}

bool readSearch(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  const std::vector<const char*>& operands = arguments.operands;
  if (operands.empty()) {
    error = "search: missing new, next, list or undo";
    return false;
  }
  const ActionName* action = nullptr;
  // Runs to the end without a break, which is harmless as the names in kActions differ. The
  // pointer stays null for an unknown word.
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
    // Checked before the switch, so each case below can take it that the option belongs to the
    // action.
    if ((action->options & bit(id)) == 0) {
      error =
          command + ": --" + kSearchOptions[id].longName + " is not an option of " + action->name;
      return false;
    }
    switch (id) {
      case kSize: {
        unsigned bits = 0;
        // The option counts bits and the type counts bytes: 32 becomes 4.
        if (!readAccessSize("search new: --size", option.value, bits, error)) return false;
        search.type.bytes = bits / 8;
        break;
      }
      case kSigned:
        search.type.isSigned = true;
        break;
      case kRange:
        // Only the address is known at this point. The LENGTH is still among the operands, so
        // readNewOperands reads the two together.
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
        // Lines stands for "neither seen yet", so whichever of the two options comes second is
        // refused, in either order.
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
  // Has to follow the whole option loop: an option may stand after the operands it affects, as in
  // "new eq 300 --size 16".
  const bool read = search.action == SearchAction::New
                        ? readNewOperands(arguments, rangeAddress, search, error)
                    : search.action == SearchAction::Next
                        ? readStepOperands(arguments, vsGiven, search, error)
                        : readListOrUndoOperands(arguments, command.c_str(), search, error);
  if (!read) return false;
  // Only new and next read console memory; list and undo leave the adapter alone.
  reading.usesAdapter = search.action == SearchAction::New || search.action == SearchAction::Next;
  if (reading.usesAdapter) reading.outputs.push_back({"the search session", search.sessionPath});
  // Captured by value because `search` ends with this function. The copy still holds pointers to
  // the argument texts, which have to stay alive until the run.
  reading.run = [search](CommandContext& context) { return runSearch(search, context); };
  return true;
}

// The action words come from kActions, the table readSearch matches against, so a new action
// appears here without another edit.
std::vector<OperandWords> searchOperandWords() {
  OperandWords actions{"", {}};
  for (const ActionName& action : kActions) actions.words.emplace_back(action.name);
  OperandWords tests{"next", {}};
  for (std::string_view name : searchTestNames()) tests.words.emplace_back(name);
  return {actions, tests};
}

}  // namespace

// extern is needed because a const object at namespace scope is otherwise local to its source
// file. usesAdapter is true for the command as a whole, while readSearch sets it per action in the
// reading.
extern const CliCommand kSearchCommand = {
    .name = "search",
    .operands = "new|next|list|undo ...",
    .summary =
        "find the address of a value: new [TEST VALUE] scans\n"
        "memory (keeping the values that pass TEST), each next\n"
        "reads the bytes of the candidates still standing and keeps\n"
        "those where TEST holds, list shows them and their\n"
        "codes, undo takes back a next.\n"
        "TEST: eq ne lt le gt ge VALUE; changed unchanged\n"
        "inc dec, inc-by dec-by VALUE (vs an earlier scan)",
    .options = kSearchOptions,
    .usesAdapter = true,
    .read = readSearch,
    .operandWords = searchOperandWords,
};
