// Search steps over the candidate bits, block by block, and their undo records.
#include "memory_tools/search_session.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"

namespace {

// Up to this many candidates left in a block, their values are compared one by one.
constexpr std::size_t kFewCandidates = 8;

// Counts all the words of the array whatever the value size. The words past the size's own must
// therefore stay zero: step leaves them so and fromParts refuses a record where they are not.
std::size_t popcount(const std::array<std::uint64_t, kSearchMaxWordsPerBlock>& words) {
  std::size_t count = 0;
  for (std::uint64_t word : words) count += static_cast<std::size_t>(std::popcount(word));
  return count;
}

bool anyBit(const std::array<std::uint64_t, kSearchMaxWordsPerBlock>& words) {
  return std::any_of(words.begin(), words.end(), [](std::uint64_t word) { return word != 0; });
}

// Calls `visit(slotInBlock)` for each set bit of the block's words, in order.
template <typename Visit>
void forEachBit(const std::array<std::uint64_t, kSearchMaxWordsPerBlock>& words,
                std::size_t wordCount, Visit visit) {
  for (std::size_t word = 0; word < wordCount; ++word) {
    std::uint64_t bits = words[word];
    while (bits != 0) {
      visit(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      // Clears the lowest set bit, so the loop runs once per set bit and slots come out ascending:
      // bits 1010 give slot 1, then slot 3.
      bits &= bits - 1;
    }
  }
}

// The candidate bits of [rangeOffset, rangeOffset + rangeLength): the values wholly inside.
void setRangeBits(std::vector<std::uint64_t>& words, unsigned bytes, std::uint32_t rangeOffset,
                  std::uint32_t rangeLength) {
  // The start rounds up and the end rounds down, so a value cut by either edge is left out. With
  // 4-byte values, offset 6 and length 11 give slots 2 and 3, which are bytes 8 to 15.
  const std::size_t firstSlot = (rangeOffset + bytes - 1) / bytes;
  const std::size_t endSlot = (std::size_t{rangeOffset} + rangeLength) / bytes;
  // A range too small for one aligned value sets nothing. Leaving here also keeps endSlot - 1
  // below from wrapping when endSlot is 0.
  if (firstSlot >= endSlot) return;
  // Whole words at once: the first and the last word in part, those between in full.
  const std::size_t firstWord = firstSlot / 64;
  const std::size_t lastWord = (endSlot - 1) / 64;
  const std::uint64_t fromFirst = ~std::uint64_t{0} << (firstSlot % 64);
  // Both shift counts stay within 0 to 63, as a shift by 64 would be undefined. An endSlot of 130
  // makes slot 129 the last one, bit 1 of word 2; the shift by 62 leaves bits 0 and 1.
  const std::uint64_t toLast = ~std::uint64_t{0} >> (63 - (endSlot - 1) % 64);
  // Within one word the two masks must be intersected; setting them one after the other would also
  // mark slots outside the range.
  if (firstWord == lastWord) {
    words[firstWord] |= fromFirst & toLast;
    return;
  }
  words[firstWord] |= fromFirst;
  for (std::size_t word = firstWord + 1; word < lastWord; ++word) words[word] = ~std::uint64_t{0};
  words[lastWord] |= toLast;
}

}  // namespace

// The range must lie inside the image and the size must be 1, 2 or 4 bytes; nothing is checked
// here, unlike in fromParts.
SearchSession::SearchSession(SearchValueType type, std::uint32_t rangeOffset,
                             std::uint32_t rangeLength, const std::uint8_t* image,
                             std::optional<SearchCondition> firstTest)
    : type_(type),
      rangeOffset_(rangeOffset),
      rangeLength_(rangeLength),
      candidates_(kMemoryImageSize / type.bytes / 64, 0),
      firstScan_(kMemoryImageSize, 0) {
  setRangeBits(candidates_, type_.bytes, rangeOffset, rangeLength);
  // The copy is widened to whole blocks because compareSearchBlock reads whole blocks. Offset
  // 0x1F0 with length 0x20 copies bytes 0x100 up to 0x300.
  const std::size_t firstByte = std::size_t{rangeOffset} / kBlockSize * kBlockSize;
  const std::size_t endByte =
      (std::size_t{rangeOffset} + rangeLength + kBlockSize - 1) / kBlockSize * kBlockSize;
  std::memcpy(firstScan_.data() + firstByte, image + firstByte, endByte - firstByte);
  // Both scans start out equal, with zeros outside the copied blocks.
  lastScan_ = firstScan_;
  if (!firstTest) return;
  const std::size_t words = wordsPerBlock();
  for (std::size_t blockStart = firstByte; blockStart < endByte; blockStart += kBlockSize) {
    std::uint64_t holds[kSearchMaxWordsPerBlock] = {};
    // The image stands in for the earlier scan too, as a first test looks only at the new value
    // and its VALUE.
    compareSearchBlock(type_, *firstTest, image + blockStart, image + blockStart, holds);
    std::uint64_t* candidates = candidates_.data() + blockStart / kBlockSize * words;
    // The result covers every slot of the block, also those outside the range, so it may only
    // clear candidate bits and not set them.
    for (std::size_t word = 0; word < words; ++word) candidates[word] &= holds[word];
  }
}

std::uint64_t SearchSession::candidateCount() const {
  std::uint64_t count = 0;
  for (std::uint64_t word : candidates_) count += static_cast<std::uint64_t>(std::popcount(word));
  return count;
}

bool SearchSession::blockHoldsCandidate(std::size_t block) const {
  const std::size_t words = wordsPerBlock();
  for (std::size_t word = block * words; word < (block + 1) * words; ++word) {
    if (candidates_[word] != 0) return true;
  }
  return false;
}

std::uint32_t SearchSession::blocksHoldingCandidates() const {
  std::uint32_t count = 0;
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (blockHoldsCandidate(block)) ++count;
  }
  return count;
}

