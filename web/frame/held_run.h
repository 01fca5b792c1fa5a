// What every part's runs share: the port the Adapter part holds and the console session, the
// run's events for its progress and cancel, one held run that waits its turn with other
// programs, and the outcomes in the words every front end uses.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "console_access/console_events.h"
#include "console_access/console_outcome.h"
#include "console_access/console_session.h"
#include "web/frame/run_queue.h"

// What every run needs: the port text as the Adapter part holds it, and the console session
// the command opened.
struct ConsoleRunSetting {
  std::string portText;
  ConsoleSession* console = nullptr;
};

// The run's blocks for the progress, and the cancel asked between conversations; once a
// write pass has begun the run goes on to its end, so memory is never left half written.
class RunEvents : public ConsoleEvents {
 public:
  explicit RunEvents(RunControl& control) : control_(control) {}
  void passBegun(const char* pass, std::uint32_t blocks) override;
  void conversationBegun() override;
  void passEnded(bool complete) override;
  bool stopRequested() override { return !writing_ && control_.cancelRequested(); }
  // The blocks in all the passes of the run so far.
  std::uint32_t total() const { return total_; }

 private:
  RunControl& control_;
  std::uint32_t done_ = 0;
  std::uint32_t passStart_ = 0;
  std::uint32_t passBlocks_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t begun_ = 0;
  bool writing_ = false;
};

// Runs `attempt` (one use of the console: a held run, a search step) on the setting's port
// once it is free, again while another program took it between the look and the hold, until it
// ends another way or the run is cancelled (Stopped).
ConsoleOutcome retriedWhileBusy(const ConsoleRunSetting& setting, RunControl& control,
                                const std::function<ConsoleOutcome()>& attempt);

// One held run of `body` with the run's events, retried while busy.
ConsoleOutcome heldRun(const ConsoleRunSetting& setting, RunControl& control, RunEvents& events,
                       const std::function<ConsoleOutcome(HeldRun&)>& body);

// A run that is done, with its result (and bytes, for a download).
RunOutcome doneRun(const nlohmann::json& result, std::string data = {});
// A run that failed with the message.
RunOutcome failedRun(std::string message);
RunOutcome cancelledRun();
// The outcome in the front ends' words ("memory read: read pass, block 801F0000: ERR NO
// RESPONSE", messages joined by "; "), or the run cancelled.
RunOutcome notDone(const char* command, const ConsoleOutcome& outcome);
