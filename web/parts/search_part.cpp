// The Search part's routes and its runs on the session file.
#include "web/parts/search_part.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/memory_access.h"
#include "console_access/search_steps.h"
#include "console_access/session_file_checks.h"
#include "memory_tools/console_values.h"
#include "memory_tools/search_listing.h"
#include "memory_tools/search_session_file.h"
#include "memory_tools/session_file_lock.h"
#include "memory_tools/value_text.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

namespace {

// Candidates whose values the table refreshes by reading their blocks.
constexpr std::uint32_t kRefreshLimit = 500;
// A larger count is refused by candidates, not cut down to this.
constexpr std::uint32_t kLargestPage = 1000;

// A count or start in a query: decimal digits only.
bool readQueryCount(const std::map<std::string, std::string>& query, const char* name,
                    std::uint64_t fallback, std::uint64_t& value, std::string& error) {
  const auto found = query.find(name);
  if (found == query.end()) {
    value = fallback;
    return true;
  }
  // Parsed into a 32-bit word and widened only on success, so a bad count leaves `value` as it
  // was.
  std::uint32_t read = 0;
  if (!readStrictDecimal(found->second, read)) {
    error = std::string(name) + ": '" + found->second + "' is not a decimal count";
    return false;
  }
  value = read;
  return true;
}

// The session file to this run from its load to its save, as the CLI's steps hold it, so that
// a step of the terminal and one of the page take turns and both land. While another process
// holds it the run waits (and says so) until it is free or cancelled. False with `error` empty
// when cancelled, or with the reason the file cannot be held.
bool sessionHeld(const std::string& path, SessionFileLock& lock, RunControl& control,
                 std::string& error) {
  // Each Busy turn puts the waiting sign up and looks for a cancel before trying again; getting
  // through takes the sign down. Nothing goes on just as Held does.
  for (;;) {
    switch (lock.hold(path, 100, error)) {
      case SessionFileLock::Hold::Held:
      case SessionFileLock::Hold::Nothing:
        control.waitingForPort(false);
        return true;
      case SessionFileLock::Hold::Busy:
        control.waitingForPort(true);
        if (control.cancelRequested()) {
          // An empty error is how a cancel is told from a failure, so whatever hold wrote there
          // has to go.
          error.clear();
          return false;
        }
        break;
      case SessionFileLock::Hold::Failed:
        return false;
    }
  }
}

// The other end of sessionHeld's convention: an empty error becomes a cancelled run, any text a
// failed one under the command's name.
RunOutcome failedOrCancelled(const char* command, const std::string& error) {
  if (error.empty()) return cancelledRun();
  return failedRun(std::string(command) + ": " + error);
}

}  // namespace

// The session file as last parsed, with the time and size it had on disk, so that paging through
// the table does not parse it for each request. `pages` is built from the member `session`, not
// from the moved-from parameter, so `session` must stay declared before it.
struct SearchPart::LoadedSearch {
  std::filesystem::file_time_type stamp;
  std::uintmax_t size = 0;
  SearchSession session;
  CandidatePages pages;
  explicit LoadedSearch(SearchSession loaded) : session(std::move(loaded)), pages(session) {}
};

SearchPart::SearchPart(PartContext context) : context_(std::move(context)) {}

// Defined here because LoadedSearch is complete only in this file, and destroying the pointer that
// owns one needs the whole type.
SearchPart::~SearchPart() = default;

// GET requests answer at once from the parsed session file; the POST ones queue a run and answer
// with its id, since they may wait for the console or for the file's lock.
void SearchPart::addRoutes(RouteTable& routes) {
  routes.add("GET", "search", [this](const ApiRequest&) { return summary(); });
  routes.add("POST", "search/new",
             [this](const ApiRequest& request) { return startSearch(request); });
  routes.add("POST", "search/next",
             [this](const ApiRequest& request) { return nextStep(request); });
  routes.add("POST", "search/undo", [this](const ApiRequest&) { return undo(); });
  routes.add("GET", "search/candidates",
             [this](const ApiRequest& request) { return candidates(request); });
  routes.add("POST", "search/refresh", [this](const ApiRequest&) { return refresh(); });
  routes.add("GET", "search/codes", [this](const ApiRequest& request) { return codes(request); });
}

HttpReply SearchPart::submit(const char* kind, RunBody body) {
  return runAccepted(context_.runs, context_.runs.submit(kind, std::move(body)));
}