// Each block still holding a candidate is compared, its candidates are split into kept and
// removed, and the last scan is then brought up to date for the kept ones. What changed goes into
// one record, which undo reads back in the same order.
SearchStepResult SearchSession::step(const SearchCondition& condition, SearchBaseline baseline,
                                     const std::uint8_t* image) {
  const std::size_t words = wordsPerBlock();
  const unsigned bytes = type_.bytes;
  // This may point into lastScan_, which the loop below writes to. Each block is compared before
  // its own values are replaced, so the whole step still sees the values from before it.
  const std::uint8_t* against =
      baseline == SearchBaseline::First ? firstScan_.data() : lastScan_.data();
  const SearchCondition changed{SearchTest::Changed, 0};
  SearchStepRecord record;
  SearchStepResult result;

  // Going up through the blocks gives the record its ascending entries, which candidateAt and
  // fromParts rely on.
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    if (!blockHoldsCandidate(block)) continue;
    ++result.blocksCompared;
    const std::size_t blockStart = block * kBlockSize;
    std::uint64_t* candidates = candidates_.data() + block * words;

    std::uint64_t holds[kSearchMaxWordsPerBlock] = {};
    compareSearchBlock(type_, condition, against + blockStart, image + blockStart, holds);
    SearchStepRecord::Block entry;
    entry.block = static_cast<std::uint16_t>(block);
    std::size_t keptInBlock = 0;
    for (std::size_t word = 0; word < words; ++word) {
      const std::uint64_t kept = candidates[word] & holds[word];
      // Taken before the candidate word is replaced. Candidates 1011 with holds 0110 keep 0010 and
      // remove 1001.
      entry.removed[word] = candidates[word] & ~kept;
      candidates[word] = kept;
      keptInBlock += static_cast<std::size_t>(std::popcount(kept));
    }
    result.candidatesLeft += keptInBlock;
    // A removed candidate's value in the last scan is left alone. It is still the value from
    // before this step if undo brings the bit back, so the record needs no copy of it.
    if (keptInBlock != 0) {
      // The candidates that stay take their new value; the old one goes into the record. A
      // few are looked at one by one, many with one comparison of the block.
      const std::uint8_t* lastBlock = lastScan_.data() + blockStart;
      const std::uint8_t* newBlock = image + blockStart;
      if (keptInBlock <= kFewCandidates) {
        std::array<std::uint64_t, kSearchMaxWordsPerBlock> kept{};
        std::copy(candidates, candidates + words, kept.begin());
        forEachBit(kept, words, [&](std::size_t slot) {
          if (std::memcmp(lastBlock + slot * bytes, newBlock + slot * bytes, bytes) != 0) {
            entry.overwritten[slot / 64] |= std::uint64_t{1} << (slot % 64);
          }
        });
      } else {
        std::uint64_t differs[kSearchMaxWordsPerBlock] = {};
        compareSearchBlock(type_, changed, lastBlock, newBlock, differs);
        for (std::size_t word = 0; word < words; ++word) {
          // The comparison also flags slots that are no longer candidates; without the mask their
          // values would be recorded and overwritten too.
          entry.overwritten[word] = candidates[word] & differs[word];
        }
      }
      forEachBit(entry.overwritten, words, [&](std::size_t slot) {
        std::uint8_t* value = lastScan_.data() + blockStart + slot * bytes;
        // The old bytes must be saved before the copy below replaces them. Slots come in ascending
        // order, so oldValues needs no index: the position of a value follows from counting
        // overwritten bits.
        record.oldValues.insert(record.oldValues.end(), value, value + bytes);
        std::memcpy(value, image + blockStart + slot * bytes, bytes);
      });
    }
    if (anyBit(entry.removed) || anyBit(entry.overwritten)) {
      record.blocks.push_back(entry);
    }
  }

  record.blocks.shrink_to_fit();
  // A step that changed nothing is recorded as well, so that one undo matches one step.
  history_.push_back(std::move(record));
  // Dropping the oldest record makes its changes final. After 20 steps stepsTaken_ is 20, but only
  // 16 can be taken back.
  if (history_.size() > kSearchUndoDepth) history_.pop_front();
  // The count stops at its largest value rather than wrap below the steps held.
  if (stepsTaken_ != UINT32_MAX) ++stepsTaken_;
  return result;
}

