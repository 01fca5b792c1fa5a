// One comparison loop per value type and test, so that the test is chosen once per block and
// the loop over the values has no branch in it. Where SSE2 is there (every x86-64 build) the
// loop compares 16 bytes of values at a time and gathers their bits with a movemask; elsewhere
// (the 32-bit Windows build, made for any i686) it makes a flag per value and packs them.
#include "memory_tools/search_condition.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TestName {
  SearchTest test;
  std::string_view name;
};

constexpr TestName kTestNames[] = {
    {SearchTest::Equal, "eq"},
    {SearchTest::NotEqual, "ne"},
    {SearchTest::Less, "lt"},
    {SearchTest::LessOrEqual, "le"},
    {SearchTest::Greater, "gt"},
    {SearchTest::GreaterOrEqual, "ge"},
    {SearchTest::Changed, "changed"},
    {SearchTest::Unchanged, "unchanged"},
    {SearchTest::Increased, "inc"},
    {SearchTest::Decreased, "dec"},
    {SearchTest::IncreasedBy, "inc-by"},
    {SearchTest::DecreasedBy, "dec-by"},
};

// Console values are little-endian, and so is every machine this builds for: a block of bytes
// is copied as it is into an array of values.
static_assert(std::endian::native == std::endian::little);

// The test on one value; `value` is VALUE in the value type.
template <SearchTest kTest, typename T>
bool holds(T earlier, T current, T value) {
  using Unsigned = std::make_unsigned_t<T>;
  if constexpr (kTest == SearchTest::Equal) return current == value;
  if constexpr (kTest == SearchTest::NotEqual) return current != value;
  if constexpr (kTest == SearchTest::Less) return current < value;
  if constexpr (kTest == SearchTest::LessOrEqual) return current <= value;
  if constexpr (kTest == SearchTest::Greater) return current > value;
  if constexpr (kTest == SearchTest::GreaterOrEqual) return current >= value;
  if constexpr (kTest == SearchTest::Changed) return current != earlier;
  if constexpr (kTest == SearchTest::Unchanged) return current == earlier;
  if constexpr (kTest == SearchTest::Increased) return current > earlier;
  if constexpr (kTest == SearchTest::Decreased) return current < earlier;
  if constexpr (kTest == SearchTest::IncreasedBy) {
    return static_cast<Unsigned>(static_cast<Unsigned>(current) - static_cast<Unsigned>(earlier)) ==
           static_cast<Unsigned>(value);
  }
  if constexpr (kTest == SearchTest::DecreasedBy) {
    return static_cast<Unsigned>(static_cast<Unsigned>(earlier) - static_cast<Unsigned>(current)) ==
           static_cast<Unsigned>(value);
  }
}

// Eight flags of 0 or 1, one per byte of `flags`, as the low eight bits of a number (the
// first flag lowest): the multiplier moves each byte's flag to its own bit of the top byte.
std::uint64_t packFlags(const std::uint8_t* flags) {
  std::uint64_t eight;
  std::memcpy(&eight, flags, sizeof eight);
  return (eight * 0x0102040810204080u) >> 56;
}

// One flag per value first, a loop the compiler can run on many values at once, then the
// flags packed into bits.
template <SearchTest kTest, typename T>
void compareBlock(const std::uint8_t* earlier, const std::uint8_t* current, std::uint32_t rawValue,
                  std::uint64_t* out) {
  constexpr std::size_t kValues = kBlockSize / sizeof(T);
  const T value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(rawValue));
  T before[kValues];
  T after[kValues];
  std::memcpy(before, earlier, kBlockSize);
  std::memcpy(after, current, kBlockSize);
  alignas(8) std::uint8_t flags[kValues];
  for (std::size_t i = 0; i < kValues; ++i) {
    flags[i] = holds<kTest, T>(before[i], after[i], value) ? 1 : 0;
  }
  for (std::size_t word = 0; word < kValues / 64; ++word) {
    std::uint64_t bits = 0;
    for (std::size_t eighth = 0; eighth < 8; ++eighth) {
      bits |= packFlags(flags + word * 64 + eighth * 8) << (eighth * 8);
    }
    out[word] = bits;
  }
}