// Brings search_ in line with the session file and says whether there is one to use. The caller
// holds mutex_ and keeps it while it uses search_, as another request could replace it. On false
// search_ is empty, and `status` and `error` are ready for a reply.
bool SearchPart::currentSearch(std::string& error, int& status) {
  std::error_code failure;
  const auto stamp = std::filesystem::last_write_time(context_.setting.sessionPath, failure);
  // The size is asked for only when the time was got, so one error code serves both calls.
  const auto size = failure ? 0 : std::filesystem::file_size(context_.setting.sessionPath, failure);
  if (failure) {
    search_.reset();
    status = 404;
    error = sessionLoadMessage("search", context_.setting.sessionPath, SavedFileCheck::CannotOpen,
                               "no session " + context_.setting.sessionPath);
    return false;
  }
  // Both must match; a file saved since by a run here or by the terminal shows another time or
  // size and is parsed again.
  if (search_ && search_->stamp == stamp && search_->size == size) return true;
  std::optional<SearchSession> session;
  std::string reason;
  const SavedFileCheck check = loadSearchSession(context_.setting.sessionPath, session, reason);
  if (check != SavedFileCheck::Ok) {
    search_.reset();
    // The file may go between the look above and the load, which is still "no session" (404); one
    // that is there but does not load is 409.
    status = check == SavedFileCheck::CannotOpen ? 404 : 409;
    error = sessionLoadMessage("search", context_.setting.sessionPath, check, reason);
    return false;
  }
  search_ = std::make_unique<LoadedSearch>(std::move(*session));
  // These were taken before the load. Should the file be replaced in between, the older stamp
  // stays with the newer session and the next request simply loads again; taken afterwards, they
  // could mark an old session as current.
  search_->stamp = stamp;
  search_->size = size;
  return true;
}

HttpReply SearchPart::summary() {
  const std::lock_guard lock(mutex_);
  std::string error;
  int status = 0;
  if (!currentSearch(error, status)) {
    // No session yet is a state like any other, not an error.
    if (status == 404)
      return jsonReply({{"exists", false}, {"sessionFile", context_.setting.sessionPath}});
    return apiError(status, error);
  }
  const SearchSession& session = search_->session;
  // The size goes out in bits, 2 bytes as 16, the way search/new takes it. Address and length are
  // hex text, the counts plain numbers.
  return jsonReply({{"exists", true},
                    {"size", session.valueType().bytes * 8},
                    {"signed", session.valueType().isSigned},
                    {"address", hexDigits(kConsoleMemoryBase + session.rangeOffset(), 8)},
                    {"length", hexDigits(session.rangeLength(), 1)},
                    {"candidates", session.candidateCount()},
                    {"blocks", session.blocksHoldingCandidates()},
                    {"steps", session.stepsTaken()},
                    {"undoable", session.stepsHeld()},
                    {"sessionFile", context_.setting.sessionPath}});
}

// Checks the whole request before queueing, so a mistake in it is answered with a bad request and
// not with a failed run. Whether a session may be created at the path is left to the run, which
// looks while it holds the file.
HttpReply SearchPart::startSearch(const ApiRequest& request) {
  json body;
  std::string error;
  if (!parseJsonObject(request.body(), body, error)) return badRequest(error);
  std::optional<std::string> sizeText;
  SearchValueType type;
  unsigned bits = 8;
  // The order matters: sizeText has to be read before it is tested at the end of the chain.
  // Without a size `bits` stays 8, a search for single bytes.
  if (!readOptionalValueField(body, "size", sizeText, error) ||
      !readBoolField(body, "signed", false, type.isSigned, error) ||
      (sizeText && !readAccessSize("search new: --size", sizeText->c_str(), bits, error))) {
    return badRequest(error);
  }
  type.bytes = bits / 8;
  MemoryRange range{0, static_cast<std::uint32_t>(kMemoryImageSize)};
  // Either field alone is enough to have the range read, so half a range is not quietly taken as
  // all of memory.
  if (body.contains("address") || body.contains("length")) {
    if (!readRangeFields("search new: --range", body, range, error)) return badRequest(error);
  }
  // An optional first test, as `search new TEST VALUE`: only tests of the value itself.
  std::optional<std::string> testName;
  std::optional<std::string> value;
  if (!readOptionalTextField(body, "test", testName, error) ||
      !readOptionalValueField(body, "value", value, error)) {
    return badRequest(error);
  }
  std::optional<SearchCondition> firstTest;
  if (testName) {
    SearchTest test{};
    // checkFirstTest learns here whether a value came, and has to pass before `value` is
    // dereferenced below.
    if (!readSearchTest("search new", *testName, test, error) ||
        !checkFirstTest("search new", test, value.has_value(), error)) {
      return badRequest(error);
    }
    SearchCondition condition{test, 0};
    if (!readValueText("search new: VALUE", value->c_str(), bits, type.isSigned, condition.value,
                       error)) {
      return badRequest(error);
    }
    firstTest = condition;
  } else if (value) {
    // A value alone would otherwise be dropped and the search started without the test the user
    // meant.
    return badRequest("search new: a VALUE needs a TEST (eq ne lt le gt ge)");
  }
  return submit("search-new", [setting = context_.runSetting(), path = context_.setting.sessionPath,
                               type, range, firstTest](RunControl& control) {
    return runSearchNew(setting, path, type, range, firstTest, control);
  });
}