bool SearchSession::undo() {
  if (history_.empty()) return false;
  const SearchStepRecord& record = history_.back();
  const std::size_t words = wordsPerBlock();
  const unsigned bytes = type_.bytes;
  // Runs through oldValues across all entries, so blocks and slots must be visited in the order in
  // which step appended them.
  std::size_t nextOldValue = 0;
  for (const SearchStepRecord::Block& entry : record.blocks) {
    const std::size_t blockStart = entry.block * kBlockSize;
    std::uint64_t* candidates = candidates_.data() + entry.block * words;
    // Removed bits are absent from the current candidates, so OR restores exactly the earlier set.
    for (std::size_t word = 0; word < words; ++word) candidates[word] |= entry.removed[word];
    forEachBit(entry.overwritten, words, [&](std::size_t slot) {
      std::memcpy(lastScan_.data() + blockStart + slot * bytes,
                  record.oldValues.data() + nextOldValue, bytes);
      nextOldValue += bytes;
    });
  }
  // The record is a reference into history_, so it may go only after its last use.
  history_.pop_back();
  // This cannot wrap: step and fromParts both keep stepsTaken_ at least as large as the number of
  // held records.
  --stepsTaken_;
  return true;
}

std::vector<bool> SearchSession::blocksInUse() const {
  std::vector<bool> inUse(kBlockCount, false);
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    inUse[block] = blockHoldsCandidate(block);
  }
  for (const SearchStepRecord& record : history_) {
    for (const SearchStepRecord::Block& entry : record.blocks) {
      // Overwritten bits need no look of their own. Such a candidate stayed in that step, so it is
      // either a candidate still or among the removed bits of a later step, which is also held.
      if (anyBit(entry.removed)) inUse[entry.block] = true;
    }
  }
  return inUse;
}

