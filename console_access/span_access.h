// Console memory as spans of bytes rather than whole blocks: the tools say which bytes they
// need or mean to change, and the plans here turn that into block commands of any length, a
// few of them in one conversation.
//
// What a plan costs on the wire: a conversation with one command of n bytes is 244 + 10 n
// register accesses on the virtual adapter (synchronisation 4, the command's framing 200, the
// exit command 40, 10 per byte), and each further command in the same conversation 200 + 10 n.
// So a read covers a gap of at most kMaxReadGap bytes with one command rather than two, and
// small commands share a conversation. A write never covers a gap: it puts only the bytes it
// means to change, since the console's own program keeps running while the adapter talks and
// any other byte put back could be one it changed in the meantime.
//
// Progress and stop go by conversation: the events hear one passBegun per pass with the number
// of its conversations, a conversationBegun at each, and stopRequested before each one. A write
// pass, once begun, is never stopped half-way; only the pass before it can be. A verified write
// reads its commands' bytes back in the conversation that wrote them: the console's game, which
// changes memory between conversations, cannot come between a write and its read-back.
//
// A session set to whole blocks (ConsoleSession::setWholeBlocks) turns every plan into the
// 256-byte blocks that hold its spans, one block to a conversation, for an adapter that
// answers other lengths badly: a write then puts back around its spans the blocks as the run
// last saw them (read first when it has not), and reads back in a pass of its own, as CODE SET
// does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "console_access/console_session.h"

// A stretch of the memory image: offset (console address - 0x80000000) and length in bytes.
// Every span handed to this layer lies inside the image.
struct ByteSpan {
  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t end() const { return offset + length; }
  bool operator==(const ByteSpan&) const = default;
};

// The largest gap between two spans that one read command covers: below 20 bytes the gap's
// bytes cost less than the framing of a second command.
inline constexpr std::uint32_t kMaxReadGap = 19;
// The length of a bulk command: a dump goes in commands of this length, one to a conversation.
inline constexpr std::uint32_t kBulkCommandLength = 4096;
// The most a conversation's commands cost (framing and data, in register accesses): that of one
// bulk command, so that a stop or the next progress step waits no longer than for one of them.
inline constexpr std::uint64_t kConversationBudget = 200 + 10 * kBulkCommandLength;

// Spans kept in address order, overlapping and adjacent ones joined; empty spans are dropped.
class SpanSet {
 public:
  SpanSet() = default;
  SpanSet(std::initializer_list<ByteSpan> spans);

  void add(ByteSpan span);
  void add(const SpanSet& other);

  const std::vector<ByteSpan>& spans() const { return spans_; }
  bool empty() const { return spans_.empty(); }
  // The bytes covered.
  std::uint64_t byteCount() const;
  bool contains(std::uint32_t offset) const;

 private:
  std::vector<ByteSpan> spans_;
};

// One block command of a plan: the image offset it starts at and its length.
using PlannedCommand = ByteSpan;

// The conversations of a pass, each a list of commands in address order.
struct TransferPlan {
  std::vector<std::vector<PlannedCommand>> conversations;

  std::uint32_t commandCount() const;
  // Register accesses the plan costs on the virtual adapter, by the figures above (the port
  // selection of a read pass not included).
  std::uint64_t accesses() const;
};

// The read plan of `spans`: gaps of at most kMaxReadGap covered, commands of at most
// kBulkCommandLength bytes, as many in one conversation as kConversationBudget allows. With
// wholeBlocks, the blocks that hold any byte of `spans`, one to a conversation.
TransferPlan planRead(const SpanSet& spans, bool wholeBlocks = false);
// The write plan of `spans`: exactly their bytes, no gap covered, otherwise as planRead. With
// wholeBlocks, as planRead's blocks.
TransferPlan planWrite(const SpanSet& spans, bool wholeBlocks = false);

// Reads the bytes of `spans` into the same offsets of `image` (kMemoryImageSize bytes); no
// other byte of `image` changes, not even a byte of a covered gap. `pass` names the pass to
// the events and in a failure ("read", or "verify" for a read-back). Ok; otherwise the failed
// or stopped pass's outcome (PassFailed with blockAddress the console address of the command
// that failed), with the spans of `image` as far as the conversations before it brought them.
ConsoleOutcome readSpans(HeldRun& run, const SpanSet& spans, std::span<std::uint8_t> image,
                         const char* pass = "read");

// Writes the bytes of `spans` from the same offsets of `image` (kMemoryImageSize bytes); with
// `verify`, reads exactly those bytes back (in the same conversations) and compares them. No byte
// outside `spans` is written (in whole blocks: none outside the blocks that hold them, and those as
// read just before). Ok; PassFailed for the pass that failed; Stopped only before the write pass
// began; VerifyMismatch naming the first written address that read back different. An empty set is
// Ok without a conversation.
ConsoleOutcome writeSpansVerified(HeldRun& run, const SpanSet& spans,
                                  std::span<const std::uint8_t> image, bool verify = true);
