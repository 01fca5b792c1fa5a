// The held run every part's bodies go through, and their outcomes.
#include "web/frame/held_run.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "adapter_link/port_device.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "console_access/outcome_messages.h"

namespace {

// How often a run that waits for another program's run looks again (and at a cancel).
constexpr auto kPortWaitSlice = std::chrono::milliseconds(100);

// Puts the Adapter part's port into appState, where the layer's runs take it from, and waits
// while another program's run has the port or memory file (saying so), until it is free or
// the run is cancelled. True when it is free.
bool portFree(const ConsoleRunSetting& setting, RunControl& control) {
  std::snprintf(appState.portText, kPortTextSize, "%s", setting.portText.c_str());
  appState.portBase = readNumberText(appState.portText, 16);
  for (;;) {
    {
      const ExclusivePortUse probe(appState.portBase, 0);
      if (probe.held()) break;
    }
    control.waitingForPort(true);
    if (control.cancelRequested()) return false;
    std::this_thread::sleep_for(kPortWaitSlice);
  }
  control.waitingForPort(false);
  return true;
}

}  // namespace

void RunEvents::passBegun(const char* pass, std::uint32_t blocks) {
  if (std::string(pass) == "write") writing_ = true;
  passStart_ = done_;
  passBlocks_ = blocks;
  total_ += blocks;
  control_.blocksDone(done_, total_);
}

void RunEvents::conversationBegun() {
  if (begun_ > 0) control_.blocksDone(++done_, total_);
  ++begun_;
}

void RunEvents::passEnded(bool complete) {
  begun_ = 0;
  // The last conversation of a pass has no next one to say it is done.
  if (complete) done_ = passStart_ + passBlocks_;
  control_.blocksDone(done_, total_);
}

ConsoleOutcome retriedWhileBusy(const ConsoleRunSetting& setting, RunControl& control,
                                const std::function<ConsoleOutcome()>& attempt) {
  for (;;) {
    if (!portFree(setting, control)) {
      ConsoleOutcome stopped;
      stopped.result = ConsoleResult::Stopped;
      return stopped;
    }
    const ConsoleOutcome outcome = attempt();
    // Taken by another program between the look and the hold, and kept past the layer's
    // wait: wait again.
    if (outcome.result != ConsoleResult::Busy || control.cancelRequested()) return outcome;
  }
}

ConsoleOutcome heldRun(const ConsoleRunSetting& setting, RunControl& control, RunEvents& events,
                       const std::function<ConsoleOutcome(HeldRun&)>& body) {
  return retriedWhileBusy(setting, control, [&] { return setting.console->runHeld(events, body); });
}

RunOutcome doneRun(const nlohmann::json& result, std::string data) {
  return {RunState::Done, result.dump(), std::move(data), ""};
}

RunOutcome failedRun(std::string message) {
  return {RunState::Failed, "", "", std::move(message)};
}

RunOutcome cancelledRun() {
  return {RunState::Cancelled, "", "", ""};
}

RunOutcome notDone(const char* command, const ConsoleOutcome& outcome) {
  if (outcome.result == ConsoleResult::Stopped) return cancelledRun();
  std::string text;
  for (const std::string& line : outcomeMessages(command, outcome)) {
    text += (text.empty() ? "" : "; ") + line;
  }
  return failedRun(text);
}
