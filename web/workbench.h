// The workbench behind the server: every request's answer, from the embedded page or the API
// under /api/v1/, after the guard's checks. A thin frame over its parts (adapter, codes,
// search, watch, memory): it keeps the run queue, the route table the parts fill, GET state
// and the runs/ routes; each part keeps what the page shows of it, so that a reload or a
// second tab shows the same.
#pragma once

#include <memory>
#include <vector>

#include "web/frame/route_table.h"
#include "web/frame/run_queue.h"
#include "web/frame/workbench_part.h"
#include "web/http_exchange.h"

class AdapterPart;

class Workbench {
 public:
  explicit Workbench(WorkbenchSetting setting);
  ~Workbench();

  // The answer to one request; called on the server's thread, never waits for the adapter.
  HttpReply handle(const HttpRequestView& request);

  // Ends the runs: queued ones are dropped, a running one stops between conversations and
  // leaves memory and the session as a run that did not start would.
  void stop();

  // Blocks until no run is queued or running (for a caller that drives it without a server).
  void waitIdle();

 private:
  HttpReply api(const HttpRequestView& request);
  HttpReply state();
  HttpReply run(const ApiRequest& request);
  HttpReply cancel(const ApiRequest& request);
  HttpReply data(const ApiRequest& request);

  WorkbenchSetting setting_;
  RunQueue runs_;
  AdapterPart* adapter_ = nullptr;  // among parts_
  std::vector<std::unique_ptr<WorkbenchPart>> parts_;
  RouteTable routes_;
};
