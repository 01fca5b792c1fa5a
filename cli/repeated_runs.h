// Runs repeated every SECONDS until a stop signal, for set --every and watch.
#pragma once

#include <cstdint>
#include <functional>

#include "cli/progress.h"

struct RepeatedRuns {
  int status;     // the last run's exit status
  unsigned runs;  // how many ran
  bool ended;     // a run ended the repeats itself; no stop signal came
};

// A run: given its number (from 1), returns its exit status; sets `end` to repeat no more.
using RepeatedRun = std::function<int(unsigned number, bool& end)>;

// Catches the stop signals, then runs `run` at once and again on whole periods from each
// start; after a failed run the next one is a whole period away. A run longer than the period
// is followed at once by the next, and while that lasts the progress line says the period is
// not met. A stop request ends the wait between runs, never a run.
RepeatedRuns repeatEvery(std::uint32_t periodMilliseconds, Progress& progress,
                         const RepeatedRun& run);
