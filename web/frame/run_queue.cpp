// One worker thread takes the queued runs in turn.
#include "web/frame/run_queue.h"

#include <atomic>
#include <exception>

// Carries out submitted runs one at a time on a single worker thread. submit() enters a run in
// `waiting_`, which gives the order of work, and in `runs_`, the record looked up by id; work()
// moves the front one to `running_`, calls its body and stores the outcome. The mutex guards these
// containers and the runs' progress and state, but is released while a body executes, so that
// lookups and cancels get through. The body reports back by a Control, which takes the mutex
// itself.
struct RunQueue::Run {
  std::uint64_t id = 0;
  std::string kind;
  RunBody body;
  RunState state = RunState::Queued;
  std::uint32_t blocksDone = 0;
  std::uint32_t blocksTotal = 0;
  bool waitingForPort = false;
  std::chrono::steady_clock::time_point started;
  // Atomic because the body polls it through Control without taking the mutex.
  std::atomic<bool> cancel{false};
  RunOutcome outcome;
};

class RunQueue::Control : public RunControl {
 public:
  Control(RunQueue& queue, Run& run) : queue_(queue), run_(run) {}
  void blocksDone(std::uint32_t done, std::uint32_t total) override {
    const std::lock_guard lock(queue_.mutex_);
    run_.blocksDone = done;
    run_.blocksTotal = total;
  }
  bool cancelRequested() const override { return run_.cancel.load(); }
  void waitingForPort(bool waiting) override {
    const std::lock_guard lock(queue_.mutex_);
    run_.waitingForPort = waiting;
  }

 private:
  RunQueue& queue_;
  Run& run_;
};

namespace {
constexpr std::size_t kRunsKept = 64;
}

const char* runStateName(RunState state) {
  switch (state) {
    case RunState::Queued:
      return "queued";
    case RunState::Running:
      return "running";
    case RunState::Done:
      return "done";
    case RunState::Failed:
      return "failed";
    case RunState::Cancelled:
      return "cancelled";
  }
  return "failed";
}

// The thread uses the mutex, the condition and the queue at once; `worker_` is declared last, so
// they are constructed before it starts.
RunQueue::RunQueue() : worker_([this] { work(); }) {}

RunQueue::~RunQueue() {
  stop();
}

std::uint64_t RunQueue::submit(const std::string& kind, RunBody body) {
  auto run = std::make_shared<Run>();
  const std::lock_guard lock(mutex_);
  run->id = nextId_++;
  run->kind = kind;
  run->body = std::move(body);
  // After stop() no worker would take the run, so it is only recorded, as Cancelled, and its id
  // can still be looked up.
  if (stopping_) {
    run->state = RunState::Cancelled;
  } else {
    waiting_.push_back(run);
  }
  runs_[run->id] = run;
  // Drops the oldest ids first and halts at one still queued or running, so more than 64 can be
  // held: with run 1 still running, submitting run 65 erases nothing.
  while (runs_.size() > kRunsKept && runs_.begin()->second->state != RunState::Queued &&
         runs_.begin()->second != running_) {
    runs_.erase(runs_.begin());
  }
  changed_.notify_all();
  return run->id;
}

RunSnapshot RunQueue::snapshotOf(const Run& run) const {
  RunSnapshot snapshot;
  snapshot.id = run.id;
  snapshot.kind = run.kind;
  snapshot.state = run.state;
  snapshot.blocksDone = run.blocksDone;
  snapshot.blocksTotal = run.blocksTotal;
  snapshot.waitingForPort = run.waitingForPort;
  // Some blocks must be done to divide by, and the total must be larger or the unsigned difference
  // would wrap. With 4 of 10 blocks done in 8 seconds, 8 / 4 * 6 gives 12 seconds left.
  if (run.state == RunState::Running && run.blocksDone > 0 && run.blocksTotal > run.blocksDone) {
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - run.started;
    snapshot.secondsLeft = spent.count() / run.blocksDone * (run.blocksTotal - run.blocksDone);
  }
  snapshot.resultJson = run.outcome.resultJson;
  snapshot.error = run.outcome.error;
  snapshot.hasData = !run.outcome.data.empty();
  return snapshot;
}

std::optional<RunSnapshot> RunQueue::find(std::uint64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) return std::nullopt;
  return snapshotOf(*found->second);
}

std::optional<std::string> RunQueue::data(std::uint64_t id) const {
  const std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end() || found->second->state != RunState::Done) return std::nullopt;
  return found->second->outcome.data;
}

std::optional<RunSnapshot> RunQueue::current() const {
  const std::lock_guard lock(mutex_);
  if (running_) return snapshotOf(*running_);
  if (!waiting_.empty()) return snapshotOf(*waiting_.front());
  return std::nullopt;
}

bool RunQueue::cancel(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  if (running_ && running_->id == id) {
    // Only a request: the state stays Running until the body returns, and the outcome it returns
    // decides the final state.
    running_->cancel = true;
    return true;
  }
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->state = RunState::Cancelled;
      waiting_.erase(it);
      // Taking out the last waiting run can make the queue idle, which waitIdle() must hear of.
      changed_.notify_all();
      return true;
    }
  }
  return false;
}

void RunQueue::waitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !running_ && waiting_.empty(); });
}

void RunQueue::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& run : waiting_) run->state = RunState::Cancelled;
    waiting_.clear();
    if (running_) running_->cancel = true;
    changed_.notify_all();
  }
  // Joined after the mutex is released, since the worker needs it to store its last outcome. A
  // repeated stop(), such as the destructor's, finds nothing to join.
  if (worker_.joinable()) worker_.join();
}

void RunQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // The wait ends with nothing waiting only when stopping, so this is the thread's one way out.
    if (waiting_.empty()) return;
    running_ = waiting_.front();
    waiting_.pop_front();
    Run& run = *running_;
    run.state = RunState::Running;
    run.started = std::chrono::steady_clock::now();
    // Control's methods lock this same non-recursive mutex, so a body called with it held would
    // deadlock on its first progress report.
    lock.unlock();
    Control control(*this, run);
    RunOutcome outcome;
    try {
      outcome = run.body(control);
    } catch (const std::exception& failure) {
      // Out of memory for a buffer, say: the run failed, the workbench goes on.
      outcome = {RunState::Failed, "", "", std::string("the run failed: ") + failure.what()};
    }
    lock.lock();
    run.outcome = std::move(outcome);
    run.state = run.outcome.state;
    // Releases what the body captured now, not when the record leaves `runs_`.
    run.body = nullptr;
    running_.reset();
    changed_.notify_all();
  }
}
