// The Memory part: reads of a range (shown as hex, downloaded as .bin), and writes of bytes or
// of an uploaded file with read-back verify.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_tools/block_range.h"
#include "web/frame/workbench_part.h"

class MemoryPart : public WorkbenchPart {
 public:
  explicit MemoryPart(PartContext context) : context_(std::move(context)) {}
  void addRoutes(RouteTable& routes) override;

 private:
  HttpReply read(const ApiRequest& request);
  HttpReply write(const ApiRequest& request);
  HttpReply upload(const ApiRequest& request);
  HttpReply submitWrite(const char* kind, MemoryRange range, std::vector<std::uint8_t> bytes);

  PartContext context_;
};

// Reads the range: its bytes as data, {"address","length","hex"} with hex only up to 64 KiB.
RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control);

// Writes the bytes at range.offset with read-back verify (as upload and poke do).
RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control);
