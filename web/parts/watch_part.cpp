// The Watch part's routes, its repeat and its period run.
#include "web/parts/watch_part.h"

#include <nlohmann/json.hpp>

#include "common/app_state.h"
#include "console_access/watch_period.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

// Serves the watch list over HTTP and runs its periods on the run queue. Requests that read or
// edit the list work on watch_ under mutex_ and answer with the whole list. A period, asked for
// once or by repeat_, takes a copy of the entries, runs on them without the lock and takes it
// again to record the values. repeat_ is built from context_.runs, so context_ must stay declared
// before it.
WatchPart::WatchPart(PartContext context)
    : context_(std::move(context)), repeat_(context_.runs, [this] { return submitPeriod(); }) {}

void WatchPart::addRoutes(RouteTable& routes) {
  routes.add("GET", "watch", [this](const ApiRequest&) { return list(); });
  routes.add("POST", "watch", [this](const ApiRequest& request) { return replace(request); });
  routes.add("POST", "watch/add", [this](const ApiRequest& request) { return add(request); });
  routes.add("POST", "watch/open", [this](const ApiRequest& request) { return open(request); });
  routes.add("GET", "watch/file", [this](const ApiRequest&) { return file(); });
  routes.add("POST", "watch/every", [this](const ApiRequest& request) { return every(request); });
  routes.add("POST", "watch/period", [this](const ApiRequest&) { return period(); });
}

// Ends the repeat by setting its period to zero; no run already submitted is cancelled here.
void WatchPart::stop() {
  repeat_.repeatEvery(std::chrono::milliseconds(0));
}

json WatchPart::listJson() {
  json value = watch_.toJson();
  const RepeatedRun::Status status = repeat_.status();
  // Converted to double before the division so that fractions survive: 1500 ms is given as 1.5
  // seconds.
  value["every"] = static_cast<double>(status.period.count()) / 1000;
  value["lastResult"] = status.lastResult;
  return value;
}

HttpReply WatchPart::list() {
  const std::lock_guard lock(mutex_);
  return jsonReply(listJson());
}

HttpReply WatchPart::replace(const ApiRequest& request) {
  json body;
  std::string error;
  std::uint64_t revision = 0;
  if (!readListReplacement(request.body(), "entries", body, revision, error)) {
    return badRequest(error);
  }
  const std::lock_guard lock(mutex_);
  // Made on a list another tab has changed since: refused whole, never merged.
  if (revision != watch_.revision()) return staleListReply(listJson(), "watch");
  if (!watch_.replace(body["entries"], error)) return badRequest(error);
  return jsonReply(listJson());
}

HttpReply WatchPart::add(const ApiRequest& request) {
  json body;
  std::string error;
  if (!parseJsonObject(request.body(), body, error)) return badRequest(error);
  if (!body.contains("entry")) return badRequest("entry: missing");
  // No revision is asked for, since an append goes onto whatever the list holds now and overwrites
  // no other tab's edit.
  const std::lock_guard lock(mutex_);
  if (!watch_.add(body["entry"], error)) return badRequest(error);
  return jsonReply(listJson());
}

HttpReply WatchPart::open(const ApiRequest& request) {
  const auto name = request.query.find("name");
  std::string error;
  const std::lock_guard lock(mutex_);
  // A missing name is passed as an empty string, with which WatchState keeps its present file
  // name.
  if (!watch_.open(request.body(), name == request.query.end() ? std::string() : name->second,
                   error)) {
    return badRequest(error);
  }
  return jsonReply(listJson());
}

HttpReply WatchPart::file() {
  const std::lock_guard lock(mutex_);
  return fileReply(watch_.fileText(), "text/plain; charset=utf-8", "zekucode.watch");
}

HttpReply WatchPart::every(const ApiRequest& request) {
  std::chrono::milliseconds period{0};
  std::string error;
  if (!readRepeatPeriod(request.body(), period, error)) return badRequest(error);
  // Called before mutex_ is taken: the repeat's callback, submitPeriod, locks that same
  // non-recursive mutex.
  repeat_.repeatEvery(period);
  const std::lock_guard lock(mutex_);
  return jsonReply(listJson());
}

HttpReply WatchPart::period() {
  return runAccepted(context_.runs, submitPeriod());
}

std::uint64_t WatchPart::submitPeriod() {
  std::vector<WatchEntry> entries;
  {
    // The lock covers only the copy and is released before submit.
    const std::lock_guard lock(mutex_);
    entries = watch_.entries();
  }
  return context_.runs.submit(
      "watch-period", [this, setting = context_.runSetting(), entries](RunControl& control) {
        WatchPeriod period;
        // Runs without mutex_, so the list can be read and edited meanwhile.
        RunOutcome outcome = runWatchPeriodOf(setting, entries, image_, period, control);
        // A run that did not finish records nothing, and the values of earlier periods stay.
        if (outcome.state == RunState::Done) {
          const std::lock_guard lock(mutex_);
          // Values match entries by index, so the copy the run used is passed, not the list as it
          // may have become.
          watch_.recordPeriod(entries, period.values);
        }
        return outcome;
      });
}

RunOutcome runWatchPeriodOf(const ConsoleRunSetting& setting,
                            const std::vector<WatchEntry>& entries,
                            std::vector<std::uint8_t>& image, WatchPeriod& period,
                            RunControl& control) {
  RunEvents events(control);
  // Changes the size only on first use; later periods find the bytes the last one left.
  image.resize(kMemoryImageSize);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return runWatchPeriod(run, entries, image, period);
  });
  if (!outcome.ok()) return notDone("watch", outcome);
  return doneRun({{"blocksRead", period.blocksRead}, {"blocksWritten", period.blocksWritten}});
}
