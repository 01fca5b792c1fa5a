// One fixed-width field of a code line as a number: the field's own characters read the way
// strtoul reads them in base 16, with the common case, all hex digits, decoded in line.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define ZEKUCODE_CODE_WINDOW_SSE2 1
#include <emmintrin.h>
#endif

// The longest field of a code line: the address.
inline constexpr std::size_t kLongestCodeField = 6;

// strtoul(copy, nullptr, 16) on a NUL-terminated copy of the `length` (at most
// kLongestCodeField) characters at `chars`: leading white space, a sign, an optional 0x, and
// the hex digits up to the first character that is none. A NUL among them ends the field.
unsigned long readCodeFieldAsText(const char* chars, std::size_t length);

// The kLength (at most 8) bytes at `chars` as a number, the first the lowest; one load where
// the machine is little-endian.
template <std::size_t kLength>
[[gnu::always_inline]] inline std::uint64_t loadLittleEndian(const char* chars) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = 0;
    std::memcpy(&word, chars, kLength);
    return word;
  } else {
    return getLittleEndian(reinterpret_cast<const std::uint8_t*>(chars), kLength);
  }
}

// The number of the kLength (at most 8) characters at `chars` when they are all hex digits;
// false, with `value` meaningless, when any is not.
// All characters are taken at once, a byte each in one 64-bit word (SWAR): the places past the
// field hold '0', each byte is checked against the digit and the letter ranges with additions
// that set its top bit, and the digits are packed into the number with shifts.
template <std::size_t kLength>
[[gnu::always_inline]] inline bool decodeHexDigits(const char* chars, std::uint32_t& value) {
  static_assert(kLength >= 1 && kLength <= 8);
  constexpr std::uint64_t kEach = 0x0101010101010101u;
  constexpr std::uint64_t kTopBits = 0x80 * kEach;
  constexpr std::uint64_t kFieldBytes =
      kLength == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * kLength)) - 1;
  const std::uint64_t bytes = loadLittleEndian<kLength>(chars) | ('0' * kEach & ~kFieldBytes);
  // For a byte b below 0x80: b + (0x80 - low) sets its top bit when b >= low, b + (0x7F - high)
  // when b > high, and neither carries into the next byte. A byte of 0x80 or more may carry,
  // but its own top bit already fails the field.
  const auto atLeast = [](std::uint64_t x, std::uint8_t low) { return x + (0x80 - low) * kEach; };
  const auto above = [](std::uint64_t x, std::uint8_t high) { return x + (0x7F - high) * kEach; };
  const std::uint64_t lower = bytes | 0x20 * kEach;  // 'A'-'F' as 'a'-'f'
  const std::uint64_t digit = atLeast(bytes, '0') & ~above(bytes, '9');
  const std::uint64_t letter = atLeast(lower, 'a') & ~above(lower, 'f');
  const bool allHex = ((digit | letter) & ~bytes & kTopBits) == kTopBits;

  // A digit's value is its low four bits, 9 more for a letter (bit 6 set); the first character
  // is the low byte and the most significant digit. Each multiplication lays a pair of
  // neighbours side by side in the wider lane: digits into bytes, bytes into 16 bits, those
  // into the 32-bit number.
  std::uint64_t n = (bytes & 0x0F * kEach) + ((bytes >> 6) & kEach) * 9;
  n = ((n * 0x1001) >> 8) & 0x00FF00FF00FF00FFu;
  n = ((n * 0x01000001) >> 16) & 0x0000FFFF0000FFFFu;
  n = (n * 0x0001000000000001u) >> 32;
  value = static_cast<std::uint32_t>(n >> (4 * (8 - kLength)));
  return allHex;
}

// The numbers of a whole code window "TTAAAAAA,VVVV" (13 characters at `window`) when its twelve
// field characters are all hex digits, whatever the character between the address and the
// value; false, with the numbers meaningless, when any is not. With `sixteenReadable` (16 bytes
// can be read at `window`) and SSE2 the window is checked and decoded in one 16-byte register;
// otherwise as two words, decodeHexDigits<8> and <4>.
[[gnu::always_inline]] inline bool decodeCodeWindow(const char* window, bool sixteenReadable,
                                                    std::uint32_t& type, std::uint32_t& address,
                                                    std::uint32_t& value) {
#if defined(ZEKUCODE_CODE_WINDOW_SSE2)
  if (sixteenReadable) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    // The value's digits moved next to the address's, over the separator.
    const __m128i firstEight = _mm_set_epi32(0, 0, -1, -1);
    const __m128i digits = _mm_or_si128(_mm_and_si128(bytes, firstEight),
                                        _mm_andnot_si128(firstEight, _mm_srli_si128(bytes, 1)));
    // Signed comparisons: a byte of 0x80 or more lies below both ranges.
    const __m128i lower = _mm_or_si128(digits, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(digits, _mm_set1_epi8('9' + 1)));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    if ((_mm_movemask_epi8(_mm_or_si128(digit, letter)) & 0x0FFF) != 0x0FFF) return false;
    // Each digit's value; pairs of digits as bytes in 16-bit lanes; those bytes side by side:
    // the type, the address's three bytes and the value's two, most significant first.
    const __m128i nibbles = _mm_add_epi8(_mm_and_si128(digits, _mm_set1_epi8(0x0F)),
                                         _mm_and_si128(letter, _mm_set1_epi8(9)));
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(nibbles, 4), _mm_set1_epi16(0xF0)),
                     _mm_srli_epi16(nibbles, 8));
    const auto packed =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, pairs)));
    const std::uint32_t typeAndAddress = __builtin_bswap32(static_cast<std::uint32_t>(packed));
    type = typeAndAddress >> 24;
    address = typeAndAddress & 0xFFFFFF;
    value = static_cast<std::uint32_t>((packed >> 32 & 0xFF) << 8 | (packed >> 40 & 0xFF));
    return true;
  }
#else
  (void)sixteenReadable;
#endif
  std::uint32_t both = 0;
  const bool bothHex = decodeHexDigits<8>(window, both);
  const bool valueHex = decodeHexDigits<4>(window + 9, value);
  type = both >> 24;
  address = both & 0xFFFFFF;
  return bothHex && valueHex;
}

// The same number as readCodeFieldAsText for the kLength characters at `chars`, for every
// field: one made of hex digits only is decoded here, any other is handed to
// readCodeFieldAsText.
template <std::size_t kLength>
[[gnu::always_inline]] inline unsigned long readCodeField(const char* chars) {
  static_assert(kLength <= kLongestCodeField);
  std::uint32_t value = 0;
  if (decodeHexDigits<kLength>(chars, value)) return value;
  return readCodeFieldAsText(chars, kLength);
}