#if defined(__SSE2__)

// The lane operations for values of kBytes bytes.
template <std::size_t kBytes>
__m128i equalLanes(__m128i a, __m128i b) {
  if constexpr (kBytes == 1) return _mm_cmpeq_epi8(a, b);
  if constexpr (kBytes == 2) return _mm_cmpeq_epi16(a, b);
  if constexpr (kBytes == 4) return _mm_cmpeq_epi32(a, b);
}
// Signed a > b.
template <std::size_t kBytes>
__m128i greaterLanes(__m128i a, __m128i b) {
  if constexpr (kBytes == 1) return _mm_cmpgt_epi8(a, b);
  if constexpr (kBytes == 2) return _mm_cmpgt_epi16(a, b);
  if constexpr (kBytes == 4) return _mm_cmpgt_epi32(a, b);
}
template <std::size_t kBytes>
__m128i subtractLanes(__m128i a, __m128i b) {
  if constexpr (kBytes == 1) return _mm_sub_epi8(a, b);
  if constexpr (kBytes == 2) return _mm_sub_epi16(a, b);
  if constexpr (kBytes == 4) return _mm_sub_epi32(a, b);
}
template <typename T>
__m128i everyLane(T value) {
  using Unsigned = std::make_unsigned_t<T>;
  const auto bits = static_cast<Unsigned>(value);
  if constexpr (sizeof(T) == 1) return _mm_set1_epi8(static_cast<char>(bits));
  if constexpr (sizeof(T) == 2) return _mm_set1_epi16(static_cast<short>(bits));
  if constexpr (sizeof(T) == 4) return _mm_set1_epi32(static_cast<int>(bits));
}

// All ones in the lanes where the test holds, for T's order (signed lanes compared as they
// are, unsigned ones with their top bit flipped first).
template <SearchTest kTest, typename T>
__m128i holdsLanes(__m128i earlier, __m128i current, __m128i value) {
  constexpr std::size_t kBytes = sizeof(T);
  const __m128i ones = _mm_set1_epi32(-1);
  const auto ordered = [](__m128i lanes) {
    if constexpr (std::is_signed_v<T>) return lanes;
    using Unsigned = std::make_unsigned_t<T>;
    constexpr auto kTopBit = static_cast<Unsigned>(Unsigned{1} << (8 * sizeof(T) - 1));
    return _mm_xor_si128(lanes, everyLane<Unsigned>(kTopBit));
  };
  const auto greater = [&](__m128i a, __m128i b) {
    return greaterLanes<kBytes>(ordered(a), ordered(b));
  };
  const auto inverse = [&](__m128i lanes) { return _mm_xor_si128(lanes, ones); };
  if constexpr (kTest == SearchTest::Equal) return equalLanes<kBytes>(current, value);
  if constexpr (kTest == SearchTest::NotEqual) return inverse(equalLanes<kBytes>(current, value));
  if constexpr (kTest == SearchTest::Less) return greater(value, current);
  if constexpr (kTest == SearchTest::LessOrEqual) return inverse(greater(current, value));
  if constexpr (kTest == SearchTest::Greater) return greater(current, value);
  if constexpr (kTest == SearchTest::GreaterOrEqual) return inverse(greater(value, current));
  if constexpr (kTest == SearchTest::Changed) return inverse(equalLanes<kBytes>(current, earlier));
  if constexpr (kTest == SearchTest::Unchanged) return equalLanes<kBytes>(current, earlier);
  if constexpr (kTest == SearchTest::Increased) return greater(current, earlier);
  if constexpr (kTest == SearchTest::Decreased) return greater(earlier, current);
  if constexpr (kTest == SearchTest::IncreasedBy) {
    return equalLanes<kBytes>(subtractLanes<kBytes>(current, earlier), value);
  }
  if constexpr (kTest == SearchTest::DecreasedBy) {
    return equalLanes<kBytes>(subtractLanes<kBytes>(earlier, current), value);
  }
}

