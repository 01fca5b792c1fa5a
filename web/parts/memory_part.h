// The Memory part: reads of a range (shown as hex or as code, downloaded as .bin; each read's
// bytes kept in the last reads), and writes of bytes or of an uploaded file with read-back
// verify.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "memory_tools/block_range.h"
#include "web/frame/workbench_part.h"
#include "web/parts/last_reads.h"

class MemoryPart : public WorkbenchPart {
 public:
  MemoryPart(PartContext context, std::shared_ptr<LastReads> reads)
      : context_(std::move(context)), reads_(std::move(reads)) {}
  void addRoutes(RouteTable& routes) override;

 private:
  HttpReply read(const ApiRequest& request);
  HttpReply write(const ApiRequest& request);
  HttpReply upload(const ApiRequest& request);
  HttpReply submitWrite(const char* kind, MemoryRange range, std::vector<std::uint8_t> bytes);

  PartContext context_;
  std::shared_ptr<LastReads> reads_;
};

// Reads the range: its bytes as data, {"address","length","hex"} with hex only up to 64 KiB.
RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control);

// Writes the bytes at range.offset with read-back verify (as upload and poke do).
RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control);
