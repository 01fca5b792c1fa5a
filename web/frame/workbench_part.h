// One part of the workbench (adapter, codes, search, watch, memory) as the frame holds it: its
// own state and lock, its rows of the route table, its run bodies, and what GET state shows of
// it. The frame knows parts only through this.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "web/frame/held_run.h"
#include "web/frame/route_table.h"
#include "web/frame/run_queue.h"
#include "web/request_guard.h"

struct WorkbenchSetting {
  GuardSettings guard;
  std::string portText = "378";  // the Adapter part's port, until the page changes it
  bool virtualAdapter = false;   // --sim
  std::string memoryFile;        // with --sim, for the Adapter part's text
  std::string sessionPath = "zekucode.search";
  ConsoleSession* console = nullptr;  // the session the command opened
};

// What the frame hands every part: the setting, the one run queue, and the port and session
// a run takes as the Adapter part holds them at the time it is asked for.
struct PartContext {
  const WorkbenchSetting& setting;
  RunQueue& runs;
  std::function<ConsoleRunSetting()> runSetting;
};

class WorkbenchPart {
 public:
  virtual ~WorkbenchPart() = default;
  // Its rows of the route table.
  virtual void addRoutes(RouteTable& routes) = 0;
  // What GET state shows of it, as fields of the state object; nothing by default.
  virtual void addState(nlohmann::json& state) { (void)state; }
  // Stops what it repeats; called before the run queue stops.
  virtual void stop() {}
};