// 16 values at a time: their lane masks narrowed to one byte each (the masks are all ones or
// all zeros, so the saturating packs keep them) and gathered into 16 bits by a movemask.
template <SearchTest kTest, typename T>
void compareBlockVectors(const std::uint8_t* earlier, const std::uint8_t* current,
                         std::uint32_t rawValue, std::uint64_t* out) {
  constexpr std::size_t kBytes = sizeof(T);
  constexpr std::size_t kGroups = kBlockSize / 16 / kBytes;
  const __m128i value =
      everyLane<T>(static_cast<T>(static_cast<std::make_unsigned_t<T>>(rawValue)));
  const auto lanes = [&](std::size_t group, std::size_t vector) {
    const std::size_t at = (group * kBytes + vector) * 16;
    return holdsLanes<kTest, T>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(earlier + at)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(current + at)),
                                value);
  };
  // Four groups of 16 bits to a word, built in a register: the first group lowest.
  for (std::size_t word = 0; word < kGroups / 4; ++word) {
    std::uint64_t bits = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      const std::size_t group = word * 4 + quarter;
      __m128i mask;
      if constexpr (kBytes == 1) {
        mask = lanes(group, 0);
      } else if constexpr (kBytes == 2) {
        mask = _mm_packs_epi16(lanes(group, 0), lanes(group, 1));
      } else {
        mask = _mm_packs_epi16(_mm_packs_epi32(lanes(group, 0), lanes(group, 1)),
                               _mm_packs_epi32(lanes(group, 2), lanes(group, 3)));
      }
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))} << (16 * quarter);
    }
    out[word] = bits;
  }
}

#endif

// The block compared by the vector loop where there is one, else by the flags.
template <SearchTest kTest, typename T>
void compareBlockFastest(const std::uint8_t* earlier, const std::uint8_t* current,
                         std::uint32_t rawValue, std::uint64_t* out) {
#if defined(__SSE2__)
  compareBlockVectors<kTest, T>(earlier, current, rawValue, out);
#else
  compareBlock<kTest, T>(earlier, current, rawValue, out);
#endif
}

// The two ways to compare a block, for the dispatch below.
struct FlagComparison {
  template <SearchTest kTest, typename T>
  static void run(const std::uint8_t* earlier, const std::uint8_t* current, std::uint32_t value,
                  std::uint64_t* out) {
    compareBlock<kTest, T>(earlier, current, value, out);
  }
};
struct FastestComparison {
  template <SearchTest kTest, typename T>
  static void run(const std::uint8_t* earlier, const std::uint8_t* current, std::uint32_t value,
                  std::uint64_t* out) {
    compareBlockFastest<kTest, T>(earlier, current, value, out);
  }
};

using BlockComparison = void (*)(const std::uint8_t* earlier, const std::uint8_t* current,
                                 std::uint32_t value, std::uint64_t* out);

// One comparison per test, in the order of SearchTest.
template <typename Compare, typename T>
constexpr std::array<BlockComparison, 12> kComparisonsOfType = {
    &Compare::template run<SearchTest::Equal, T>,
    &Compare::template run<SearchTest::NotEqual, T>,
    &Compare::template run<SearchTest::Less, T>,
    &Compare::template run<SearchTest::LessOrEqual, T>,
    &Compare::template run<SearchTest::Greater, T>,
    &Compare::template run<SearchTest::GreaterOrEqual, T>,
    &Compare::template run<SearchTest::Changed, T>,
    &Compare::template run<SearchTest::Unchanged, T>,
    &Compare::template run<SearchTest::Increased, T>,
    &Compare::template run<SearchTest::Decreased, T>,
    &Compare::template run<SearchTest::IncreasedBy, T>,
    &Compare::template run<SearchTest::DecreasedBy, T>,
};
static_assert(static_cast<int>(SearchTest::DecreasedBy) == 11);

