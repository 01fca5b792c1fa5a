// Stop requests for set --every: SIGINT and SIGTERM only raise a flag, and the run loop looks
// at it between runs, so a signal never cuts a block conversation short.
#pragma once

#include <chrono>

// From here on SIGINT and SIGTERM (and Ctrl+Break on Windows) only request a stop. On POSIX
// they stay blocked except inside waitForStopOrDeadline.
void catchStopSignals();

// The name of the signal that requested the stop, or null while none has.
const char* stopSignalName();

// Sleeps until the deadline; returns early, with true, when a stop is requested.
bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline);
