// The Memory part's routes and runs.
#include "web/parts/memory_part.h"

#include <nlohmann/json.hpp>

#include "common/app_state.h"
#include "console_access/memory_access.h"
#include "memory_tools/console_values.h"
#include "memory_tools/value_text.h"
#include "web/frame/api_fields.h"
#include "web/frame/api_replies.h"

using nlohmann::json;

namespace {

// Reads at most 64 KiB as hex in the run's result; more only through the download.
constexpr std::uint32_t kLongestHexRead = 0x10000;

// Takes the digits two at a time, so "0aFF" gives the bytes 0A and FF. It stops at the first pair
// that is not hex, with the pairs before it already in `bytes`, so the result counts only when
// true comes back.
bool readHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (text.empty() || text.size() % 2 != 0) {
    error = "bytes: must be an even number of hex digits, at least two";
    return false;
  }
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint32_t value = 0;
    if (!readHexWord(text.substr(i, 2), value)) {
      error = "bytes: '" + text.substr(i, 2) + "' is not a hex byte";
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

}  // namespace

void MemoryPart::addRoutes(RouteTable& routes) {
  routes.add("POST", "memory/read", [this](const ApiRequest& request) { return read(request); });
  routes.add("POST", "memory/write", [this](const ApiRequest& request) { return write(request); });
  routes.add("POST", "memory/upload",
             [this](const ApiRequest& request) { return upload(request); });
}

// Checks the range while the request is still there and answers with the queued run's id; the
// console is read later, in the run.
HttpReply MemoryPart::read(const ApiRequest& request) {
  json body;
  std::string error;
  MemoryRange range{};
  if (!parseJsonObject(request.body(), body, error) ||
      !readRangeFields("memory read", body, range, error)) {
    return badRequest(error);
  }
  // The lambda owns copies of what it needs, as it runs after this method has returned; its own
  // shared_ptr keeps the last reads alive until then.
  const std::uint64_t id = context_.runs.submit("memory-read", [setting = context_.runSetting(),
                                                                range, reads = reads_](
                                                                   RunControl& control) {
    RunOutcome outcome = runMemoryRead(setting, range, control);
    // Only a finished read is kept, so a failed or cancelled one leaves the earlier bytes for the
    // code view and xref.
    if (outcome.state == RunState::Done) {
      // The bytes are copied, not moved, because the outcome returned below still carries them as
      // the run's data.
      reads->keep(kConsoleMemoryBase + range.offset, {outcome.data.begin(), outcome.data.end()});
    }
    return outcome;
  });
  return runAccepted(context_.runs, id);
}

// The bytes come as hex text inside the JSON body; upload takes them raw. Both end in submitWrite
// with a range already checked against the end of memory.
HttpReply MemoryPart::write(const ApiRequest& request) {
  json body;
  std::string error;
  std::string address;
  std::string hex;
  if (!parseJsonObject(request.body(), body, error) ||
      !readTextField(body, "address", address, error) ||
      !readTextField(body, "bytes", hex, error)) {
    return badRequest(error);
  }
  std::uint32_t console = 0;
  std::vector<std::uint8_t> bytes;
  if (!readConsoleAddress("memory write: ADDRESS", address.c_str(), console, error) ||
      !readHexBytes(hex, bytes, error)) {
    return badRequest(error);
  }
  const std::uint32_t offset = console - kConsoleMemoryBase;
  // Compared with the room left, not by adding to the offset, so a huge length cannot wrap round.
  // From 801FFFFE the offset is 1FFFFE and the room 2: two bytes pass, three are refused.
  if (bytes.size() > kMemoryImageSize - offset) {
    return badRequest("memory write: the bytes run past the end of memory at 801FFFFF");
  }
  const MemoryRange range{offset, static_cast<std::uint32_t>(bytes.size())};
  return submitWrite("memory-write", range, std::move(bytes));
}

// The body is the file itself, so the address has to come in the query.
HttpReply MemoryPart::upload(const ApiRequest& request) {
  const auto address = request.query.find("address");
  if (address == request.query.end()) {
    return badRequest("upload: ADDRESS: missing (?address=HEX)");
  }
  std::uint32_t console = 0;
  std::string error;
  if (!readConsoleAddress("upload: ADDRESS", address->second.c_str(), console, error)) {
    return badRequest(error);
  }
  if (request.body().empty()) {
    return badRequest("upload: the file is empty; there is nothing to upload");
  }
  const std::uint32_t offset = console - kConsoleMemoryBase;
  const std::size_t room = kMemoryImageSize - offset;
  if (request.body().size() > room) {
    return badRequest("upload: the file holds " + std::to_string(request.body().size()) +
                      " bytes, but from " + hexDigits(console, 8) +
                      " to the end of memory at 801FFFFF there are " + std::to_string(room));
  }
  const MemoryRange range{offset, static_cast<std::uint32_t>(request.body().size())};
  return submitWrite("memory-upload", range, {request.body().begin(), request.body().end()});
}

HttpReply MemoryPart::submitWrite(const char* kind, MemoryRange range,
                                  std::vector<std::uint8_t> bytes) {
  const std::uint64_t id = context_.runs.submit(
      kind, [setting = context_.runSetting(), range, bytes = std::move(bytes)](
                RunControl& control) { return runMemoryWrite(setting, range, bytes, control); });
  return runAccepted(context_.runs, id);
}

// The buffer is a string so that it can be moved out whole as the run's data; readRange fills it
// through a byte view of the same storage.
RunOutcome runMemoryRead(const ConsoleRunSetting& setting, MemoryRange range, RunControl& control) {
  RunEvents events(control);
  std::string bytes(range.length, '\0');
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return readRange(run, range, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
  });
  if (!outcome.ok()) return notDone("memory read", outcome);
  json result = {{"address", hexDigits(kConsoleMemoryBase + range.offset, 8)},
                 {"length", range.length}};
  // Two digits per byte: the longest answer holds 131072 digits. For a longer range the field is
  // left out, not cut short.
  if (range.length <= kLongestHexRead) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // A plain char may be signed; without the cast byte FF could reach hexDigits as -1.
    for (const char byte : bytes) hex += hexDigits(static_cast<unsigned char>(byte), 2);
    result["hex"] = hex;
  }
  // The move comes last, since the hex above is made from the same buffer.
  return doneRun(result, std::move(bytes));
}

RunOutcome runMemoryWrite(const ConsoleRunSetting& setting, MemoryRange range,
                          const std::vector<std::uint8_t>& bytes, RunControl& control) {
  RunEvents events(control);
  const ConsoleOutcome outcome = heldRun(setting, control, events, [&](HeldRun& run) {
    return writeRangeVerified(run, range, bytes);
  });
  if (!outcome.ok()) return notDone("memory write", outcome);
  // The block count is worked out from the range, not counted while writing.
  return doneRun({{"address", hexDigits(kConsoleMemoryBase + range.offset, 8)},
                  {"length", range.length},
                  {"blocks", blocksHolding(std::span(&range, 1)).count()}});
}
