// Pages of a search's candidates for the page's table: any stretch of them in address or value
// order, without walking the candidates before it, so a table of 2,097,152 rows stays fast.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_tools/search_session.h"

enum class CandidateOrder { AddressUp, AddressDown, ValueUp, ValueDown };

struct CandidateRow {
  std::uint32_t offset = 0;   // console address - 0x80000000
  std::uint32_t first = 0;    // the first scan's value (bit pattern of the size)
  std::uint32_t current = 0;  // the last scan's value
};

class CandidatePages {
 public:
  // Pages of `session`, which must outlive this and not change while it is used.
  explicit CandidatePages(const SearchSession& session);

  std::uint64_t total() const { return total_; }
  // Up to `count` rows from the start-th (0-based) in that order. Value order sorts by the
  // current value (signed in a signed search), then by address; it is sorted once, on its
  // first use.
  std::vector<CandidateRow> page(std::uint64_t start, std::uint32_t count, CandidateOrder order);

 private:
  std::uint32_t offsetOfWordBit(std::size_t word, unsigned bit) const;
  CandidateRow rowAt(std::uint32_t offset) const;
  void sortByValue();

  const SearchSession& session_;
  std::uint64_t total_ = 0;
  // Candidates before each stretch of kWordsPerStretch words, so a page deep in address order
  // skips whole stretches.
  static constexpr std::size_t kWordsPerStretch = 64;
  std::vector<std::uint64_t> before_;
  std::vector<std::uint32_t> byValue_;  // offsets, once sorted
  bool sorted_ = false;
};

// A value of the search's size as the number it stands for (sign-extended when signed).
std::int64_t candidateNumber(std::uint32_t pattern, SearchValueType type);
