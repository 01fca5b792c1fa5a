// Finding the n-th candidate by counting bits a 64-bit word at a time.
#include "web/parts/candidate_pages.h"

#include <algorithm>
#include <bit>

namespace {

// Turns the session's candidate bits into table rows, one set bit per candidate. The constructor
// counts the bits once, and page uses those counts to get near the wanted row in address order.
// For value order the first call builds a sorted list of offsets that later calls reuse. Both ways
// end in rowAt, which reads the two scans through valueIn, lowest byte first: bytes 34 12 give
// 0x1234. The counts and the list are not rebuilt, so they hold only while the session stays as it
// was.
std::uint32_t valueIn(const std::vector<std::uint8_t>& scan, std::uint32_t offset, unsigned bytes) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint32_t>(scan[offset + i]) << (8 * i);
  }
  return value;
}

}  // namespace

// For a signed type the pattern is cut to its size, and 2^bits is taken off when the sign bit is
// set: one byte FF is 255 - 256 = -1. The 64-bit result holds both unsigned and signed 32-bit
// values.
std::int64_t candidateNumber(std::uint32_t pattern, SearchValueType type) {
  if (!type.isSigned) return pattern;
  const unsigned bits = type.bytes * 8;
  const std::uint32_t sign = 1u << (bits - 1);
  // 32 bits has its own mask because shifting a 32-bit 1 by 32 is undefined.
  const std::int64_t value = pattern & ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
  return (pattern & sign) != 0 ? value - (std::int64_t{1} << bits) : value;
}

CandidatePages::CandidatePages(const SearchSession& session)
    : session_(session), total_(session.candidateCount()) {
  const std::vector<std::uint64_t>& words = session.candidateWords();
  std::uint64_t count = 0;
  for (std::size_t word = 0; word < words.size(); ++word) {
    // Stored before this word is added, so before_[0] is 0 and before_[k] counts the candidates in
    // words 0 to 64k - 1.
    if (word % kWordsPerStretch == 0) before_.push_back(count);
    count += static_cast<std::uint64_t>(std::popcount(words[word]));
  }
}

std::uint32_t CandidatePages::offsetOfWordBit(std::size_t word, unsigned bit) const {
  // A bit stands for one value, not one byte: word 2, bit 3 of a 2-byte search is (128 + 3) * 2 =
  // offset 262.
  return static_cast<std::uint32_t>((word * 64 + bit) * session_.valueType().bytes);
}

CandidateRow CandidatePages::rowAt(std::uint32_t offset) const {
  const unsigned bytes = session_.valueType().bytes;
  return {offset, valueIn(session_.firstScan(), offset, bytes),
          valueIn(session_.lastScan(), offset, bytes)};
}

void CandidatePages::sortByValue() {
  byValue_.clear();
  byValue_.reserve(static_cast<std::size_t>(total_));
  const std::vector<std::uint64_t>& words = session_.candidateWords();
  for (std::size_t word = 0; word < words.size(); ++word) {
    // bits &= bits - 1 clears the lowest set bit, so offsets are collected in rising order.
    for (std::uint64_t bits = words[word]; bits != 0; bits &= bits - 1) {
      byValue_.push_back(offsetOfWordBit(word, static_cast<unsigned>(std::countr_zero(bits))));
    }
  }
  const SearchValueType type = session_.valueType();
  const std::vector<std::uint8_t>& scan = session_.lastScan();
  // The sort must be stable: equal values then keep the rising address order they were collected
  // in.
  std::stable_sort(byValue_.begin(), byValue_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return candidateNumber(valueIn(scan, a, type.bytes), type) <
           candidateNumber(valueIn(scan, b, type.bytes), type);
  });
  sorted_ = true;
}

std::vector<CandidateRow> CandidatePages::page(std::uint64_t start, std::uint32_t count,
                                               CandidateOrder order) {
  std::vector<CandidateRow> rows;
  // Past this line there is at least one candidate, which the last-word index and the stretch
  // lookup below rely on.
  if (start >= total_ || count == 0) return rows;
  const std::uint64_t end = std::min<std::uint64_t>(total_, start + count);
  if (order == CandidateOrder::ValueUp || order == CandidateOrder::ValueDown) {
    if (!sorted_) sortByValue();
    for (std::uint64_t n = start; n < end; ++n) {
      // Going down reads the same list from its end, so equal values come highest address first.
      const std::uint64_t at = order == CandidateOrder::ValueUp ? n : total_ - 1 - n;
      rows.push_back(rowAt(byValue_[static_cast<std::size_t>(at)]));
    }
    return rows;
  }
  // Address order: the start-th candidate from the low end (or the high end, going down).
  const std::vector<std::uint64_t>& words = session_.candidateWords();
  const bool up = order == CandidateOrder::AddressUp;
  // Going up, whole stretches before the page are passed by their counts; going down, the
  // page's start counts from the top, so it is turned into a count from the bottom first.
  std::uint64_t skip = start;
  // Going down starts at the last word with the whole skip still to pass, one word at a time.
  std::size_t word = up ? 0 : words.size() - 1;
  if (up) {
    // Picks the last stretch whose count is not above start. With counts 0, 100, 100, 250 and
    // start 100 that is stretch 2, with nothing left to skip; the empty stretch 1 is passed over.
    const auto stretch = static_cast<std::size_t>(
        std::upper_bound(before_.begin(), before_.end(), start) - before_.begin() - 1);
    skip -= before_[stretch];
    word = stretch * kWordsPerStretch;
  }
  // Ends inside the words because start is below the total; what is left of skip is then smaller
  // than this word's count.
  for (;; up ? ++word : --word) {
    const auto inWord = static_cast<std::uint64_t>(std::popcount(words[word]));
    if (skip < inWord) break;
    skip -= inWord;
  }
  std::uint64_t wanted = end - start;
  for (;;) {
    std::uint64_t bits = words[word];
    // The bits of this word in the page's direction, with the skipped ones passed over.
    while (bits != 0 && wanted != 0) {
      const unsigned bit = up ? static_cast<unsigned>(std::countr_zero(bits))
                              : 63u - static_cast<unsigned>(std::countl_zero(bits));
      bits &= ~(std::uint64_t{1} << bit);
      if (skip > 0) {
        --skip;
        continue;
      }
      rows.push_back(rowAt(offsetOfWordBit(word, bit)));
      --wanted;
    }
    // The end is tested before stepping, since word is unsigned and would wrap below 0.
    if (wanted == 0 || (up ? word + 1 == words.size() : word == 0)) break;
    up ? ++word : --word;
  }
  return rows;
}
