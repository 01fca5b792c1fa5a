// Stop requests for set --every and watch: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGUSR1 only
// raise a flag, and the run loop looks at it between runs, so a signal never cuts a block
// conversation short. SIGPIPE never ends a run either: the write it broke fails, and the
// program ends after the run as for any write that failed.
#pragma once

#include <chrono>

// From here on the stop signals only request a stop. On POSIX they stay blocked except inside
// waitForStopOrDeadline. On Windows the console's events do the same: Ctrl+C and Ctrl+Break;
// and closing the console window, logging off or shutting down, whose handler then holds
// Windows back (it allows a few seconds) until the program has ended its run and exits.
void catchStopSignals();

// From here on SIGPIPE only marks the pipe as broken (POSIX; nothing on Windows, which has no
// such signal); the write that met it fails with EPIPE. Called first of all, so that no run
// is cut short by it.
void catchBrokenPipe();
// Whether a write met a pipe nobody reads since catchBrokenPipe.
bool pipeWasBroken();

// The name of the signal that requested the stop ("SIGPIPE" for a broken pipe), or null while
// none has.
const char* stopSignalName();

// Sleeps until the deadline; returns early, with true, when a stop is requested or a pipe broke.
bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline);
