// The listing's comments: where a lui's upper half still holds and where it no longer may.
#include "code_analysis/code_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> littleEndian(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t word : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

const std::vector<mips::AddressName> kNames = {{0x801F0004, 2, "Lives"}};

constexpr std::uint32_t kLui = 0x3C03801F;       // lui v1,0x801f
constexpr std::uint32_t kLoad = 0x94620004;      // lhu v0,4(v1): Lives when v1 is known
constexpr std::uint32_t kLoadHigh = 0x94620005;  // lhu v0,5(v1): the second byte of Lives
constexpr std::uint32_t kNop = 0x00000000;

TEST(CodeListingTest, NamesAnAddressOnlyWhileItsUpperHalfSurelyHolds) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> words;
    bool named;  // the last line's comment names Lives
  } cases[] = {
      {"straight after the lui", {kLui, kLoad}, true},
      {"inside the entry", {kLui, kLoadHigh}, true},
      {"past the entry", {kLui, 0x94620006}, false},
      {"register overwritten", {kLui, 0x00601821 /* addu v1,v1,zero */, kLoad}, false},
      {"another register written", {kLui, 0x24020001 /* li v0,1 */, kLoad}, true},
      {"fall-through of a branch", {kLui, 0x10400002 /* beqz v0,+2 */, kNop, kLoad}, true},
      {"after a call", {kLui, 0x0C004000 /* jal */, kNop, kLoad}, false},
      {"in the delay slot of a call", {kLui, 0x0C004000, kLoad}, true},
      {"after an unconditional branch", {kLui, 0x10000002 /* b +2 */, kNop, kLoad}, false},
      {"at a branch target", {kLui, 0x10400000 /* beqz v0,+0 */, kNop, kLoad}, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines =
        mips::listCode(littleEndian(c.words), 0x80010000, kNames);
    ASSERT_EQ(lines.size(), c.words.size()) << c.what;
    const bool named = lines.back().find("Lives") != std::string::npos;
    EXPECT_EQ(named, c.named) << c.what << ": " << lines.back();
  }
}

TEST(CodeListingTest, MarksDelaySlotsAndNamesTargets) {
  const std::vector<mips::AddressName> names = {{0x80010040, 4, "Refresh"}};
  const std::vector<std::string> lines =
      mips::listCode(littleEndian({0x0C004010, kNop, kNop, 0x12}), 0x80010000, names);
  const std::vector<std::string> expected = {
      "80010000  0C004010  jal     0x80010040  ; Refresh",
      "80010004  00000000  nop  ; delay slot",
      "80010008  00000000  nop",
      "8001000C  00000012  mflo    zero",
  };
  EXPECT_EQ(lines, expected);
  // A tail shorter than a word is left out.
  std::vector<std::uint8_t> bytes = littleEndian({kNop});
  bytes.push_back(0x12);
  EXPECT_EQ(mips::listCode(bytes, 0x80010000, {}).size(), 1u);
}

}  // namespace
