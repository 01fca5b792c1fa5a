// Span sets, their read and write plans, and the passes that run a plan in a held run.
#include "console_access/span_access.h"

#include <algorithm>
#include <cstring>

#include "adapter_link/command_conversation.h"
#include "common/app_state.h"

namespace {

constexpr std::uint64_t kConversationAccesses = 4 + 40;  // synchronisation and exit command
constexpr std::uint64_t kCommandAccesses = 200;          // preamble, header, trailer and sum
constexpr std::uint64_t kByteAccesses = 10;

std::uint64_t commandAccesses(PlannedCommand command) {
  return kCommandAccesses + kByteAccesses * command.length;
}

// Commands of at most kBulkCommandLength bytes over `runs`, in conversations within
// kConversationBudget.
TransferPlan planOfRuns(const std::vector<ByteSpan>& runs) {
  TransferPlan plan;
  std::uint64_t spent = kConversationBudget;  // full: the first command opens a conversation
  for (const ByteSpan& run : runs) {
    for (std::uint32_t offset = run.offset; offset < run.end(); offset += kBulkCommandLength) {
      const PlannedCommand command{offset, std::min(kBulkCommandLength, run.end() - offset)};
      if (spent + commandAccesses(command) > kConversationBudget) {
        plan.conversations.emplace_back();
        spent = 0;
      }
      plan.conversations.back().push_back(command);
      spent += commandAccesses(command);
    }
  }
  return plan;
}

// The blocks that hold a byte of `spans`, one to a conversation.
TransferPlan planOfBlocks(const SpanSet& spans) {
  TransferPlan plan;
  std::uint32_t nextFree = 0;  // the first block not yet planned
  for (const ByteSpan& span : spans.spans()) {
    const auto last = static_cast<std::uint32_t>((span.end() - 1) / kBlockSize);
    for (auto block = std::max(nextFree, static_cast<std::uint32_t>(span.offset / kBlockSize));
         block <= last; ++block) {
      plan.conversations.push_back({{static_cast<std::uint32_t>(block * kBlockSize),
                                     static_cast<std::uint32_t>(kBlockSize)}});
      nextFree = block + 1;
    }
  }
  return plan;
}

// The spans of `spans` with every gap of at most `maxGap` bytes covered.
std::vector<ByteSpan> runsAcrossGaps(const SpanSet& spans, std::uint32_t maxGap) {
  std::vector<ByteSpan> runs;
  for (const ByteSpan& span : spans.spans()) {
    if (!runs.empty() && span.offset - runs.back().end() <= maxGap) {
      runs.back().length = span.end() - runs.back().offset;
    } else {
      runs.push_back(span);
    }
  }
  return runs;
}

// Copies the bytes of `spans` that lie inside `command` from `from` (the command's bytes) to
// the same offsets of `image`.
void copySpanBytes(const SpanSet& spans, PlannedCommand command, const std::uint8_t* from,
                   std::uint8_t* image) {
  for (const ByteSpan& span : spans.spans()) {
    const std::uint32_t begin = std::max(span.offset, command.offset);
    const std::uint32_t end = std::min(span.end(), command.end());
    if (begin < end) std::memcpy(image + begin, from + (begin - command.offset), end - begin);
  }
}

ConsoleOutcome passFailed(HeldRun& run, const char* pass, StatusCode status,
                          PlannedCommand command) {
  ConsoleOutcome outcome;
  outcome.result = ConsoleResult::PassFailed;
  outcome.status = status;
  outcome.pass = pass;
  outcome.blockAddress = kConsoleMemoryBase + command.offset;
  outcome.portReason = run.session().observedPort().failureReason();
  return outcome;
}

struct PassOptions {
  const char* name;
  bool stoppable;
};

// The first byte of `spans` inside `command` that `bytes` (the command's bytes as read back)
// does not hold as `image` does, into `mismatch`; nothing when one was found before.
void findMismatch(const SpanSet& spans, PlannedCommand command, const std::uint8_t* bytes,
                  const std::uint8_t* image, ConsoleOutcome& mismatch) {
  if (!mismatch.ok()) return;
  for (const ByteSpan& span : spans.spans()) {
    const std::uint32_t begin = std::max(span.offset, command.offset);
    const std::uint32_t end = std::min(span.end(), command.end());
    for (std::uint32_t offset = begin; offset < end; ++offset) {
      const std::uint8_t readBack = bytes[offset - command.offset];
      if (readBack == image[offset]) continue;
      mismatch.result = ConsoleResult::VerifyMismatch;
      mismatch.mismatchAddress = kConsoleMemoryBase + offset;
      mismatch.wrote = image[offset];
      mismatch.readBack = readBack;
      return;
    }
  }
}

// Runs the plan by conversation: its commands as writes from `image` (when given), and as
// reads into a scratch buffer (when `arrived` is given), the reads after the writes; after
// each conversation `arrived` gets each command and the bytes read for it. A failed read
// command in a conversation that writes belongs to the pass named `readBackName`.
template <typename Arrived>
ConsoleOutcome runPlan(HeldRun& run, const TransferPlan& plan, PassOptions pass,
                       const std::uint8_t* image, const char* readBackName,
                       const Arrived* arrived) {
  run.selectPortOnce();
  ConsoleEvents& events = run.events();
  events.passBegun(pass.name, static_cast<std::uint32_t>(plan.conversations.size()));
  std::vector<std::uint8_t> scratch;
  std::vector<BlockCommand> commands;
  for (const auto& conversation : plan.conversations) {
    if (pass.stoppable && events.stopRequested()) {
      events.passEnded(false);
      ConsoleOutcome stopped;
      stopped.result = ConsoleResult::Stopped;
      return stopped;
    }
    commands.clear();
    if (image != nullptr) {
      for (const PlannedCommand& command : conversation) {
        commands.push_back(BlockCommand::write(kConsoleMemoryBase + command.offset,
                                               image + command.offset, command.length));
      }
    }
    const std::size_t writes = commands.size();
    if (arrived != nullptr) {
      std::uint32_t bytes = 0;
      for (const PlannedCommand& command : conversation) bytes += command.length;
      scratch.resize(bytes);
      std::uint32_t at = 0;
      for (const PlannedCommand& command : conversation) {
        commands.push_back(BlockCommand::read(kConsoleMemoryBase + command.offset,
                                              scratch.data() + at, command.length));
        at += command.length;
      }
    }
    std::size_t failed = 0;
    const StatusCode status = holdConversation(commands, failed);
    if (status != kStatusOk) {
      events.passEnded(false);
      // The commands run as the plan's writes, then as its reads: a read that failed ten
      // times after writes is the read-back's failure; the synchronisation and the exit belong
      // to the pass.
      const bool readBack = writes != 0 && failed >= writes && status == kStatusReadSumError;
      const std::size_t planned = failed >= writes ? failed - writes : failed;
      return passFailed(run, readBack ? readBackName : pass.name, status,
                        conversation[std::min(planned, conversation.size() - 1)]);
    }
    if (arrived == nullptr) continue;
    std::uint32_t at = 0;
    for (const PlannedCommand& command : conversation) {
      (*arrived)(command, scratch.data() + at);
      at += command.length;
    }
  }
  events.passEnded(true);
  return {};
}

template <typename Arrived>
ConsoleOutcome runReadPlan(HeldRun& run, const TransferPlan& plan, PassOptions pass,
                           const Arrived& arrived) {
  return runPlan(run, plan, pass, nullptr, pass.name, &arrived);
}

// The write plan from `image`, never stopped once begun; with `verify`, each conversation reads
// its commands' bytes back after writing them, so that the console's game has no conversation
// start between a write and its read-back, and compares the bytes of `spans`.
ConsoleOutcome runWritePlan(HeldRun& run, const SpanSet& spans, const TransferPlan& plan,
                            const std::uint8_t* image, bool verify) {
  ConsoleOutcome mismatch;
  const auto compare = [&](PlannedCommand command, const std::uint8_t* bytes) {
    findMismatch(spans, command, bytes, image, mismatch);
  };
  const ConsoleOutcome written =
      verify ? runPlan(run, plan, {"write", false}, image, "verify", &compare)
             : runPlan<decltype(compare)>(run, plan, {"write", false}, image, "verify", nullptr);
  return written.ok() ? mismatch : written;
}

// Reads back, in a pass of its own, what `plan` wrote and compares the bytes of `spans` with
// `image`.
ConsoleOutcome verifyWritten(HeldRun& run, const SpanSet& spans, const TransferPlan& plan,
                             const std::uint8_t* image) {
  ConsoleOutcome mismatch;
  const ConsoleOutcome read = runReadPlan(run, plan, {"verify", false},
                                          [&](PlannedCommand command, const std::uint8_t* bytes) {
                                            findMismatch(spans, command, bytes, image, mismatch);
                                          });
  return read.ok() ? mismatch : read;
}

// The spans of the blocks that `spans` covers only in part, less the spans' own bytes, each
// inside one block.
std::vector<ByteSpan> blockEdgesOutside(const SpanSet& spans) {
  SpanSet edges;
  for (const ByteSpan& span : spans.spans()) {
    const auto blockStart = static_cast<std::uint32_t>(span.offset / kBlockSize * kBlockSize);
    const auto blockEnd =
        static_cast<std::uint32_t>((span.end() + kBlockSize - 1) / kBlockSize * kBlockSize);
    edges.add({blockStart, span.offset - blockStart});
    edges.add({span.end(), blockEnd - span.end()});
  }
  std::vector<ByteSpan> outside;
  for (const ByteSpan& edge : edges.spans()) {
    std::uint32_t offset = edge.offset;
    while (offset < edge.end()) {
      if (spans.contains(offset)) {
        ++offset;
        continue;
      }
      const auto blockEnd = static_cast<std::uint32_t>((offset / kBlockSize + 1) * kBlockSize);
      std::uint32_t end = offset;
      while (end < edge.end() && end < blockEnd && !spans.contains(end)) ++end;
      outside.push_back({offset, end - offset});
      offset = end;
    }
  }
  return outside;
}

// The blocks that `spans` touch go out whole: their bytes outside the spans are put in
// `blocks` (the link's working space) as this run last saw them, or as read now. Then the
// spans' bytes from `image`.
ConsoleOutcome fillWholeBlocks(HeldRun& run, const SpanSet& spans, const std::uint8_t* image,
                               std::uint8_t* blocks) {
  SpanSet unseen;
  for (const ByteSpan& edge : blockEdgesOutside(spans)) {
    const auto seen = run.blocksSeen().find(static_cast<std::uint32_t>(edge.offset / kBlockSize));
    if (seen == run.blocksSeen().end()) {
      unseen.add(edge);
    } else {
      std::memcpy(blocks + edge.offset, seen->second.data() + edge.offset % kBlockSize,
                  edge.length);
    }
  }
  const ConsoleOutcome read = readSpans(run, unseen, {blocks, kMemoryImageSize});
  if (!read.ok()) return read;
  for (const ByteSpan& span : spans.spans()) {
    std::memmove(blocks + span.offset, image + span.offset, span.length);
  }
  return read;
}

void rememberBlock(HeldRun& run, PlannedCommand block, const std::uint8_t* bytes) {
  std::memcpy(run.blocksSeen()[static_cast<std::uint32_t>(block.offset / kBlockSize)].data(), bytes,
              kBlockSize);
}

}  // namespace