// Checks what can be known without the session (the test's name, whether it takes a value, the
// baseline), then the value against the session when there is one.
HttpReply SearchPart::nextStep(const ApiRequest& request) {
  json body;
  std::string error;
  std::string testName;
  std::optional<std::string> value;
  std::optional<std::string> vs;
  if (!parseJsonObject(request.body(), body, error) ||
      !readTextField(body, "test", testName, error) ||
      !readOptionalValueField(body, "value", value, error) ||
      !readOptionalTextField(body, "vs", vs, error)) {
    return badRequest(error);
  }
  SearchTest test{};
  if (!readSearchTest("search next", testName, test, error) ||
      !checkStepValue("search next", test, value.has_value(), error)) {
    return badRequest(error);
  }
  // A request without "vs" compares with the previous step.
  SearchBaseline baseline = SearchBaseline::Previous;
  if (vs && *vs == "first") {
    baseline = SearchBaseline::First;
  } else if (vs && *vs != "previous") {
    return badRequest("search next: --vs '" + *vs + "' is not previous or first");
  }
  if (value) {
    // A value the session's size and sign cannot hold is refused now, in the words the run
    // would fail with, so that no run is queued for it. Without a session the run says so.
    const std::lock_guard lock(mutex_);
    // The load's error and the parsed pattern are both dropped: this is only an early check. The
    // run parses the text again, against the session it loads under the file's lock, which may be
    // another one by then.
    std::string unused;
    int status = 0;
    std::uint32_t pattern = 0;
    if (currentSearch(unused, status)) {
      const SearchValueType type = search_->session.valueType();
      if (!readValueText("search next: VALUE", value->c_str(), type.bytes * 8, type.isSigned,
                         pattern, error)) {
        return badRequest(error);
      }
    }
  }
  return submit(
      "search-next", [setting = context_.runSetting(), path = context_.setting.sessionPath, test,
                      value, baseline](RunControl& control) {
        // The pointer is into the lambda's own copy of the optional, so it holds for as long as
        // the run does; null means that the test came without a value.
        return runSearchNext(setting, path, test, value ? &*value : nullptr, baseline, control);
      });
}

// Needs no console setting, since a step is taken back within the session file alone.
HttpReply SearchPart::undo() {
  return submit("search-undo", [path = context_.setting.sessionPath](RunControl& control) {
    return runSearchUndo(path, control);
  });
}