std::optional<std::uint32_t> SearchSession::firstScanGap() const {
  const std::vector<bool> held = blocksInUse();
  const std::uint32_t end = rangeOffset_ + rangeLength_;
  // The last block is the one with byte end - 1, so a range ending on a block boundary does not
  // reach into the next block. This needs a length of at least 1. The offset returned is a block's
  // start and can lie before rangeOffset_.
  for (std::uint32_t block = rangeOffset_ / kBlockSize; block <= (end - 1) / kBlockSize; ++block) {
    if (!held[block]) return block * kBlockSize;
  }
  return std::nullopt;
}

std::uint32_t SearchSession::valueAt(const std::vector<std::uint8_t>& scan,
                                     std::uint32_t offset) const {
  return static_cast<std::uint32_t>(getLittleEndian(scan.data() + offset, type_.bytes));
}

// Calls must come with ascending offsets, the same record, and both counters starting at 0. The
// counters only move forward, so a whole listing passes over the record's entries once.
SearchCandidate SearchSession::candidateAt(std::uint32_t offset, const SearchStepRecord* newest,
                                           std::size_t& recordBlock,
                                           std::size_t& oldValuesBefore) const {
  SearchCandidate candidate;
  candidate.offset = offset;
  candidate.first = valueAt(firstScan_, offset);
  candidate.last = valueAt(lastScan_, offset);
  // Holds unless the newest step overwrote this value; the early returns below rely on it.
  candidate.beforeLast = candidate.last;
  if (newest == nullptr) {
    candidate.beforeLast = candidate.first;
    // With steps made but no record left, as after 20 steps and 16 undos, the value before the
    // last is lost and the first scan's only fills the field.
    candidate.beforeLastKnown = stepsTaken_ == 0;
    return candidate;
  }
  const std::size_t block = offset / kBlockSize;
  while (recordBlock < newest->blocks.size() && newest->blocks[recordBlock].block < block) {
    oldValuesBefore += popcount(newest->blocks[recordBlock].overwritten);
    ++recordBlock;
  }
  if (recordBlock == newest->blocks.size() || newest->blocks[recordBlock].block != block) {
    return candidate;
  }
  const auto& overwritten = newest->blocks[recordBlock].overwritten;
  const std::size_t slot = (offset % kBlockSize) / type_.bytes;
  if ((overwritten[slot / 64] >> (slot % 64) & 1) == 0) return candidate;
  std::size_t before = oldValuesBefore;
  for (std::size_t word = 0; word < slot / 64; ++word) {
    before += static_cast<std::size_t>(std::popcount(overwritten[word]));
  }
  // Masks the overwritten bits under this slot. With 2-byte values, bits 1, 3 and 5 set, slot 5
  // and 10 old values in earlier blocks, two bits lie below, so the value is number 12, at byte
  // 24. For bit 0 the mask is empty.
  const std::uint64_t below = (std::uint64_t{1} << (slot % 64)) - 1;
  before += static_cast<std::size_t>(std::popcount(overwritten[slot / 64] & below));
  candidate.beforeLast = static_cast<std::uint32_t>(
      getLittleEndian(newest->oldValues.data() + before * type_.bytes, type_.bytes));
  return candidate;
}