SpanSet::SpanSet(std::initializer_list<ByteSpan> spans) {
  for (const ByteSpan& span : spans) add(span);
}

void SpanSet::add(ByteSpan span) {
  if (span.length == 0) return;
  // The first span that ends at or after the new one's start touches or follows it.
  auto first = std::lower_bound(
      spans_.begin(), spans_.end(), span.offset,
      [](const ByteSpan& kept, std::uint32_t offset) { return kept.end() < offset; });
  auto last = first;
  std::uint32_t begin = span.offset;
  std::uint32_t end = span.end();
  while (last != spans_.end() && last->offset <= end) {
    begin = std::min(begin, last->offset);
    end = std::max(end, last->end());
    ++last;
  }
  first = spans_.erase(first, last);
  spans_.insert(first, {begin, end - begin});
}

void SpanSet::add(const SpanSet& other) {
  for (const ByteSpan& span : other.spans_) add(span);
}

std::uint64_t SpanSet::byteCount() const {
  std::uint64_t bytes = 0;
  for (const ByteSpan& span : spans_) bytes += span.length;
  return bytes;
}

bool SpanSet::contains(std::uint32_t offset) const {
  auto found = std::upper_bound(
      spans_.begin(), spans_.end(), offset,
      [](std::uint32_t wanted, const ByteSpan& kept) { return wanted < kept.offset; });
  return found != spans_.begin() && offset < std::prev(found)->end();
}

