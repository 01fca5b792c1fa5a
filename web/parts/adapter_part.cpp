// The Adapter part's routes and its check run.
#include "web/parts/adapter_part.h"

#include <nlohmann/json.hpp>

#include "common/status_text.h"
#include "console_access/port_text.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

// Keeps the port text that runs use and offers a check of the adapter. A new port goes through
// setPort into portText_, which the request methods and runSetting share under mutex_; runSetting
// pairs it with the console setting for a run. The check is queued with its own setting, so
// runAdapterCheck works without the part. portText_ is filled from context_, which must stay
// declared before it.
AdapterPart::AdapterPart(PartContext context)
    : context_(std::move(context)), portText_(context_.setting.portText) {}

void AdapterPart::addRoutes(RouteTable& routes) {
  routes.add("POST", "adapter", [this](const ApiRequest& request) { return setPort(request); });
  routes.add("POST", "adapter/check", [this](const ApiRequest&) { return check(); });
}

void AdapterPart::addState(json& state) {
  const std::lock_guard lock(mutex_);
  state["adapter"] = {{"port", portText_},
                      {"virtual", context_.setting.virtualAdapter},
                      {"memoryFile", context_.setting.memoryFile}};
}

ConsoleRunSetting AdapterPart::runSetting() {
  const std::lock_guard lock(mutex_);
  return {portText_, context_.setting.console};
}

HttpReply AdapterPart::setPort(const ApiRequest& request) {
  json body;
  std::string error;
  std::string port;
  std::string portText;
  if (!parseJsonObject(request.body(), body, error) || !readTextField(body, "port", port, error) ||
      !readPortText("port", port.c_str(), portText, error)) {
    return badRequest(error);
  }
  // Locked only after the checks have passed, so a refused request leaves the port as it was.
  const std::lock_guard lock(mutex_);
  portText_ = portText;
  return jsonReply({{"port", portText_}});
}

HttpReply AdapterPart::check() {
  const std::uint64_t id = context_.runs.submit(
      "adapter-check",
      [setting = runSetting()](RunControl& control) { return runAdapterCheck(setting, control); });
  return runAccepted(context_.runs, id);
}

RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control) {
  RunEvents events(control);
  std::int32_t exitResult = 0;
  const ConsoleOutcome outcome =
      heldRun(setting, control, events, [&](HeldRun& run) { return run.checkAdapter(exitResult); });
  // Only a stopped run counts as not done; a failed check is still a finished run, with "ok"
  // false.
  if (outcome.result == ConsoleResult::Stopped) return notDone("check", outcome);
  const char* text = statusText(outcome.status);
  return doneRun({{"ok", outcome.ok()},
                  {"status", outcome.ok() ? "OK" : (text != nullptr ? text : "")},
                  {"portReason", outcome.portReason}});
}
