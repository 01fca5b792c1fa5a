// The repeating thread: one wait per period, one queued run at most.
#include "web/frame/repeated_run.h"

RepeatedRun::RepeatedRun(RunQueue& runs, std::function<std::uint64_t()> submit)
    : runs_(runs), submit_(std::move(submit)), thread_([this] { work(); }) {}

RepeatedRun::~RepeatedRun() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RepeatedRun::repeatEvery(std::chrono::milliseconds period) {
  {
    const std::lock_guard lock(mutex_);
    period_ = period;
    if (period.count() > 0) lastResult_.clear();
  }
  changed_.notify_all();
}

RepeatedRun::Status RepeatedRun::status() const {
  const std::lock_guard lock(mutex_);
  return {period_, applied_, lastResult_};
}

void RepeatedRun::work() {
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stopping_) {
    if (period_.count() == 0) {
      changed_.wait(lock, [this] { return stopping_ || period_.count() > 0; });
      next = std::chrono::steady_clock::now();
      continue;
    }
    const auto period = period_;
    if (changed_.wait_until(lock, next, [&] { return stopping_ || period_ != period; })) {
      next = std::chrono::steady_clock::now();
      continue;
    }
    next += period;
    // The last run's result, and no new run while it has not ended: a period shorter than a
    // run is not an error, the next run starts when the last has ended.
    if (lastRun_ != 0) {
      const auto last = runs_.find(lastRun_);
      if (last && (last->state == RunState::Queued || last->state == RunState::Running)) continue;
      if (last) {
        lastResult_ = last->state == RunState::Done        ? "OK"
                      : last->state == RunState::Cancelled ? "cancelled"
                                                           : last->error;
      }
    }
    lock.unlock();
    const std::uint64_t id = submit_();
    lock.lock();
    lastRun_ = id;
    ++applied_;
    if (std::chrono::steady_clock::now() > next) next = std::chrono::steady_clock::now();
  }
}