// One page of the table in the order asked for, from the session as parsed by currentSearch;
// nothing is read from the console, so "current" is the value the session holds.
HttpReply SearchPart::candidates(const ApiRequest& request) {
  std::uint64_t start = 0;
  std::uint64_t count = 100;
  std::string error;
  if (!readQueryCount(request.query, "start", 0, start, error) ||
      !readQueryCount(request.query, "count", 100, count, error)) {
    return badRequest(error);
  }
  if (count > kLargestPage) {
    return badRequest("count: at most " + std::to_string(kLargestPage) + " rows a page");
  }
  CandidateOrder order = CandidateOrder::AddressUp;
  const auto orderText = request.query.find("order");
  if (orderText != request.query.end()) {
    static const std::pair<const char*, CandidateOrder> kOrders[] = {
        {"address", CandidateOrder::AddressUp},
        {"-address", CandidateOrder::AddressDown},
        {"value", CandidateOrder::ValueUp},
        {"-value", CandidateOrder::ValueDown}};
    bool known = false;
    for (const auto& [name, candidateOrder] : kOrders) {
      if (orderText->second == name) {
        order = candidateOrder;
        known = true;
      }
    }
    // An unknown order is refused, so that a mistyped one does not pass for the default, address
    // upwards.
    if (!known) {
      return badRequest("order: '" + orderText->second +
                        "' is not address, -address, value or -value");
    }
  }
  const std::lock_guard lock(mutex_);
  int status = 0;
  // The total and the rows below come from one loaded search under one lock, so they belong to the
  // same step.
  if (!currentSearch(error, status)) return apiError(status, error);
  const SearchValueType type = search_->session.valueType();
  // Written out directly: a page is what the table asks for most, and every field is a number
  // or hex digits, nothing to escape.
  std::string body = "{\"total\":" + std::to_string(search_->pages.total()) +
                     ",\"start\":" + std::to_string(start) + ",\"rows\":[";
  bool first = true;
  // The cast loses nothing: count is at most kLargestPage here.
  for (const CandidateRow& row :
       search_->pages.page(start, static_cast<std::uint32_t>(count), order)) {
    body += first ? "{\"address\":\"" : ",{\"address\":\"";
    first = false;
    body += hexDigits(kConsoleMemoryBase + row.offset, 8);
    body += "\",\"first\":" + std::to_string(candidateNumber(row.first, type));
    body += ",\"current\":" + std::to_string(candidateNumber(row.current, type));
    // The hex is the raw pattern at two digits per byte, so a 16-bit search asks for four; the
    // numbers beside it go through candidateNumber with the search's type.
    body += ",\"hex\":\"" + hexDigits(row.current, type.bytes * 2) + "\"}";
  }
  body += "]}";
  HttpReply reply;
  reply.body = std::move(body);
  return reply;
}

// Makes the code lines for one address and value without a run. Size and sign come from the
// session, so the same text can be accepted in one search and refused in another.
HttpReply SearchPart::codes(const ApiRequest& request) {
  const auto address = request.query.find("address");
  const auto value = request.query.find("value");
  if (address == request.query.end() || value == request.query.end()) {
    return badRequest("search codes: address and value are needed (?address=HEX&value=V)");
  }
  std::uint32_t console = 0;
  std::string error;
  if (!readConsoleAddress("search codes: ADDRESS", address->second.c_str(), console, error)) {
    return badRequest(error);
  }
  const std::lock_guard lock(mutex_);
  int status = 0;
  if (!currentSearch(error, status)) return apiError(status, error);
  const SearchValueType type = search_->session.valueType();
  std::uint32_t pattern = 0;
  if (!readValueText("search codes: VALUE", value->second.c_str(), type.bytes * 8, type.isSigned,
                     pattern, error)) {
    return badRequest(error);
  }
  // With 2-byte values 80010002 passes, while 80010001 leaves a remainder of 1 and is refused.
  if ((console - kConsoleMemoryBase) % type.bytes != 0) {
    return badRequest("search codes: " + address->second + " is not aligned to the search's size");
  }
  return jsonReply({{"lines", searchCodesFor(console - kConsoleMemoryBase, pattern, type.bytes)}});
}

HttpReply SearchPart::refresh() {
  return submit("search-refresh", [setting = context_.runSetting(),
                                   path = context_.setting.sessionPath](RunControl& control) {
    return runCandidateRefresh(setting, path, kRefreshLimit, control);
  });
}

// Holds the session file from the check of its path to the save, so no other holder of the lock
// can create a session there in between.
RunOutcome runSearchNew(const ConsoleRunSetting& setting, const std::string& sessionPath,
                        SearchValueType type, MemoryRange range,
                        std::optional<SearchCondition> firstTest, RunControl& control) {
  SessionFileLock lock;
  std::string error;
  if (!sessionHeld(sessionPath, lock, control, error))
    return failedOrCancelled("search new", error);
  // Looked at before the console is touched, so a path that is taken costs no read of memory.
  if (checkNewSessionTarget(sessionPath, error) != NewSessionTarget::Free) return failedRun(error);
  SearchSteps steps;
  RunEvents events(control);
  // SearchSteps is handed the console itself, so these steps go through retriedWhileBusy and not
  // through heldRun. The lambda may be called again while the port is busy.
  const ConsoleOutcome outcome = retriedWhileBusy(setting, control, [&] {
    return steps.start(*setting.console, events, type, range, firstTest);
  });
  if (!outcome.ok()) return notDone("search new", outcome);
  // Saved only after the whole first scan came in; a failed or cancelled one returned above and
  // wrote no file.
  if (!steps.save(sessionPath, error)) return failedRun("search new: " + error);
  // The blocks are counted from the range asked for, not during the read.
  return doneRun({{"candidates", steps.session().candidateCount()},
                  {"blocksRead", blocksHolding(std::span(&range, 1)).count()}});
}

