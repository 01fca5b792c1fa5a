// Signal handling and the interruptible sleep between --every runs, per platform.
#include "cli/stop_request.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#endif

namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t pipeBroken = 0;

bool stopRequested() {
  return stopSignal != 0 || pipeBroken != 0;
}

#ifdef _WIN32

// The console's events as the stop's "signal" numbers, past the runtime's own.
constexpr int kConsoleClose = 0x100 + CTRL_CLOSE_EVENT;
constexpr int kLogoff = 0x100 + CTRL_LOGOFF_EVENT;
constexpr int kShutdown = 0x100 + CTRL_SHUTDOWN_EVENT;

void onStopSignal(int signalNumber) {
  if (stopSignal == 0) stopSignal = signalNumber;
  // The Windows runtime puts the default action back before it calls a handler.
  std::signal(signalNumber, onStopSignal);
}

// Every console event, on a thread of its own that Windows starts for it. Ctrl+C and
// Ctrl+Break only request the stop. On closing the console window, logging off or shutting
// down, Windows ends the process as soon as this returns (or after a few seconds at most), so
// it never returns: the run stops between conversations, the port is given back and the
// files are saved, and the program's own exit then ends this thread with the process.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      onStopSignal(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      onStopSignal(SIGBREAK);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (stopSignal == 0) stopSignal = static_cast<std::sig_atomic_t>(0x100 + event);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

#else

// The mask the wait runs under: the one before catchStopSignals, which lets the signals in.
sigset_t waitMask;

// Terminal hang-up, quit and the user signal end runs as SIGINT and SIGTERM do.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1};

void onStopSignal(int signalNumber) {
  if (stopSignal == 0) stopSignal = signalNumber;
}

void onBrokenPipe(int) {
  pipeBroken = 1;
}

// The deadline's alarm only has to end the wait.
void onAlarm(int) {}

#endif

}  // namespace

#ifdef _WIN32

void catchStopSignals() {
  // The console's events come through the handler alone; SIGTERM only from raise().
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  std::signal(SIGTERM, onStopSignal);
}

void catchBrokenPipe() {}

bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline) {
  // Windows has no wait that a runtime signal ends, so the sleep goes in short slices.
  constexpr auto kSlice = std::chrono::milliseconds(50);
  while (!stopRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    Sleep(static_cast<DWORD>((left < kSlice ? left : kSlice).count()) + 1);
  }
  return true;
}

#else

void catchStopSignals() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onStopSignal;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signalNumber : kStopSignals) {
    sigaction(signalNumber, &action, nullptr);
    sigaddset(&blocked, signalNumber);
  }
  action.sa_handler = onAlarm;
  sigaction(SIGALRM, &action, nullptr);
  sigaddset(&blocked, SIGALRM);

  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  for (const int signalNumber : kStopSignals) sigdelset(&waitMask, signalNumber);
  sigdelset(&waitMask, SIGALRM);
}

void catchBrokenPipe() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onBrokenPipe;
  sigaction(SIGPIPE, &action, nullptr);
}

// Lets in a stop signal that came while they were blocked, without waiting for one.
void takePendingStopSignal() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  bool anyPending = false;
  for (const int signalNumber : kStopSignals) {
    anyPending = anyPending || sigismember(&pending, signalNumber) == 1;
  }
  if (anyPending) {
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, &waitMask, &blocked);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
  }
}

bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline) {
  // The signals stay blocked outside sigsuspend, so one that came during a run is pending and
  // ends the wait at once; none can slip in between the flag test and the wait. A run that
  // outlasted its period leaves no time to wait, and its signal is taken here instead.
  takePendingStopSignal();
  while (!stopRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      break;
    }
    // Rounded up, so the alarm never comes before the deadline and is never zero (which would
    // switch the timer off instead).
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
    const long long micros = left.count() + 1;
    itimerval alarm = {};
    alarm.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    alarm.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &alarm, nullptr);
    sigsuspend(&waitMask);
  }
  const itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  return stopRequested();
}

#endif

bool pipeWasBroken() {
  return pipeBroken != 0;
}

const char* stopSignalName() {
  switch (stopSignal) {
    case 0:
      return pipeBroken != 0 ? "SIGPIPE" : nullptr;
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef _WIN32
    case SIGBREAK:
      return "Ctrl-Break";
    case kConsoleClose:
      return "the console window's closing";
    case kLogoff:
      return "the user's logging off";
    case kShutdown:
      return "the system's shutdown";
#else
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGUSR1:
      return "SIGUSR1";
#endif
    default:
      return "a stop signal";
  }
}
