// The Adapter part: the port the runs use (as --port reads it) and the start-up check.
#pragma once

#include <mutex>
#include <string>

#include "web/frame/workbench_part.h"

class AdapterPart : public WorkbenchPart {
 public:
  explicit AdapterPart(PartContext context);

  void addRoutes(RouteTable& routes) override;
  // "adapter": {"port", "virtual", "memoryFile"}.
  void addState(nlohmann::json& state) override;

  // The port as it is now and the console session: what a run asked for now takes.
  ConsoleRunSetting runSetting();

 private:
  HttpReply setPort(const ApiRequest& request);
  HttpReply check();

  PartContext context_;
  std::mutex mutex_;  // portText_
  std::string portText_;
};

// The start-up check: {"ok", "status": "OK" or the status text, "portReason"}.
RunOutcome runAdapterCheck(const ConsoleRunSetting& setting, RunControl& control);