// Load, compare and save happen under one hold of the file. Were it let go between load and save,
// a step the terminal made meanwhile would be overwritten.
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
    return failedRun(sessionLoadMessage("search next", sessionPath, check, error));
  }
  SearchCondition condition{test, 0};
  // The value is still text here because its size and sign are known only now, from the loaded
  // session. A value that does not fit fails the run before the console is read.
  if (valueText != nullptr) {
    const SearchValueType type = steps.session().valueType();
    if (!readValueText("search next: VALUE", valueText->c_str(), type.bytes * 8, type.isSigned,
                       condition.value, error)) {
      return failedRun(error);
    }
  }
  RunEvents events(control);
  SearchStepResult result;
  const ConsoleOutcome outcome = retriedWhileBusy(setting, control, [&] {
    return steps.next(*setting.console, events, condition, baseline, result);
  });
  if (!outcome.ok()) return notDone("search next", outcome);
  // The narrowed session exists only in `steps` until this save, so a comparison that failed above
  // leaves the file at the step before.
  if (!steps.save(sessionPath, error)) return failedRun("search next: " + error);
  return doneRun({{"candidates", result.candidatesLeft}, {"blocksRead", result.blocksCompared}});
}

// Works on the file alone, yet takes the same lock as the other steps, because it too loads,
// changes and saves.
RunOutcome runSearchUndo(const std::string& sessionPath, RunControl& control) {
  SessionFileLock lock;
  std::string error;
  if (!sessionHeld(sessionPath, lock, control, error)) {
    return failedOrCancelled("search undo", error);
  }
  SearchSteps steps;
  const SavedFileCheck check = steps.load(sessionPath, error);
  if (check != SavedFileCheck::Ok) {
    return failedRun(sessionLoadMessage("search undo", sessionPath, check, error));
  }
  // With no step held nothing is saved, and the file stays as it was.
  if (!steps.undo()) return failedRun("search undo: no step to take back");
  if (!steps.save(sessionPath, error)) return failedRun("search undo: " + error);
  return doneRun({{"candidates", steps.session().candidateCount()}});
}

// Reads the candidates' values as they are now and only reports them: the session is not saved, so
// later steps still compare with the values it held. That is also why the file's lock is not taken
// here.
RunOutcome runCandidateRefresh(const ConsoleRunSetting& setting, const std::string& sessionPath,
                               std::uint32_t limit, RunControl& control) {
  SearchSteps steps;
  std::string error;
  const SavedFileCheck check = steps.load(sessionPath, error);
  if (check != SavedFileCheck::Ok) {
    return failedRun(sessionLoadMessage("search refresh", sessionPath, check, error));
  }
  const SearchSession& session = steps.session();
  // Checked before the console is asked for anything. With a limit of 500, 500 candidates are read
  // and 501 refused.
  if (session.candidateCount() > limit) {
    return failedRun("search refresh: " + std::to_string(session.candidateCount()) +
                     " candidates; values refresh while at most " + std::to_string(limit) +
                     " are left");
  }
  // Only the candidates' bytes are read.
  const SpanSet spans = candidateSpans(session);
  // As large as all of memory so that a candidate's offset is its index; bytes outside the spans
  // stay zero and are not looked at.
  std::vector<std::uint8_t> image(kMemoryImageSize);
  RunEvents events(control);
  const ConsoleOutcome outcome =
      heldRun(setting, control, events, [&](HeldRun& run) { return readSpans(run, spans, image); });
  if (!outcome.ok()) return notDone("search refresh", outcome);
  const SearchValueType type = session.valueType();
  json values = json::object();
  session.forEachCandidate([&](const SearchCandidate& candidate) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < type.bytes; ++i) {
      // The low byte comes first in memory: 34 12 at a 2-byte candidate makes 1234 hex. Higher
      // bytes of the word stay zero for the smaller sizes.
      value |= static_cast<std::uint32_t>(image[candidate.offset + i]) << (8 * i);
    }
    // Keyed by the address in the same eight digits that the candidates rows carry, so a row finds
    // its value by its own address.
    values[hexDigits(kConsoleMemoryBase + candidate.offset, 8)] = {
        {"current", candidateNumber(value, type)}, {"hex", hexDigits(value, type.bytes * 2)}};
    // True asks for the next candidate.
    return true;
  });
  return doneRun({{"values", values}, {"blocksRead", session.blocksHoldingCandidates()}});
}
