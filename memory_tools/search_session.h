// A code search over console memory: the candidate addresses, the first and the last scan of
// their values, and what each step changed so that it can be taken back.
//
// Memory layout: one bit per aligned address of the whole memory (256 KiB at 1 byte), and two
// 2 MiB images, the first scan and the last scan. Only the values at candidates mean anything;
// a step writes the new value into the last scan only where a candidate stays and its value
// changed. A step's record keeps, per block it read, the candidate bits it removed, the bits
// of the candidates whose value it overwrote, and those overwritten values: undo puts back
// both, so the state after an undo is the state before the step, byte for byte, and a step
// that leaves a few candidates costs a few bytes however much memory it compared.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "memory_tools/search_condition.h"

// Steps that undo can take back, newest first.
inline constexpr std::size_t kSearchUndoDepth = 16;

enum class SearchBaseline { Previous, First };

struct SearchStepRecord {
  struct Block {
    std::uint16_t block = 0;
    std::array<std::uint64_t, kSearchMaxWordsPerBlock> removed{};
    std::array<std::uint64_t, kSearchMaxWordsPerBlock> overwritten{};
  };
  std::vector<Block> blocks;  // ascending; blocks where the step removed or overwrote nothing
                              // are left out
  std::vector<std::uint8_t> oldValues;  // the overwritten values in address order, little-endian
};

struct SearchStepResult {
  std::uint64_t candidatesLeft = 0;
  std::uint32_t blocksCompared = 0;
};

// One candidate as `list` shows it. `beforeLast` is the value the last step compared against
// (the first scan's when no step was made); unknown when that step is no longer held.
struct SearchCandidate {
  std::uint32_t offset = 0;  // console address - 0x80000000
  std::uint32_t first = 0;
  std::uint32_t beforeLast = 0;
  bool beforeLastKnown = true;
  std::uint32_t last = 0;
};

class SearchSession {
 public:
  // A new search over [rangeOffset, rangeOffset + rangeLength) of the memory image `image`
  // (kMemoryImageSize; only the blocks that cover the range are looked at): every address
  // aligned to the size whose value lies wholly inside the range is a candidate, and with a
  // first test (one that compares with its VALUE only, not with an earlier scan) only those of
  // them whose value passes it. The first test is not a step: nothing is there to undo.
  SearchSession(SearchValueType type, std::uint32_t rangeOffset, std::uint32_t rangeLength,
                const std::uint8_t* image, std::optional<SearchCondition> firstTest = std::nullopt);

  SearchValueType valueType() const { return type_; }
  std::uint32_t rangeOffset() const { return rangeOffset_; }
  std::uint32_t rangeLength() const { return rangeLength_; }
  std::uint64_t candidateCount() const;
  bool blockHoldsCandidate(std::size_t block) const;
  std::uint32_t blocksHoldingCandidates() const;
  // Steps made since the search began, and how many of the last ones undo can take back.
  std::uint32_t stepsTaken() const { return stepsTaken_; }
  std::size_t stepsHeld() const { return history_.size(); }

  // Keeps the candidates for which the condition holds against the baseline, reading the new
  // values from `image` (kMemoryImageSize; only the blocks holding a candidate are read).
  SearchStepResult step(const SearchCondition& condition, SearchBaseline baseline,
                        const std::uint8_t* image);
  // Takes back the newest held step; false when none is held.
  bool undo();

  // Every candidate in address order, until `visit` returns false.
  template <typename Visit>
  void forEachCandidate(Visit visit) const;
  // The same with only each candidate's offset (console address - 0x80000000), for a caller
  // that needs no values.
  template <typename Visit>
  void forEachCandidateOffset(Visit visit) const;

  // For the session file: a session from its parts, or nullopt with the reason when they do
  // not make one (sizes that do not match, candidates outside the range, steps that could not
  // have been made).
  struct Parts;
  static std::optional<SearchSession> fromParts(Parts parts, std::string& error);
  const std::vector<std::uint64_t>& candidateWords() const { return candidates_; }
  const std::vector<std::uint8_t>& firstScan() const { return firstScan_; }
  const std::vector<std::uint8_t>& lastScan() const { return lastScan_; }
  const std::deque<SearchStepRecord>& history() const { return history_; }
  // Blocks whose values undo may still need: those holding a candidate now or before any
  // held step.
  std::vector<bool> blocksInUse() const;
  // The first scan holds the range's bytes only in the blocks in use (the file keeps no other):
  // the offset of the first block of the range it no longer holds, or nothing while it holds
  // the whole range, as right after a search new without a first test.
  std::optional<std::uint32_t> firstScanGap() const;
  std::size_t wordsPerBlock() const { return kBlockSize / type_.bytes / 64; }

 private:
  SearchSession() = default;
  std::uint32_t valueAt(const std::vector<std::uint8_t>& scan, std::uint32_t offset) const;
  // `recordBlock` and `oldValuesBefore` walk the newest record along with the candidates:
  // the entry at or after the candidate's block, and the count of old values before it.
  SearchCandidate candidateAt(std::uint32_t offset, const SearchStepRecord* newest,
                              std::size_t& recordBlock, std::size_t& oldValuesBefore) const;

  SearchValueType type_{};
  std::uint32_t rangeOffset_ = 0;
  std::uint32_t rangeLength_ = 0;
  std::uint32_t stepsTaken_ = 0;
  std::vector<std::uint64_t> candidates_;  // bit (offset / bytes): low bit of word 0 first
  std::vector<std::uint8_t> firstScan_;
  std::vector<std::uint8_t> lastScan_;
  std::deque<SearchStepRecord> history_;  // oldest first
};

// Everything a session is made of, as the session file holds it.
struct SearchSession::Parts {
  SearchValueType type{};
  std::uint32_t rangeOffset = 0;
  std::uint32_t rangeLength = 0;
  std::uint32_t stepsTaken = 0;
  std::vector<std::uint64_t> candidates;
  std::vector<std::uint8_t> firstScan;
  std::vector<std::uint8_t> lastScan;
  std::deque<SearchStepRecord> history;
};

template <typename Visit>
void SearchSession::forEachCandidateOffset(Visit visit) const {
  for (std::size_t word = 0; word < candidates_.size(); ++word) {
    std::uint64_t bits = candidates_[word];
    while (bits != 0) {
      const auto bit = static_cast<unsigned>(std::countr_zero(bits));
      bits &= bits - 1;
      if (!visit(static_cast<std::uint32_t>((word * 64 + bit) * type_.bytes))) return;
    }
  }
}

template <typename Visit>
void SearchSession::forEachCandidate(Visit visit) const {
  const SearchStepRecord* newest = history_.empty() ? nullptr : &history_.back();
  std::size_t recordBlock = 0;
  std::size_t oldValuesBefore = 0;
  forEachCandidateOffset([&](std::uint32_t offset) {
    return visit(candidateAt(offset, newest, recordBlock, oldValuesBefore));
  });
}
