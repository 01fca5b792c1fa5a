// The workbench's runs on the adapter, one at a time in the order they were asked for, on a
// thread of their own so that the server keeps answering (progress, cancel) meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

enum class RunState { Queued, Running, Done, Failed, Cancelled };

// What a run's body sees: where to report its blocks, and whether it should stop before its
// next block conversation.
class RunControl {
 public:
  virtual ~RunControl() = default;
  // blocks done of all in the current run (all may grow when a run has several passes).
  virtual void blocksDone(std::uint32_t done, std::uint32_t total) = 0;
  // True once a cancel was asked for; the body then stops between conversations and leaves
  // memory and files as a run that never started would.
  virtual bool cancelRequested() const = 0;
  // The run waits for the port or memory file held by another program ("in use by another
  // program") while this is true.
  virtual void waitingForPort(bool waiting) = 0;
};

// A body's result: Done with a JSON text (and bytes, for a download), Failed with the message
// (the CLI's text) or Cancelled.
struct RunOutcome {
  RunState state = RunState::Done;
  std::string resultJson = "{}";
  std::string data;
  std::string error;
};

using RunBody = std::function<RunOutcome(RunControl& control)>;

// What the API shows of a run.
struct RunSnapshot {
  std::uint64_t id = 0;
  std::string kind;  // "search-new", "memory-read", ...
  RunState state = RunState::Queued;
  std::uint32_t blocksDone = 0;
  std::uint32_t blocksTotal = 0;
  double secondsLeft = 0;  // at the pace of the blocks done so far; 0 when unknown
  bool waitingForPort = false;
  std::string resultJson;
  std::string error;
  bool hasData = false;
};

class RunQueue {
 public:
  RunQueue();
  ~RunQueue();  // stop()
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  // Queues a run; its id, counting from 1.
  std::uint64_t submit(const std::string& kind, RunBody body);
  // The run of that id, while it is among the last 64 runs.
  std::optional<RunSnapshot> find(std::uint64_t id) const;
  // The bytes of a finished run (a download), or nullopt.
  std::optional<std::string> data(std::uint64_t id) const;
  // The run that is running, or else the oldest queued one.
  std::optional<RunSnapshot> current() const;
  // A queued run is dropped at once (Cancelled); a running one is told to stop between
  // conversations. False for an id that is not queued or running.
  bool cancel(std::uint64_t id);
  // Blocks until no run is queued or running.
  void waitIdle();
  // Cancels everything queued, asks the running one to stop, and waits for it to end.
  void stop();

 private:
  struct Run;
  class Control;
  void work();
  RunSnapshot snapshotOf(const Run& run) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint64_t, std::shared_ptr<Run>> runs_;
  std::deque<std::shared_ptr<Run>> waiting_;
  std::shared_ptr<Run> running_;
  std::uint64_t nextId_ = 1;
  bool stopping_ = false;
  std::thread worker_;
};

// "queued", "running", "done", "failed", "cancelled".
const char* runStateName(RunState state);
