// The Watch part: watch-list entries whose values a period reads (only their blocks) and whose
// frozen values it puts back, once or every N seconds; the list loaded and saved as a file.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "web/frame/repeated_run.h"
#include "web/frame/workbench_part.h"
#include "web/parts/watch_state.h"

struct WatchEntry;
struct WatchPeriod;

class WatchPart : public WorkbenchPart {
 public:
  explicit WatchPart(PartContext context);
  void addRoutes(RouteTable& routes) override;
  void stop() override;

 private:
  HttpReply list();
  HttpReply replace(const ApiRequest& request);
  HttpReply add(const ApiRequest& request);
  HttpReply open(const ApiRequest& request);
  HttpReply file();
  HttpReply every(const ApiRequest& request);
  HttpReply period();
  std::uint64_t submitPeriod();
  // GET watch's answer. Holds mutex_.
  nlohmann::json listJson();

  PartContext context_;
  std::mutex mutex_;  // watch_
  WatchState watch_;
  std::vector<std::uint8_t> image_;  // the periods' memory image (queue thread)
  RepeatedRun repeat_;
};

// One watch period: the entries' blocks read into `image` (kMemoryImageSize, kept between
// periods), frozen values put back where they do not hold, only those blocks written and read
// back. {"blocksRead", "blocksWritten"}, with the values in `period`.
RunOutcome runWatchPeriodOf(const ConsoleRunSetting& setting,
                            const std::vector<WatchEntry>& entries,
                            std::vector<std::uint8_t>& image, WatchPeriod& period,
                            RunControl& control);
