// The workbench's frame: the guard, the page's files, the parts' routes, GET state and runs/.
#include "web/workbench.h"

#include <nlohmann/json.hpp>

#include "common/number_text.h"
#include "common/version.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"
#include "web/page_assets.h"
#include "web/parts/adapter_part.h"
#include "web/parts/code_part.h"
#include "web/parts/codes_part.h"
#include "web/parts/memory_part.h"
#include "web/parts/search_part.h"
#include "web/parts/watch_part.h"
#include "web/request_guard.h"

using nlohmann::json;

namespace {

constexpr const char* kApi = "/api/v1/";

}  // namespace

Workbench::Workbench(WorkbenchSetting setting) : setting_(std::move(setting)) {
  auto adapter = std::make_unique<AdapterPart>(PartContext{setting_, runs_, nullptr});
  adapter_ = adapter.get();
  const PartContext context{setting_, runs_, [this] { return adapter_->runSetting(); }};
  parts_.push_back(std::move(adapter));
  // What the Memory part's reads got is what the code view lists and xref may scan.
  const auto reads = std::make_shared<LastReads>();
  parts_.push_back(std::make_unique<MemoryPart>(context, reads));
  parts_.push_back(std::make_unique<CodePart>(context, reads));
  parts_.push_back(std::make_unique<SearchPart>(context));
  parts_.push_back(std::make_unique<CodesPart>(context));
  parts_.push_back(std::make_unique<WatchPart>(context));

  routes_.add("GET", "state", [this](const ApiRequest&) { return state(); });
  routes_.add("GET", "runs/*", [this](const ApiRequest& request) { return run(request); });
  routes_.add("POST", "runs/*/cancel",
              [this](const ApiRequest& request) { return cancel(request); });
  routes_.add("GET", "runs/*/data", [this](const ApiRequest& request) { return data(request); });
  for (const auto& part : parts_) part->addRoutes(routes_);
}

Workbench::~Workbench() {
  stop();
}

void Workbench::stop() {
  for (const auto& part : parts_) part->stop();
  runs_.stop();
}

void Workbench::waitIdle() {
  runs_.waitIdle();
}

HttpReply Workbench::handle(const HttpRequestView& request) {
  if (auto refused = refuseRequest(request, setting_.guard)) return *refused;
  if (request.target.rfind("/api/", 0) == 0) {
    try {
      return api(request);
    } catch (const std::exception& failure) {
      return apiError(500, std::string("the workbench failed: ") + failure.what());
    }
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return apiError(405, "only GET and HEAD reach the page's files");
  }
  const PageAsset* asset = findPageAsset(request.target);
  if (asset == nullptr) return apiError(404, "no such page file");
  HttpReply reply;
  reply.contentType = asset->contentType;
  if (request.method == "GET") {
    reply.body.assign(reinterpret_cast<const char*>(asset->bytes), asset->size);
  }
  return reply;
}

HttpReply Workbench::api(const HttpRequestView& request) {
  const std::string path = targetPath(request.target);
  if (path.rfind(kApi, 0) != 0) return apiError(404, "no such API path: " + path);
  return routes_.dispatch(path.substr(std::char_traits<char>::length(kApi)), request);
}

HttpReply Workbench::state() {
  json value;
  for (const auto& part : parts_) part->addState(value);
  value["version"] = kVersionText;
  value["sessionFile"] = setting_.sessionPath;
  const auto current = runs_.current();
  value["run"] = current ? runJson(*current) : json(nullptr);
  return jsonReply(value);
}

namespace {

// The run a runs/ID path names ("current": the running one, or else the oldest queued).
std::optional<RunSnapshot> namedRun(const RunQueue& runs, const std::string& idText) {
  if (idText == "current") return runs.current();
  std::uint32_t id = 0;
  if (!readStrictDecimal(idText, id)) return std::nullopt;
  return runs.find(id);
}

}  // namespace

HttpReply Workbench::run(const ApiRequest& request) {
  const std::string& idText = request.wildcards[0];
  const auto snapshot = namedRun(runs_, idText);
  if (snapshot) return jsonReply(runJson(*snapshot));
  // No run going is an answer like any other.
  if (idText == "current") return jsonReply(nullptr);
  return apiError(404, "no such run: " + idText);
}

HttpReply Workbench::cancel(const ApiRequest& request) {
  const auto snapshot = namedRun(runs_, request.wildcards[0]);
  if (!snapshot) return apiError(404, "no such run: " + request.wildcards[0]);
  runs_.cancel(snapshot->id);
  return jsonReply(runJson(*runs_.find(snapshot->id)));
}

HttpReply Workbench::data(const ApiRequest& request) {
  const auto snapshot = namedRun(runs_, request.wildcards[0]);
  if (!snapshot) return apiError(404, "no such run: " + request.wildcards[0]);
  const auto bytes = runs_.data(snapshot->id);
  if (!bytes) return apiError(409, "the run has no data (it has not finished)");
  HttpReply reply = fileReply(*bytes, "application/octet-stream", "memory.bin");
  return reply;
}
