// Block passes with progress and block-exact failure messages, for the adapter commands.
#include "cli/adapter_passes.h"

#include <limits>
#include <string>

#include "cli/cli_messages.h"
#include "common/app_state.h"

namespace {

// What the status report needs to say which block failed: the passes hand it nothing but the
// code, so the command leaves the rest here before each pass.
struct PassContext {
  const char* command = "";
  const char* pass = "";
  const ObservedPort* port = nullptr;
  std::uint32_t conversationsBefore = 0;
};

PassContext passContext;
Progress* activeProgress = nullptr;

void clearProgressLine() {
  if (activeProgress != nullptr) {
    activeProgress->clear();
  }
}

void progressConversationBegun(void* progress) {
  static_cast<Progress*>(progress)->conversationBegun();
}

// The console address of the n-th (from 1) dirty block, or of the first when n is 0.
std::uint32_t dirtyBlockAddress(std::uint32_t n) {
  std::uint32_t seen = 0;
  std::uint32_t last = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (appState.dirtyBlockMap[block] != 0) {
      last = kConsoleMemoryBase + static_cast<std::uint32_t>(block * kBlockSize);
      if (++seen >= n) {
        break;
      }
    }
  }
  return last;
}

// The status-report operation the passes get: the status text, with the pass and the block.
void reportPassStatus(StatusCode code) {
  const char* text = statusText(code);
  if (text == nullptr) {
    return;
  }
  // Every conversation of a pass begins with its synchronisation, so the count of those begun
  // in this pass is the number of the block that failed.
  const std::uint32_t conversation =
      passContext.port->conversationsBegun() - passContext.conversationsBefore;
  message("%s: %s pass, block %08X: %s", passContext.command, passContext.pass,
          static_cast<unsigned>(dirtyBlockAddress(conversation)), text);
}

// The parser's counts stop at the largest 32-bit value rather than wrap; that one is a floor.
std::string leftOutCount(std::uint32_t count) {
  std::string text = std::to_string(count);
  if (count == std::numeric_limits<std::uint32_t>::max()) {
    text += " or more";
  }
  return text;
}

}  // namespace

AttachedProgress::AttachedProgress(AdapterSession& session) : session_(session) {
  activeProgress = &progress_;
  setLineClearer(clearProgressLine);
  session_.port->onConversationBegin(progressConversationBegun, &progress_);
}

AttachedProgress::~AttachedProgress() {
  session_.port->onConversationBegin(nullptr, nullptr);
  setLineClearer(nullptr);
  activeProgress = nullptr;
}

StatusCode runPass(const char* command, const char* name, StatusCode (*pass)(PassFailureHandler),
                   AdapterSession& session, Progress& progress, std::uint32_t blocks) {
  passContext = {command, name, session.port.get(), session.port->conversationsBegun()};
  progress.beginPass(name, blocks);
  const StatusCode status = pass(reportPassStatus);
  progress.endPass(status == kStatusOk);
  return status;
}

int failureExitStatus(const AdapterSession& session, StatusCode code) {
  const char* reason = session.port->failureReason();
  if (reason != nullptr && reason[0] != '\0') {
    message("port %04X: %s", static_cast<unsigned>(appState.portBase & 0xFFFF), reason);
    return kExitIoError;
  }
  if ((appState.portBase & 0xFFFF) == 0) {
    message("the port text '%s' reads as port 0, which selects no port", appState.portText);
  }
  return exitStatusFor(code);
}

std::uint32_t countDirtyBlocks() {
  std::uint32_t count = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    count += appState.dirtyBlockMap[block] != 0 ? 1 : 0;
  }
  return count;
}

const char* plural(std::uint32_t count) {
  return count == 1 ? "" : "s";
}

void reportLeftOut(const char* command, const ParseReport& report) {
  if (report.droppedOverTableLimit != 0 || report.droppedOverAddressLimit != 0) {
    message(
        "%s: records left out: %s past the table limit of %u, %s past the end of memory "
        "at 801FFFFF",
        command, leftOutCount(report.droppedOverTableLimit).c_str(),
        static_cast<unsigned>(kCodeTableCapacity),
        leftOutCount(report.droppedOverAddressLimit).c_str());
  }
}

bool heldForTheRun(const ExclusivePortUse& use, const char* command) {
  if (use.held()) {
    return true;
  }
  const PortDevice* device = currentPortDevice();
  message("%s: %s", command, device != nullptr ? device->failureReason() : "the adapter is busy");
  return false;
}
