// One comparison loop per value type and test, so that the test is chosen once per block and
// the loop over the values has no branch in it.
#include "memory_tools/search_condition.h"

#include <bit>
#include <cstring>
#include <type_traits>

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

template <typename T>
void compareBlockOfType(SearchTest test, const std::uint8_t* earlier, const std::uint8_t* current,
                        std::uint32_t value, std::uint64_t* out) {
  switch (test) {
    case SearchTest::Equal:
      return compareBlock<SearchTest::Equal, T>(earlier, current, value, out);
    case SearchTest::NotEqual:
      return compareBlock<SearchTest::NotEqual, T>(earlier, current, value, out);
    case SearchTest::Less:
      return compareBlock<SearchTest::Less, T>(earlier, current, value, out);
    case SearchTest::LessOrEqual:
      return compareBlock<SearchTest::LessOrEqual, T>(earlier, current, value, out);
    case SearchTest::Greater:
      return compareBlock<SearchTest::Greater, T>(earlier, current, value, out);
    case SearchTest::GreaterOrEqual:
      return compareBlock<SearchTest::GreaterOrEqual, T>(earlier, current, value, out);
    case SearchTest::Changed:
      return compareBlock<SearchTest::Changed, T>(earlier, current, value, out);
    case SearchTest::Unchanged:
      return compareBlock<SearchTest::Unchanged, T>(earlier, current, value, out);
    case SearchTest::Increased:
      return compareBlock<SearchTest::Increased, T>(earlier, current, value, out);
    case SearchTest::Decreased:
      return compareBlock<SearchTest::Decreased, T>(earlier, current, value, out);
    case SearchTest::IncreasedBy:
      return compareBlock<SearchTest::IncreasedBy, T>(earlier, current, value, out);
    case SearchTest::DecreasedBy:
      return compareBlock<SearchTest::DecreasedBy, T>(earlier, current, value, out);
  }
}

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

void compareSearchBlock(SearchValueType type, const SearchCondition& condition,
                        const std::uint8_t* earlier, const std::uint8_t* current,
                        std::uint64_t* holds) {
  const SearchTest test = condition.test;
  const std::uint32_t value = condition.value;
  switch (type.bytes) {
    case 1:
      return type.isSigned ? compareBlockOfType<std::int8_t>(test, earlier, current, value, holds)
                           : compareBlockOfType<std::uint8_t>(test, earlier, current, value, holds);
    case 2:
      return type.isSigned
                 ? compareBlockOfType<std::int16_t>(test, earlier, current, value, holds)
                 : compareBlockOfType<std::uint16_t>(test, earlier, current, value, holds);
    default:
      return type.isSigned
                 ? compareBlockOfType<std::int32_t>(test, earlier, current, value, holds)
                 : compareBlockOfType<std::uint32_t>(test, earlier, current, value, holds);
  }
}
