// A run queued every N seconds, never a second one while the last is still queued or running,
// and going on after a failed one, whose text is kept to be shown: the Codes part's "Repeat
// every N seconds" (AUTORUN's equivalent) and the Watch part's refresh.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "web/frame/run_queue.h"

class RepeatedRun {
 public:
  // `submit` queues one run and returns its id; it is called on this object's thread. `runs`
  // tells how the runs went.
  RepeatedRun(RunQueue& runs, std::function<std::uint64_t()> submit);
  ~RepeatedRun();  // stops the thread; a run it queued goes on in the queue
  RepeatedRun(const RepeatedRun&) = delete;
  RepeatedRun& operator=(const RepeatedRun&) = delete;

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
