// Pages of candidates against the session's own walk over them: every order, pages that start
// anywhere, cross stretches of the count index, and end at either end.
#include "web/parts/candidate_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Expected {
  std::uint32_t offset;
  std::int64_t current;
};

// A search over random memory, narrowed by one step so the candidates lie scattered, with
// long empty stretches and dense ones.
SearchSession scatteredSearch(SearchValueType type, std::vector<std::uint8_t>& image) {
  image.assign(kMemoryImageSize, 0);
  std::mt19937 random(7);
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  SearchSession session(type, 0x1000, kMemoryImageSize - 0x3000, image.data());
  // The step keeps small values: scattered ones in the first half (negative ones too in a
  // signed search), every one in a dense window later; every other value is large.
  std::fill(image.begin(), image.end(), std::uint8_t{0x7F});
  auto put = [&](std::size_t at, std::int64_t value) {
    for (unsigned i = 0; i < type.bytes; ++i) {
      image[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
  };
  for (std::size_t at = 0; at < 0x100000; at += type.bytes) {
    if (random() % 13 == 0)
      put(at, static_cast<std::int64_t>(random() % 84) - (type.isSigned ? 20 : 0));
  }
  for (std::size_t at = 0x180000; at < 0x181000; at += type.bytes) {
    put(at, static_cast<std::int64_t>(random() % 0x40));
  }
  session.step({SearchTest::Less, 0x40}, SearchBaseline::Previous, image.data());
  return session;
}

TEST(CandidatePages, PagesAreSlicesOfTheCandidatesInEachOrder) {
  for (const SearchValueType type :
       {SearchValueType{1, false}, SearchValueType{2, true}, SearchValueType{4, false}}) {
    std::vector<std::uint8_t> image;
    const SearchSession session = scatteredSearch(type, image);
    std::vector<Expected> all;
    session.forEachCandidate([&](const SearchCandidate& c) {
      all.push_back({c.offset, candidateNumber(c.last, type)});
      return true;
    });
    ASSERT_GT(all.size(), 5000u) << session.candidateCount() << " bytes " << type.bytes;
    CandidatePages pages(session);
    ASSERT_EQ(pages.total(), all.size());

    std::vector<Expected> byValue = all;
    std::stable_sort(byValue.begin(), byValue.end(),
                     [](const Expected& a, const Expected& b) { return a.current < b.current; });
    struct Order {
      CandidateOrder order;
      std::vector<Expected> rows;
    };
    const Order orders[] = {
        {CandidateOrder::AddressUp, all},
        {CandidateOrder::AddressDown, {all.rbegin(), all.rend()}},
        {CandidateOrder::ValueUp, byValue},
        {CandidateOrder::ValueDown, {byValue.rbegin(), byValue.rend()}},
    };
    const std::uint64_t n = all.size();
    const std::uint64_t starts[] = {0, 1, 63, 64, 4095, 4096, n / 3, n / 2 + 17, n - 100, n - 1};
    for (const Order& order : orders) {
      for (const std::uint64_t start : starts) {
        const auto rows = pages.page(start, 100, order.order);
        ASSERT_EQ(rows.size(), std::min<std::uint64_t>(100, n - start)) << start;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const Expected& want = order.rows[static_cast<std::size_t>(start) + i];
          ASSERT_EQ(rows[i].offset, want.offset)
              << "bytes " << type.bytes << " order " << static_cast<int>(order.order) << " start "
              << start << " row " << i;
          // Value order ties go by address; only the values must match there.
          EXPECT_EQ(candidateNumber(rows[i].current, type), want.current);
        }
      }
      EXPECT_TRUE(pages.page(n, 100, order.order).empty());
    }
  }
}

TEST(CandidatePages, NumbersAreSignedOnlyInASignedSearch) {
  EXPECT_EQ(candidateNumber(0xFF, {1, false}), 255);
  EXPECT_EQ(candidateNumber(0xFF, {1, true}), -1);
  EXPECT_EQ(candidateNumber(0x8000, {2, true}), -32768);
  EXPECT_EQ(candidateNumber(0x7FFF, {2, true}), 32767);
  EXPECT_EQ(candidateNumber(0xFFFFFFFF, {4, true}), -1);
  EXPECT_EQ(candidateNumber(0xFFFFFFFF, {4, false}), 4294967295);
}

}  // namespace
