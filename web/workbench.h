// The workbench behind the server: every request's answer, from the embedded page or the API
// under /api/v1/, after the guard's checks. It holds what the page shows (the port, the last
// check, the runs) so that a reload or a second tab shows the same.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "web/candidate_pages.h"
#include "web/code_list_state.h"
#include "web/console_runs.h"
#include "web/http_exchange.h"
#include "web/repeated_run.h"
#include "web/request_guard.h"
#include "web/run_queue.h"
#include "web/watch_state.h"

struct WorkbenchSetting {
  GuardSettings guard;
  std::string portText = "378";  // the Adapter part's port, until the page changes it
  bool virtualAdapter = false;   // --sim
  std::string memoryFile;        // with --sim, for the Adapter part's text
  std::string sessionPath = "zekucode.search";
  ConsoleSession* console = nullptr;  // the session the command opened
};

class Workbench {
 public:
  explicit Workbench(WorkbenchSetting setting);
  ~Workbench();

  // The answer to one request; called on the server's thread, never waits for the adapter.
  HttpReply handle(const HttpRequestView& request);

  // Ends the runs: queued ones are dropped, a running one stops between conversations and
  // leaves memory and the session as a run that did not start would.
  void stop();

 private:
  HttpReply handleApi(const HttpRequestView& request);
  HttpReply submit(const std::string& kind, RunBody body);
  ConsoleRunSetting runSetting();
  // The session file as it is now (read again when it changed on disk), or the reason why
  // there is none.
  bool currentSearch(std::string& error, int& status);

  HttpReply state();
  HttpReply setPort(const HttpRequestView& request);
  HttpReply run(const std::string& path, const HttpRequestView& request);
  HttpReply memoryRead(const HttpRequestView& request);
  HttpReply memoryWrite(const HttpRequestView& request);
  HttpReply memoryUpload(const HttpRequestView& request);
  HttpReply searchSummary();
  HttpReply searchNew(const HttpRequestView& request);
  HttpReply searchNext(const HttpRequestView& request);
  HttpReply searchUndo();
  HttpReply searchCandidates(const HttpRequestView& request);
  HttpReply searchRefresh(const HttpRequestView& request);
  HttpReply searchCodes(const HttpRequestView& request);
  HttpReply codes(const HttpRequestView& request);
  HttpReply codesOpen(const HttpRequestView& request);
  HttpReply codesFile(const HttpRequestView& request);
  HttpReply codesApply(const HttpRequestView& request);
  HttpReply codesRepeat(const HttpRequestView& request);
  HttpReply codesRestore(const HttpRequestView& request);
  // Queues a codes-apply run of the list as it is now; a repeating one first notes, for each
  // cheat that is on and has no backup yet, the bytes it changes in the blocks as read.
  std::uint64_t submitApply(bool repeating);
  // Queues the putting back of the cheats switched off (by their texts), when the restore on
  // switch-off is set; the bytes are chosen when the run starts, after every apply before it.
  // Holds mutex_. Null when nothing is queued.
  std::optional<std::uint64_t> submitRestore(const std::vector<std::string>& switchedOff);
  HttpReply watch(const HttpRequestView& request);
  HttpReply watchOpen(const HttpRequestView& request);
  HttpReply watchFile(const HttpRequestView& request);
  HttpReply watchEvery(const HttpRequestView& request);
  HttpReply watchPeriod(const HttpRequestView& request);
  std::uint64_t submitWatchPeriod();
  nlohmann::json watchJson();
  nlohmann::json repeatJson() const;

  WorkbenchSetting setting_;
  std::mutex mutex_;  // the members below
  std::string portText_;
  CodeListState codes_;
  bool restoreOnSwitchOff_ = false;
  // Per cheat that is on (by its text), the bytes it changed as they were before its first
  // application in the repeating run; kept while the repeat goes.
  std::map<std::string, std::vector<ByteChange>> backups_;
  RunQueue runs_;
  RepeatedRun repeat_;
  WatchState watch_;
  std::vector<std::uint8_t> watchImage_;  // the watch periods' memory image (queue thread)
  RepeatedRun watchRepeat_;

  struct LoadedSearch;
  std::unique_ptr<LoadedSearch> search_;
};