// The checks build on each other: the size is tested before it divides, the vector lengths before
// they are indexed. The parts are moved into a session only after all have passed.
std::optional<SearchSession> SearchSession::fromParts(Parts parts, std::string& error) {
  const unsigned bytes = parts.type.bytes;
  if (bytes != 1 && bytes != 2 && bytes != 4) {
    error = "a value size of " + std::to_string(bytes) + " bytes";
    return std::nullopt;
  }
  // Subtracting from the image size avoids a sum of offset and length that could wrap in 32 bits;
  // the test before it keeps the subtraction itself from wrapping.
  if (parts.rangeLength == 0 || parts.rangeOffset >= kMemoryImageSize ||
      parts.rangeLength > kMemoryImageSize - parts.rangeOffset) {
    error = "a range outside console memory";
    return std::nullopt;
  }
  const std::size_t words = kMemoryImageSize / bytes / 64;
  if (parts.candidates.size() != words || parts.firstScan.size() != kMemoryImageSize ||
      parts.lastScan.size() != kMemoryImageSize) {
    error = "scans or candidates of the wrong size";
    return std::nullopt;
  }
  if (parts.history.size() > kSearchUndoDepth || parts.history.size() > parts.stepsTaken) {
    error = "more steps to undo than were made";
    return std::nullopt;
  }

  std::vector<std::uint64_t> inRange(words, 0);
  setRangeBits(inRange, bytes, parts.rangeOffset, parts.rangeLength);
  const auto outsideRange = [&](std::size_t word, std::uint64_t bits) {
    return (bits & ~inRange[word]) != 0;
  };
  for (std::size_t word = 0; word < words; ++word) {
    if (outsideRange(word, parts.candidates[word])) {
      error = "candidates outside the range";
      return std::nullopt;
    }
  }
  const std::size_t wordsPerBlock = kBlockSize / bytes / 64;
  // Walking back from the newest step, the candidates before each step are those after it
  // and those it removed; what it removed or overwrote must fit that. The candidates are
  // copied for it only when there are steps.
  std::vector<std::uint64_t> state;
  if (!parts.history.empty()) state = parts.candidates;
  for (auto record = parts.history.rbegin(); record != parts.history.rend(); ++record) {
    std::size_t overwritten = 0;
    // Starting at -1 lets block 0 come first, while the strict comparison also refuses a block
    // listed twice.
    int previousBlock = -1;
    for (const SearchStepRecord::Block& entry : record->blocks) {
      if (entry.block >= kBlockCount || entry.block <= previousBlock) {
        error = "step records out of order";
        return std::nullopt;
      }
      previousBlock = entry.block;
      for (std::size_t word = 0; word < kSearchMaxWordsPerBlock; ++word) {
        const std::uint64_t removed = entry.removed[word];
        const std::uint64_t written = entry.overwritten[word];
        if (word >= wordsPerBlock) {
          if (removed != 0 || written != 0) {
            error = "step records of another value size";
            return std::nullopt;
          }
          continue;
        }
        std::uint64_t& now = state[entry.block * wordsPerBlock + word];
        // An overwritten value must belong to a candidate that stayed, and a removed one must be
        // gone after the step and lie in the range. With 0110 left after the step, overwritten
        // 0001 or removed 0100 is refused.
        if ((written & ~now) != 0 || (removed & now) != 0 ||
            outsideRange(entry.block * wordsPerBlock + word, removed)) {
          error = "a step that could not have been made";
          return std::nullopt;
        }
        // From here the word shows the candidates before this step, which are those after the next
        // older one.
        now |= removed;
      }
      overwritten += popcount(entry.overwritten);
    }
    // undo and candidateAt read oldValues by counted position without a bounds check, so the
    // length has to match the bits exactly.
    if (record->oldValues.size() != overwritten * bytes) {
      error = "step records whose old values do not add up";
      return std::nullopt;
    }
  }

  SearchSession session;
  session.type_ = parts.type;
  session.rangeOffset_ = parts.rangeOffset;
  session.rangeLength_ = parts.rangeLength;
  session.stepsTaken_ = parts.stepsTaken;
  session.candidates_ = std::move(parts.candidates);
  session.firstScan_ = std::move(parts.firstScan);
  session.lastScan_ = std::move(parts.lastScan);
  session.history_ = std::move(parts.history);
  return session;
}