std::uint32_t TransferPlan::commandCount() const {
  std::uint32_t count = 0;
  for (const auto& conversation : conversations) {
    count += static_cast<std::uint32_t>(conversation.size());
  }
  return count;
}

std::uint64_t TransferPlan::accesses() const {
  std::uint64_t total = 0;
  for (const auto& conversation : conversations) {
    total += kConversationAccesses;
    for (const PlannedCommand& command : conversation) total += commandAccesses(command);
  }
  return total;
}

TransferPlan planRead(const SpanSet& spans, bool wholeBlocks) {
  return wholeBlocks ? planOfBlocks(spans) : planOfRuns(runsAcrossGaps(spans, kMaxReadGap));
}

TransferPlan planWrite(const SpanSet& spans, bool wholeBlocks) {
  return wholeBlocks ? planOfBlocks(spans) : planOfRuns(spans.spans());
}

ConsoleOutcome readSpans(HeldRun& run, const SpanSet& spans, std::span<std::uint8_t> image,
                         const char* pass) {
  const bool wholeBlocks = run.session().wholeBlocks();
  const TransferPlan plan = planRead(spans, wholeBlocks);
  return runReadPlan(run, plan, {pass, true},
                     [&](PlannedCommand command, const std::uint8_t* bytes) {
                       copySpanBytes(spans, command, bytes, image.data());
                       if (wholeBlocks) rememberBlock(run, command, bytes);
                     });
}

ConsoleOutcome writeSpansVerified(HeldRun& run, const SpanSet& spans,
                                  std::span<const std::uint8_t> image, bool verify) {
  if (spans.empty()) return {};
  const bool wholeBlocks = run.session().wholeBlocks();
  const std::uint8_t* source = image.data();
  if (wholeBlocks) {
    const ConsoleOutcome filled = fillWholeBlocks(run, spans, image.data(), appState.memoryImage);
    if (!filled.ok()) return filled;
    source = appState.memoryImage;
  }
  const TransferPlan plan = planWrite(spans, wholeBlocks);
  // In whole blocks, as CODE SET: the write pass, then the read-back pass.
  const ConsoleOutcome written = runWritePlan(run, spans, plan, source, verify && !wholeBlocks);
  if (!wholeBlocks) return written;
  for (const auto& conversation : plan.conversations) {
    for (const PlannedCommand& block : conversation) {
      rememberBlock(run, block, source + block.offset);
    }
  }
  if (!written.ok() || !verify) return written;
  return verifyWritten(run, spans, plan, source);
}
