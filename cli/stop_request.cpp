// Signal handling and the interruptible sleep between --every runs, per platform.
#include "cli/stop_request.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/select.h>

#include <ctime>
#endif

namespace {

volatile std::sig_atomic_t stopSignal = 0;

#ifdef _WIN32

void onStopSignal(int signalNumber) {
  stopSignal = signalNumber;
  // The Windows runtime puts the default action back before it calls a handler.
  std::signal(signalNumber, onStopSignal);
}

#else

// The mask pselect waits under: the one before catchStopSignals, which lets the signals in.
sigset_t waitMask;

void onStopSignal(int signalNumber) {
  stopSignal = signalNumber;
}

#endif

}  // namespace

#ifdef _WIN32

void catchStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  std::signal(SIGBREAK, onStopSignal);
}

bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline) {
  // Windows has no wait that a runtime signal ends, so the sleep goes in short slices.
  constexpr auto kSlice = std::chrono::milliseconds(50);
  while (stopSignal == 0) {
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
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
}

bool waitForStopOrDeadline(std::chrono::steady_clock::time_point deadline) {
  // A signal that came during a run is pending; pselect lets it in atomically, so it cannot
  // slip in between the flag test and the sleep.
  while (stopSignal == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    timespec timeout = {};
    timeout.tv_sec = static_cast<std::time_t>(left.count() / 1000000000);
    timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
    pselect(0, nullptr, nullptr, nullptr, &timeout, &waitMask);
  }
  return true;
}

#endif

const char* stopSignalName() {
  switch (stopSignal) {
    case 0:
      return nullptr;
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a stop signal";
  }
}