// Per value type (1, 2, 4 bytes; unsigned, signed) and test: the comparison is one look-up and
// one call per block.
template <typename Compare>
constexpr std::array<std::array<BlockComparison, 12>, 6> kComparisons = {
    kComparisonsOfType<Compare, std::uint8_t>,  kComparisonsOfType<Compare, std::int8_t>,
    kComparisonsOfType<Compare, std::uint16_t>, kComparisonsOfType<Compare, std::int16_t>,
    kComparisonsOfType<Compare, std::uint32_t>, kComparisonsOfType<Compare, std::int32_t>,
};

}  // namespace

std::optional<SearchTest> searchTestNamed(std::string_view name) {
  for (const TestName& entry : kTestNames) {
    if (entry.name == name) return entry.test;
  }
  return std::nullopt;
}

const char* searchTestName(SearchTest test) {
  for (const TestName& entry : kTestNames) {
    if (entry.test == test) return entry.name.data();
  }
  return "?";
}

std::vector<std::string_view> searchTestNames() {
  std::vector<std::string_view> names;
  for (const TestName& entry : kTestNames) names.push_back(entry.name);
  return names;
}

bool searchTestTakesValue(SearchTest test) {
  switch (test) {
    case SearchTest::Changed:
    case SearchTest::Unchanged:
    case SearchTest::Increased:
    case SearchTest::Decreased:
      return false;
    default:
      return true;
  }
}

bool searchTestComparesScans(SearchTest test) {
  switch (test) {
    case SearchTest::Changed:
    case SearchTest::Unchanged:
    case SearchTest::Increased:
    case SearchTest::Decreased:
    case SearchTest::IncreasedBy:
    case SearchTest::DecreasedBy:
      return true;
    default:
      return false;
  }
}

namespace {

template <typename Compare>
void compareBlockAs(SearchValueType type, const SearchCondition& condition,
                    const std::uint8_t* earlier, const std::uint8_t* current,
                    std::uint64_t* holds) {
  const std::size_t size = type.bytes == 1 ? 0 : type.bytes == 2 ? 1 : 2;
  const std::size_t typeIndex = size * 2 + (type.isSigned ? 1 : 0);
  kComparisons<Compare>[typeIndex][static_cast<std::size_t>(condition.test)](
      earlier, current, condition.value, holds);
}

}  // namespace

void compareSearchBlock(SearchValueType type, const SearchCondition& condition,
                        const std::uint8_t* earlier, const std::uint8_t* current,
                        std::uint64_t* holds) {
  compareBlockAs<FastestComparison>(type, condition, earlier, current, holds);
}

void compareSearchBlockWithFlags(SearchValueType type, const SearchCondition& condition,
                                 const std::uint8_t* earlier, const std::uint8_t* current,
                                 std::uint64_t* holds) {
  compareBlockAs<FlagComparison>(type, condition, earlier, current, holds);
}

bool readSearchTest(const char* command, std::string_view name, SearchTest& test,
                    std::string& error) {
  const std::optional<SearchTest> named = searchTestNamed(name);
  if (!named) {
    error = std::string(command) + ": unknown TEST '" + std::string(name) + "' (" +
            kSearchTestsUsage + ")";
    return false;
  }
  test = *named;
  return true;
}

bool checkStepValue(const char* command, SearchTest test, bool valueGiven, std::string& error) {
  if (searchTestTakesValue(test) == valueGiven) return true;
  error = std::string(command) + ": " + searchTestName(test) +
          (valueGiven ? " takes no VALUE" : " needs a VALUE");
  return false;
}

bool checkFirstTest(const char* command, SearchTest test, bool valueGiven, std::string& error) {
  if (searchTestComparesScans(test)) {
    error = std::string(command) + ": " + searchTestName(test) +
            " compares with an earlier scan, and there is none yet (eq ne lt le gt ge VALUE)";
    return false;
  }
  return checkStepValue(command, test, valueGiven, error);
}
