// "Repeat every N seconds" of the Codes part, the workbench's AUTORUN: a CODE SET of the list's
// text queued every period (never a second one while the last is still queued or running), and
// going on after a failed one, whose text is kept to be shown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "web/run_queue.h"

class RepeatedApply {
 public:
  // `submit` queues one CODE SET and returns its run's id; it is called on this object's
  // thread. `runs` tells how the runs went.
  RepeatedApply(RunQueue& runs, std::function<std::uint64_t()> submit);
  ~RepeatedApply();  // stops the thread; a run it queued goes on in the queue
  RepeatedApply(const RepeatedApply&) = delete;
  RepeatedApply& operator=(const RepeatedApply&) = delete;

  // Every `period` from now on (the first at once); a zero period stops the repeating.
  void repeatEvery(std::chrono::milliseconds period);

  struct Status {
    std::chrono::milliseconds period{0};  // 0: not repeating
    std::uint64_t applied = 0;            // runs queued so far
    std::string lastResult;               // "OK", a failure's text, or "" before the first
  };
  Status status() const;

 private:
  void work();

  RunQueue& runs_;
  std::function<std::uint64_t()> submit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::milliseconds period_{0};
  std::uint64_t applied_ = 0;
  std::uint64_t lastRun_ = 0;
  std::string lastResult_;
  bool stopping_ = false;
  std::thread thread_;
};
