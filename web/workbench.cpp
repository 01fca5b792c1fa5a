// The API's routes and the embedded page's files.
#include "web/workbench.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "cli/argument_values.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "common/version.h"
#include "console_access/watch_period.h"
#include "memory_tools/search_listing.h"
#include "memory_tools/search_session_file.h"
#include "web/api_fields.h"
#include "web/attachment_name.h"
#include "web/page_assets.h"

using nlohmann::json;

namespace {

constexpr const char* kApi = "/api/v1/";
// Candidates whose values the table refreshes by reading their blocks.
constexpr std::uint32_t kRefreshLimit = 500;
constexpr std::uint32_t kLargestPage = 1000;

HttpReply jsonReply(const json& value, int status = 200) {
  HttpReply reply;
  reply.status = status;
  // A name from a list of another tool may hold bytes that are no UTF-8; they are shown
  // replaced, never refused.
  reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return reply;
}

HttpReply badRequest(const std::string& message) {
  return errorReply(400, message);
}

json snapshotJson(const RunSnapshot& run) {
  json value = {{"id", run.id},
                {"kind", run.kind},
                {"state", runStateName(run.state)},
                {"blocksDone", run.blocksDone},
                {"blocksTotal", run.blocksTotal},
                {"secondsLeft", run.secondsLeft},
                {"waitingForPort", run.waitingForPort},
                {"hasData", run.hasData}};
  if (run.state == RunState::Done) value["result"] = json::parse(run.resultJson, nullptr, false);
  if (run.state == RunState::Failed) value["error"] = run.error;
  return value;
}

std::string hexText(std::uint32_t value, unsigned digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (unsigned i = 0; i < digits; ++i) {
    text[digits - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
  }
  return text;
}

bool readHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (text.empty() || text.size() % 2 != 0) {
    error = "bytes: must be an even number of hex digits, at least two";
    return false;
  }
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint32_t value = 0;
    if (!readStrictHex(text.substr(i, 2).c_str(), value)) {
      error = "bytes: '" + text.substr(i, 2) + "' is not a hex byte";
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

// A count or start in a query: decimal digits only.
bool readQueryCount(const std::map<std::string, std::string>& query, const char* name,
                    std::uint64_t fallback, std::uint64_t& value, std::string& error) {
  const auto found = query.find(name);
  if (found == query.end()) {
    value = fallback;
    return true;
  }
  std::uint32_t read = 0;
  if (!readStrictDecimal(found->second, read)) {
    error = std::string(name) + ": '" + found->second + "' is not a decimal count";
    return false;
  }
  value = read;
  return true;
}

// {"every": "0.5"} or {"every": null}: decimal seconds, down to 0.05, as set --every takes
// them; a zero period for null.
bool readRepeatPeriod(const std::string& text, std::chrono::milliseconds& period,
                      std::string& error) {
  json body;
  std::optional<std::string> every;
  if (!parseJsonObject(text, body, error) || !readOptionalTextField(body, "every", every, error)) {
    return false;
  }
  period = std::chrono::milliseconds(0);
  if (!every) return true;
  char* end = nullptr;
  const double seconds = std::strtod(every->c_str(), &end);
  if (every->empty() || *end != '\0' || !(seconds >= 0.05) || seconds > 86400) {
    error = "every: '" + *every + "' is not a number of seconds from 0.05 to 86400";
    return false;
  }
  period = std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
  return true;
}

}  // namespace

struct Workbench::LoadedSearch {
  std::filesystem::file_time_type stamp;
  std::uintmax_t size = 0;
  SearchSession session;
  CandidatePages pages;
  explicit LoadedSearch(SearchSession loaded) : session(std::move(loaded)), pages(session) {}
};

Workbench::Workbench(WorkbenchSetting setting)
    : setting_(std::move(setting)),
      portText_(setting_.portText),
      repeat_(runs_, [this] { return submitApply(true); }),
      watchRepeat_(runs_, [this] { return submitWatchPeriod(); }) {}

Workbench::~Workbench() {
  stop();
}

void Workbench::stop() {
  repeat_.repeatEvery(std::chrono::milliseconds(0));
  watchRepeat_.repeatEvery(std::chrono::milliseconds(0));
  runs_.stop();
}

HttpReply Workbench::handle(const HttpRequestView& request) {
  if (auto refused = refuseRequest(request, setting_.guard)) return *refused;
  if (request.target.rfind("/api/", 0) == 0) {
    try {
      return handleApi(request);
    } catch (const std::exception& failure) {
      return errorReply(500, std::string("the workbench failed: ") + failure.what());
    }
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return errorReply(405, "only GET and HEAD reach the page's files");
  }
  const PageAsset* asset = findPageAsset(request.target);
  if (asset == nullptr) return errorReply(404, "no such page file");
  HttpReply reply;
  reply.contentType = asset->contentType;
  if (request.method == "GET") {
    reply.body.assign(reinterpret_cast<const char*>(asset->bytes), asset->size);
  }
  return reply;
}

ConsoleRunSetting Workbench::runSetting() {
  const std::lock_guard lock(mutex_);
  return {portText_, setting_.console};
}

HttpReply Workbench::submit(const std::string& kind, RunBody body) {
  const std::uint64_t id = runs_.submit(kind, std::move(body));
  return jsonReply(snapshotJson(*runs_.find(id)), 202);
}

HttpReply Workbench::handleApi(const HttpRequestView& request) {
  const std::string path = targetPath(request.target);
  if (path.rfind(kApi, 0) != 0) return errorReply(404, "no such API path: " + path);
  const std::string route = path.substr(std::char_traits<char>::length(kApi));
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  struct Route {
    const char* path;
    bool isPost;
    HttpReply (Workbench::*handler)(const HttpRequestView&);
  };
  static const Route kRoutes[] = {
      {"adapter", true, &Workbench::setPort},
      {"memory/read", true, &Workbench::memoryRead},
      {"memory/write", true, &Workbench::memoryWrite},
      {"memory/upload", true, &Workbench::memoryUpload},
      {"search/new", true, &Workbench::searchNew},
      {"search/next", true, &Workbench::searchNext},
      {"search/candidates", false, &Workbench::searchCandidates},
      {"search/refresh", true, &Workbench::searchRefresh},
      {"search/codes", false, &Workbench::searchCodes},
      {"codes/open", true, &Workbench::codesOpen},
      {"codes/file", false, &Workbench::codesFile},
      {"codes/apply", true, &Workbench::codesApply},
      {"codes/repeat", true, &Workbench::codesRepeat},
      {"codes/restore", true, &Workbench::codesRestore},
      {"watch/open", true, &Workbench::watchOpen},
      {"watch/file", false, &Workbench::watchFile},
      {"watch/every", true, &Workbench::watchEvery},
      {"watch/period", true, &Workbench::watchPeriod},
  };
  for (const Route& candidate : kRoutes) {
    if (route != candidate.path) continue;
    if (candidate.isPost ? !post : !get) {
      return errorReply(405, std::string("/api/v1/") + candidate.path + " takes " +
                                 (candidate.isPost ? "POST" : "GET"));
    }
    return (this->*candidate.handler)(request);
  }
  if (route == "codes" && (get || post)) return codes(request);
  if (route == "watch" && (get || post)) return watch(request);
  if (route == "state" && get) return state();
  if (route == "search" && get) return searchSummary();
  if (route == "search/undo" && post) return searchUndo();
  if (route == "adapter/check" && post) {
    return submit("adapter-check", [setting = runSetting()](RunControl& control) {
      return runAdapterCheck(setting, control);
    });
  }
  if (route.rfind("runs/", 0) == 0) return run(route.substr(5), request);
  if (route == "state" || route == "search" || route == "search/undo" || route == "adapter/check") {
    return errorReply(405, "/api/v1/" + route + " does not take " + request.method);
  }
  return errorReply(404, "no such API path: " + path);
}

HttpReply Workbench::state() {
  json value;
  {
    const std::lock_guard lock(mutex_);
    value["adapter"] = {{"port", portText_},
                        {"virtual", setting_.virtualAdapter},
                        {"memoryFile", setting_.memoryFile}};
  }
  value["version"] = kVersionText;
  value["sessionFile"] = setting_.sessionPath;
  const auto current = runs_.current();
  value["run"] = current ? snapshotJson(*current) : json(nullptr);
  return jsonReply(value);
}

HttpReply Workbench::setPort(const HttpRequestView& request) {
  json body;
  std::string error;
  std::string port;
  if (!parseJsonObject(request.body, body, error) || !readTextField(body, "port", port, error)) {
    return badRequest(error);
  }
  // As --port and the port field read it: a hex number at its start, at most 255 characters.
  const char* end = nullptr;
  readNumberText(port.c_str(), 16, &end);
  if (end == port.c_str() || port.size() >= kPortTextSize) {
    return badRequest("--port: '" + port + "' is not a port address (hex)");
  }
  const std::lock_guard lock(mutex_);
  portText_ = port;
  return jsonReply({{"port", portText_}});
}

HttpReply Workbench::run(const std::string& path, const HttpRequestView& request) {
  const std::size_t slash = path.find('/');
  const std::string idText = path.substr(0, slash);
  const std::string action = slash == std::string::npos ? "" : path.substr(slash + 1);
  std::optional<RunSnapshot> snapshot;
  std::uint32_t id = 0;
  if (idText == "current") {
    snapshot = runs_.current();
    if (!snapshot && action.empty() && request.method == "GET") return jsonReply(nullptr);
  } else if (readStrictDecimal(idText, id)) {
    snapshot = runs_.find(id);
  } else {
    return errorReply(404, "no such run: " + idText);
  }
  if (!snapshot) return errorReply(404, "no such run: " + idText);
  if (action.empty() && request.method == "GET") return jsonReply(snapshotJson(*snapshot));
  if (action == "cancel" && request.method == "POST") {
    runs_.cancel(snapshot->id);
    return jsonReply(snapshotJson(*runs_.find(snapshot->id)));
  }
  if (action == "data" && request.method == "GET") {
    const auto bytes = runs_.data(snapshot->id);
    if (!bytes) return errorReply(409, "the run has no data (it has not finished)");
    HttpReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = *bytes;
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"memory.bin\"");
    return reply;
  }
  return errorReply(405, "runs/" + path + " does not take " + request.method);
}

HttpReply Workbench::memoryRead(const HttpRequestView& request) {
  json body;
  std::string error;
  MemoryRange range{};
  if (!parseJsonObject(request.body, body, error) ||
      !readRangeFields("memory read", body, range, error)) {
    return badRequest(error);
  }
  return submit("memory-read", [setting = runSetting(), range](RunControl& control) {
    return runMemoryRead(setting, range, control);
  });
}

HttpReply Workbench::memoryWrite(const HttpRequestView& request) {
  json body;
  std::string error;
  std::string address;
  std::string hex;
  if (!parseJsonObject(request.body, body, error) ||
      !readTextField(body, "address", address, error) ||
      !readTextField(body, "bytes", hex, error)) {
    return badRequest(error);
  }
  std::uint32_t console = 0;
  std::vector<std::uint8_t> bytes;
  if (!readConsoleAddress("memory write: ADDRESS", address.c_str(), console, error) ||
      !readHexBytes(hex, bytes, error)) {
    return badRequest(error);
  }
  const std::uint32_t offset = console - kConsoleMemoryBase;
  if (bytes.size() > kMemoryImageSize - offset) {
    return badRequest("memory write: the bytes run past the end of memory at 801FFFFF");
  }
  const MemoryRange range{offset, static_cast<std::uint32_t>(bytes.size())};
  return submit("memory-write", [setting = runSetting(), range, bytes](RunControl& control) {
    return runMemoryWrite(setting, range, bytes, control);
  });
}

HttpReply Workbench::memoryUpload(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  const auto address = query.find("address");
  if (address == query.end()) return badRequest("upload: ADDRESS: missing (?address=HEX)");
  std::uint32_t console = 0;
  std::string error;
  if (!readConsoleAddress("upload: ADDRESS", address->second.c_str(), console, error)) {
    return badRequest(error);
  }
  if (request.body.empty())
    return badRequest("upload: the file is empty; there is nothing to upload");
  const std::uint32_t offset = console - kConsoleMemoryBase;
  const std::size_t room = kMemoryImageSize - offset;
  if (request.body.size() > room) {
    return badRequest("upload: the file holds " + std::to_string(request.body.size()) +
                      " bytes, but from " + hexText(console, 8) +
                      " to the end of memory at 801FFFFF there are " + std::to_string(room));
  }
  const MemoryRange range{offset, static_cast<std::uint32_t>(request.body.size())};
  std::vector<std::uint8_t> bytes(request.body.begin(), request.body.end());
  return submit("memory-upload", [setting = runSetting(), range, bytes](RunControl& control) {
    return runMemoryWrite(setting, range, bytes, control);
  });
}

bool Workbench::currentSearch(std::string& error, int& status) {
  std::error_code failure;
  const auto stamp = std::filesystem::last_write_time(setting_.sessionPath, failure);
  const auto size = failure ? 0 : std::filesystem::file_size(setting_.sessionPath, failure);
  if (failure) {
    search_.reset();
    status = 404;
    error = "search: no session " + setting_.sessionPath + " (a search begins with 'search new')";
    return false;
  }
  if (search_ && search_->stamp == stamp && search_->size == size) return true;
  std::optional<SearchSession> session;
  std::string reason;
  const SavedFileCheck check = loadSearchSession(setting_.sessionPath, session, reason);
  if (check != SavedFileCheck::Ok) {
    search_.reset();
    status = check == SavedFileCheck::CannotOpen ? 404 : 409;
    error = check == SavedFileCheck::NotOurs
                ? "search: " + setting_.sessionPath + " is not a search session"
                : "search: " + reason;
    return false;
  }
  search_ = std::make_unique<LoadedSearch>(std::move(*session));
  search_->stamp = stamp;
  search_->size = size;
  return true;
}

HttpReply Workbench::searchSummary() {
  const std::lock_guard lock(mutex_);
  std::string error;
  int status = 0;
  if (!currentSearch(error, status)) {
    // No session yet is a state like any other, not an error.
    if (status == 404) return jsonReply({{"exists", false}, {"sessionFile", setting_.sessionPath}});
    return errorReply(status, error);
  }
  const SearchSession& session = search_->session;
  return jsonReply({{"exists", true},
                    {"size", session.valueType().bytes * 8},
                    {"signed", session.valueType().isSigned},
                    {"address", hexText(kConsoleMemoryBase + session.rangeOffset(), 8)},
                    {"length", hexText(session.rangeLength(), 1)},
                    {"candidates", session.candidateCount()},
                    {"blocks", session.blocksHoldingCandidates()},
                    {"steps", session.stepsTaken()},
                    {"undoable", session.stepsHeld()},
                    {"sessionFile", setting_.sessionPath}});
}

HttpReply Workbench::searchNew(const HttpRequestView& request) {
  json body;
  std::string error;
  if (!parseJsonObject(request.body, body, error)) return badRequest(error);
  std::optional<std::string> sizeText;
  SearchValueType type;
  unsigned bits = 8;
  if (!readOptionalTextField(body, "size", sizeText, error) ||
      !readBoolField(body, "signed", false, type.isSigned, error) ||
      (sizeText && !readAccessSize("search new: --size", sizeText->c_str(), bits, error))) {
    return badRequest(error);
  }
  type.bytes = bits / 8;
  MemoryRange range{0, static_cast<std::uint32_t>(kMemoryImageSize)};
  if (body.contains("address") || body.contains("length")) {
    if (!readRangeFields("search new: --range", body, range, error)) return badRequest(error);
  }
  // An optional first test, as `search new TEST VALUE`: only tests of the value itself.
  std::optional<std::string> testName;
  std::optional<std::string> value;
  if (!readOptionalTextField(body, "test", testName, error) ||
      !readOptionalTextField(body, "value", value, error)) {
    return badRequest(error);
  }
  std::optional<SearchCondition> firstTest;
  if (testName) {
    const auto test = searchTestNamed(*testName);
    if (!test) return badRequest("search new: unknown TEST '" + *testName + "'");
    if (searchTestComparesScans(*test)) {
      return badRequest("search new: " + *testName +
                        " compares with an earlier scan, and there is none yet (eq ne lt le gt "
                        "ge VALUE)");
    }
    if (!value) return badRequest("search new: " + *testName + " needs a VALUE");
    SearchCondition condition{*test, 0};
    if (!readAccessValue("search new: VALUE", value->c_str(), bits, type.isSigned, condition.value,
                         error)) {
      return badRequest(error);
    }
    firstTest = condition;
  } else if (value) {
    return badRequest("search new: a VALUE needs a TEST (eq ne lt le gt ge)");
  }
  return submit("search-new", [setting = runSetting(), path = setting_.sessionPath, type, range,
                               firstTest](RunControl& control) {
    return runSearchNew(setting, path, type, range, firstTest, control);
  });
}

HttpReply Workbench::searchNext(const HttpRequestView& request) {
  json body;
  std::string error;
  std::string testName;
  std::optional<std::string> value;
  std::optional<std::string> vs;
  if (!parseJsonObject(request.body, body, error) ||
      !readTextField(body, "test", testName, error) ||
      !readOptionalTextField(body, "value", value, error) ||
      !readOptionalTextField(body, "vs", vs, error)) {
    return badRequest(error);
  }
  const auto test = searchTestNamed(testName);
  if (!test) return badRequest("search next: unknown TEST '" + testName + "'");
  if (searchTestTakesValue(*test) && !value) {
    return badRequest(std::string("search next: ") + searchTestName(*test) + " needs a VALUE");
  }
  if (!searchTestTakesValue(*test) && value) {
    return badRequest(std::string("search next: ") + searchTestName(*test) + " takes no VALUE");
  }
  SearchBaseline baseline = SearchBaseline::Previous;
  if (vs && *vs == "first") {
    baseline = SearchBaseline::First;
  } else if (vs && *vs != "previous") {
    return badRequest("search next: --vs '" + *vs + "' is not previous or first");
  }
  return submit("search-next", [setting = runSetting(), path = setting_.sessionPath, test = *test,
                                value, baseline](RunControl& control) {
    return runSearchNext(setting, path, test, value ? &*value : nullptr, baseline, control);
  });
}

HttpReply Workbench::searchUndo() {
  return submit("search-undo", [path = setting_.sessionPath](RunControl& control) {
    return runSearchUndo(path, control);
  });
}

HttpReply Workbench::searchCandidates(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  std::uint64_t start = 0;
  std::uint64_t count = 100;
  std::string error;
  if (!readQueryCount(query, "start", 0, start, error) ||
      !readQueryCount(query, "count", 100, count, error)) {
    return badRequest(error);
  }
  if (count > kLargestPage) {
    return badRequest("count: at most " + std::to_string(kLargestPage) + " rows a page");
  }
  CandidateOrder order = CandidateOrder::AddressUp;
  const auto orderText = query.find("order");
  if (orderText != query.end()) {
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
    if (!known) {
      return badRequest("order: '" + orderText->second +
                        "' is not address, -address, value or -value");
    }
  }
  const std::lock_guard lock(mutex_);
  int status = 0;
  if (!currentSearch(error, status)) return errorReply(status, error);
  const SearchValueType type = search_->session.valueType();
  // Written out directly: a page is what the table asks for most, and every field is a number
  // or hex digits, nothing to escape.
  std::string body = "{\"total\":" + std::to_string(search_->pages.total()) +
                     ",\"start\":" + std::to_string(start) + ",\"rows\":[";
  bool first = true;
  for (const CandidateRow& row :
       search_->pages.page(start, static_cast<std::uint32_t>(count), order)) {
    body += first ? "{\"address\":\"" : ",{\"address\":\"";
    first = false;
    body += hexText(kConsoleMemoryBase + row.offset, 8);
    body += "\",\"first\":" + std::to_string(candidateNumber(row.first, type));
    body += ",\"current\":" + std::to_string(candidateNumber(row.current, type));
    body += ",\"hex\":\"" + hexText(row.current, type.bytes * 2) + "\"}";
  }
  body += "]}";
  HttpReply reply;
  reply.body = std::move(body);
  return reply;
}

HttpReply Workbench::searchCodes(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  const auto address = query.find("address");
  const auto value = query.find("value");
  if (address == query.end() || value == query.end()) {
    return badRequest("search codes: address and value are needed (?address=HEX&value=V)");
  }
  std::uint32_t console = 0;
  std::string error;
  if (!readConsoleAddress("search codes: ADDRESS", address->second.c_str(), console, error)) {
    return badRequest(error);
  }
  const std::lock_guard lock(mutex_);
  int status = 0;
  if (!currentSearch(error, status)) return errorReply(status, error);
  const SearchValueType type = search_->session.valueType();
  std::uint32_t pattern = 0;
  if (!readAccessValue("search codes: VALUE", value->second.c_str(), type.bytes * 8, type.isSigned,
                       pattern, error)) {
    return badRequest(error);
  }
  if ((console - kConsoleMemoryBase) % type.bytes != 0) {
    return badRequest("search codes: " + address->second + " is not aligned to the search's size");
  }
  return jsonReply({{"lines", searchCodesFor(console - kConsoleMemoryBase, pattern, type.bytes)}});
}

HttpReply Workbench::searchRefresh(const HttpRequestView&) {
  return submit("search-refresh",
                [setting = runSetting(), path = setting_.sessionPath](RunControl& control) {
                  return runCandidateRefresh(setting, path, kRefreshLimit, control);
                });
}

json Workbench::repeatJson() const {
  const RepeatedRun::Status status = repeat_.status();
  return {{"every", static_cast<double>(status.period.count()) / 1000},
          {"applied", status.applied},
          {"lastResult", status.lastResult},
          {"restoreOnSwitchOff", restoreOnSwitchOff_}};
}

HttpReply Workbench::codes(const HttpRequestView& request) {
  const std::lock_guard lock(mutex_);
  std::optional<std::uint64_t> restoreRun;
  if (request.method == "POST") {
    json body;
    std::string error;
    if (!parseJsonObject(request.body, body, error)) return badRequest(error);
    if (!body.contains("cheats")) return badRequest("cheats: missing");
    const std::vector<std::string> before = codes_.enabledCheatTexts();
    if (!codes_.replace(body["cheats"], error)) return badRequest(error);
    const std::vector<std::string> after = codes_.enabledCheatTexts();
    std::vector<std::string> switchedOff;
    for (const std::string& text : before) {
      if (std::find(after.begin(), after.end(), text) == after.end()) switchedOff.push_back(text);
    }
    restoreRun = submitRestore(switchedOff);
  }
  json value = codes_.toJson();
  value["repeat"] = repeatJson();
  value["restoreRun"] = restoreRun ? snapshotJson(*runs_.find(*restoreRun)) : json(nullptr);
  return jsonReply(value);
}

std::optional<std::uint64_t> Workbench::submitRestore(const std::vector<std::string>& switchedOff) {
  std::vector<std::string> kept;
  for (const std::string& text : switchedOff) {
    // Without the restore a cheat switched on again is backed up afresh.
    if (!restoreOnSwitchOff_) backups_.erase(text);
    if (restoreOnSwitchOff_ && repeat_.status().period.count() > 0) kept.push_back(text);
  }
  if (kept.empty()) return std::nullopt;
  return runs_.submit(
      "codes-restore",
      [this, setting = ConsoleRunSetting{portText_, setting_.console}, kept](RunControl& control) {
        std::vector<ByteChange> bytes;
        {
          const std::lock_guard lock(mutex_);
          const std::vector<std::string> enabled = codes_.enabledCheatTexts();
          // A byte that a cheat still on writes stays as that cheat has it.
          std::set<std::uint32_t> taken;
          for (const std::string& text : enabled) {
            const auto backup = backups_.find(text);
            if (backup == backups_.end()) continue;
            for (const ByteChange& byte : backup->second) taken.insert(byte.address);
          }
          for (const std::string& text : kept) {
            if (std::find(enabled.begin(), enabled.end(), text) != enabled.end()) continue;
            const auto backup = backups_.find(text);
            if (backup == backups_.end()) continue;
            for (const ByteChange& byte : backup->second) {
              if (taken.insert(byte.address).second) bytes.push_back(byte);
            }
            backups_.erase(backup);
          }
        }
        return runRestoreBytes(setting, bytes, control);
      });
}

HttpReply Workbench::codesOpen(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  const auto name = query.find("name");
  const std::lock_guard lock(mutex_);
  const std::string summary =
      codes_.open(request.body, name == query.end() ? std::string() : name->second);
  // The opened list's cheats have not been applied yet.
  backups_.clear();
  json value = codes_.toJson();
  value["summary"] = summary;
  return jsonReply(value);
}

HttpReply Workbench::codesFile(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  const auto format = query.find("format");
  const std::string wanted = format == query.end() ? "code" : format->second;
  HttpReply reply;
  reply.contentType = "application/octet-stream";
  std::string name;
  const std::lock_guard lock(mutex_);
  const std::string base = codes_.fileName().substr(0, codes_.fileName().rfind('.'));
  if (wanted == "code") {
    reply.body = codes_.codeFile();
    name = base + ".cod";
  } else if (const auto emulator = cheatListFormatNamed(wanted);
             emulator && (*emulator == CheatListFormat::RetroArch ||
                          *emulator == CheatListFormat::DuckStation)) {
    reply.body = codes_.emulatorList(*emulator);
    name = base + "-" + wanted + ".cht";
  } else {
    return badRequest("format: '" + wanted + "' is not code, retroarch or duckstation");
  }
  reply.headers.emplace_back("Content-Disposition", attachmentDisposition(name));
  return reply;
}

std::uint64_t Workbench::submitApply(bool repeating) {
  // Queued under the lock, so that a switch-off's restore queues before or after this run
  // exactly as its list is before or after the switch.
  const std::lock_guard lock(mutex_);
  auto firstApplications = std::make_shared<std::vector<FirstApplication>>();
  if (repeating) {
    for (std::string& cheat : codes_.enabledCheatTexts()) {
      if (backups_.count(cheat) == 0) firstApplications->push_back({std::move(cheat), {}});
    }
  }
  return runs_.submit(
      "codes-apply", [this, setting = ConsoleRunSetting{portText_, setting_.console},
                      text = codes_.codeFile(), firstApplications](RunControl& control) {
        RunOutcome outcome = runCodeSetOfText(setting, text, firstApplications.get(), control);
        if (outcome.state == RunState::Done && !firstApplications->empty()) {
          const std::lock_guard recording(mutex_);
          // The repeat may have been stopped meanwhile, and its backups dropped with it.
          if (repeat_.status().period.count() > 0) {
            for (FirstApplication& cheat : *firstApplications) {
              backups_.emplace(std::move(cheat.codeText), std::move(cheat.changes));
            }
          }
        }
        return outcome;
      });
}

HttpReply Workbench::codesApply(const HttpRequestView&) {
  return jsonReply(snapshotJson(*runs_.find(submitApply(false))), 202);
}

HttpReply Workbench::codesRepeat(const HttpRequestView& request) {
  std::chrono::milliseconds period{0};
  std::string error;
  if (!readRepeatPeriod(request.body, period, error)) return badRequest(error);
  repeat_.repeatEvery(period);
  const std::lock_guard lock(mutex_);
  // The backups belong to one repeating: stopped, the memory is the cheats' now.
  if (period.count() == 0) backups_.clear();
  return jsonReply(repeatJson());
}

HttpReply Workbench::codesRestore(const HttpRequestView& request) {
  json body;
  std::string error;
  bool restore = false;
  if (!parseJsonObject(request.body, body, error)) return badRequest(error);
  if (!body.contains("restore")) return badRequest("restore: missing");
  if (!readBoolField(body, "restore", false, restore, error)) return badRequest(error);
  const std::lock_guard lock(mutex_);
  restoreOnSwitchOff_ = restore;
  return jsonReply(repeatJson());
}

json Workbench::watchJson() {
  json value = watch_.toJson();
  const RepeatedRun::Status status = watchRepeat_.status();
  value["every"] = static_cast<double>(status.period.count()) / 1000;
  value["lastResult"] = status.lastResult;
  return value;
}

HttpReply Workbench::watch(const HttpRequestView& request) {
  const std::lock_guard lock(mutex_);
  if (request.method == "POST") {
    json body;
    std::string error;
    if (!parseJsonObject(request.body, body, error)) return badRequest(error);
    if (!body.contains("entries")) return badRequest("entries: missing");
    if (!watch_.replace(body["entries"], error)) return badRequest(error);
  }
  return jsonReply(watchJson());
}

HttpReply Workbench::watchOpen(const HttpRequestView& request) {
  const auto query = queryParameters(request.target);
  const auto name = query.find("name");
  std::string error;
  const std::lock_guard lock(mutex_);
  if (!watch_.open(request.body, name == query.end() ? std::string() : name->second, error)) {
    return badRequest(error);
  }
  return jsonReply(watchJson());
}

HttpReply Workbench::watchFile(const HttpRequestView&) {
  HttpReply reply;
  reply.contentType = "text/plain; charset=utf-8";
  const std::lock_guard lock(mutex_);
  reply.body = watch_.fileText();
  reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"zekucode.watch\"");
  return reply;
}

HttpReply Workbench::watchEvery(const HttpRequestView& request) {
  std::chrono::milliseconds period{0};
  std::string error;
  if (!readRepeatPeriod(request.body, period, error)) return badRequest(error);
  watchRepeat_.repeatEvery(period);
  const std::lock_guard lock(mutex_);
  return jsonReply(watchJson());
}

HttpReply Workbench::watchPeriod(const HttpRequestView&) {
  return jsonReply(snapshotJson(*runs_.find(submitWatchPeriod())), 202);
}

std::uint64_t Workbench::submitWatchPeriod() {
  std::vector<WatchEntry> entries;
  {
    const std::lock_guard lock(mutex_);
    entries = watch_.entries();
  }
  return runs_.submit("watch-period", [this, setting = runSetting(), entries](RunControl& control) {
    WatchPeriod period;
    RunOutcome outcome = runWatchPeriodOf(setting, entries, watchImage_, period, control);
    if (outcome.state == RunState::Done) {
      const std::lock_guard lock(mutex_);
      watch_.recordPeriod(entries, period.values);
    }
    return outcome;
  });
}
