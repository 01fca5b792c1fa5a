// The timer of set --every and watch: a whole period from the start of each good run.
#include "cli/repeated_runs.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/cli_messages.h"
#include "cli/stop_request.h"

namespace {

// "0.05 s", "2 s", "1.5 s": a period in milliseconds as it was typed.
std::string secondsText(std::chrono::milliseconds period) {
  char text[32];
  const auto count = static_cast<unsigned long long>(period.count());
  std::snprintf(text, sizeof text, "%llu.%03llu", count / 1000, count % 1000);
  std::string seconds = text;
  while (seconds.back() == '0') seconds.pop_back();
  if (seconds.back() == '.') seconds.pop_back();
  return seconds + " s";
}

}  // namespace

RepeatedRuns repeatEvery(std::uint32_t periodMilliseconds, Progress& progress,
                         const RepeatedRun& run) {
  catchStopSignals();
  const auto period = std::chrono::milliseconds(periodMilliseconds);
  RepeatedRuns runs{kExitOk, 0, false};
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    runs.status = run(++runs.runs, runs.ended);
    if (runs.ended) {
      progress.setNote("");
      return runs;
    }
    const auto ended = std::chrono::steady_clock::now();
    // A timer ticks on whole periods; after a failure the next run is a whole period away.
    const auto deadline = runs.status == kExitOk ? started + period : ended + period;
    if (runs.status == kExitOk && ended > deadline) {
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - started);
      progress.setNote(("the " + secondsText(period) + " period is not met: a run takes " +
                        secondsText(took) + "; each run starts when the last ends")
                           .c_str());
    } else {
      progress.setNote("");
    }
    if (waitForStopOrDeadline(deadline)) {
      progress.setNote("");
      return runs;
    }
  }
}
