// How a held run of the console layer ended, in terms a front end turns into its own words:
// the status text of a failed pass and the block it failed at, the port's own reason, or the
// first byte that did not take.
#pragma once

#include <cstdint>
#include <string>

#include "common/app_state.h"

enum class ConsoleResult {
  Ok,
  Busy,            // another process kept the adapter past the wait; portReason says so
  PassFailed,      // a block pass failed: status, pass, blockAddress
  CheckFailed,     // the adapter check failed: status
  VerifyMismatch,  // written, but read back different: mismatchAddress, wrote, readBack
  Stopped,         // ConsoleEvents::stopRequested, or the body's own stop, between conversations
};

struct ConsoleOutcome {
  ConsoleResult result = ConsoleResult::Ok;
  StatusCode status = kStatusOk;   // PassFailed, CheckFailed
  const char* pass = "";           // PassFailed: "read", "write" or "verify"
  std::uint32_t blockAddress = 0;  // PassFailed: console address of the block that failed
  // Busy, PassFailed, CheckFailed: why the port device could not be used (its
  // failureReason() at the failure); "" when the port was fine and the adapter was not.
  std::string portReason;
  std::uint32_t mismatchAddress = 0;  // VerifyMismatch: console address of the first byte
  std::uint8_t wrote = 0;             // VerifyMismatch: that byte as written and as read back
  std::uint8_t readBack = 0;

  bool ok() const { return result == ConsoleResult::Ok; }
};
