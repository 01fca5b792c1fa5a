// The timer of set --every and watch: a whole period from the start of each good run.
#include "cli/repeated_runs.h"

#include <chrono>

#include "cli/cli_messages.h"
#include "cli/stop_request.h"

RepeatedRuns repeatEverySeconds(std::uint32_t seconds, const RepeatedRun& run) {
  catchStopSignals();
  const auto period = std::chrono::seconds(seconds);
  RepeatedRuns runs{kExitOk, 0, false};
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    runs.status = run(++runs.runs, runs.ended);
    if (runs.ended) {
      return runs;
    }
    // A timer ticks on whole periods; after a failure the next run is a whole period away.
    const auto deadline =
        runs.status == kExitOk ? started + period : std::chrono::steady_clock::now() + period;
    if (waitForStopOrDeadline(deadline)) {
      return runs;
    }
  }
}
