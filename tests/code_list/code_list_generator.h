// Generated code lists for the differential tests of the byte-exact run against CODE SET:
// every code type, other types, repeaters short and long, comment lines, overlapping
// addresses and comparisons whose values meet the memory or an earlier write. A seed gives
// one list and one memory, the same on every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "code_list/record_run.h"
#include "common/app_state.h"

// Addresses fall in a few blocks of a small area, so that codes overlap, compare bytes that
// others wrote and repeaters cross block edges; some go to the image's first and last block.
inline constexpr std::uint32_t kGeneratedArea = 0x1F1200;
inline constexpr std::uint32_t kGeneratedAreaLength = 0x400;

class CodeListGenerator {
 public:
  explicit CodeListGenerator(std::uint32_t seed) : random_(seed) {}

  // Console memory in the area (and the edge blocks) with values that comparisons may hit.
  void fillMemory(std::uint8_t* image) {
    static const std::uint8_t kCommon[] = {0x00, 0x01, 0x12, 0x34, 0x7F, 0x80, 0xFF};
    const auto fill = [&](std::uint32_t from, std::uint32_t length) {
      for (std::uint32_t i = 0; i < length; ++i) {
        image[from + i] =
            chance(3) ? kCommon[pick(sizeof kCommon)] : static_cast<std::uint8_t>(pick(256));
      }
    };
    fill(kGeneratedArea - 0x100, kGeneratedAreaLength + 0x200);
    fill(0, 0x100);
    fill(kMemoryImageSize - 0x100, 0x100);
  }

  // A code text of up to 24 lines: every acting type, other types, repeaters, comment lines.
  std::string codeText(const std::uint8_t* image) {
    std::string text;
    const std::uint32_t lines = 1 + pick(24);
    for (std::uint32_t line = 0; line < lines; ++line) {
      if (chance(12)) {
        text += "#comment line here\r\n";
        continue;
      }
      if (chance(6)) {
        text += repeaterLine();
        continue;
      }
      text += codeLine(image);
    }
    return text;
  }

 private:
  std::uint32_t pick(std::uint32_t below) { return static_cast<std::uint32_t>(random_() % below); }
  bool chance(std::uint32_t oneIn) { return pick(oneIn) == 0; }

  std::uint32_t address() {
    if (!used_.empty() && chance(2)) return used_[pick(static_cast<std::uint32_t>(used_.size()))];
    if (chance(20)) return pick(0x100);
    if (chance(20)) return static_cast<std::uint32_t>(kMemoryImageSize - 1 - pick(0x100));
    return kGeneratedArea + pick(kGeneratedAreaLength);
  }

  std::string codeLine(const std::uint8_t* image) {
    static const std::uint32_t kTypes[] = {0x30, 0x31, 0x32, 0x80, 0x81, 0x82, 0xD0, 0xD1,
                                           0xD2, 0xD3, 0xE0, 0xE1, 0xE2, 0xE3, 0x00, 0x33};
    const std::uint32_t type = kTypes[pick(sizeof kTypes / sizeof kTypes[0])];
    const std::uint32_t at = address();
    used_.push_back(at);
    std::uint32_t value = pick(0x10000);
    if (record_run::isComparison(type) && chance(2)) {
      // A value the comparison may meet: the memory as it is, or a value written before.
      const std::uint32_t word = at & ~1u;
      value = record_run::isWordType(type) ? image[word] | image[word + 1] << 8 : image[at];
      if (!written_.empty() && chance(2))
        value = written_[pick(static_cast<std::uint32_t>(written_.size()))];
      value += pick(3) - 1;
    } else if (chance(4)) {
      value = pick(0x100);
    }
    if (!record_run::isComparison(type)) written_.push_back(value & 0xFFFF);
    char line[40];
    std::snprintf(line, sizeof line, "%02X%06X,%04X\r\n", static_cast<unsigned>(type),
                  static_cast<unsigned>(at), static_cast<unsigned>(value & 0xFFFF));
    if (chance(40)) std::snprintf(line, sizeof line, "%02X%06X,-001\r\n", type, at);
    return line;
  }

  // Mostly short runs; now and then one that walks over hundreds of bytes and blocks.
  std::string repeaterLine() {
    const std::uint32_t count = chance(8) ? 0x80 + pick(0x200) : pick(12);
    const std::uint32_t step = pick(5);
    const std::uint32_t valueStep = chance(3) ? 0xFFFF : pick(3);
    char line[40];
    std::snprintf(line, sizeof line, "50%04X%02X,%04X\r\n", count, step, valueStep);
    return line;
  }

  std::mt19937 random_;
  std::vector<std::uint32_t> used_;
  std::vector<std::uint32_t> written_;
};

// The code text as a failure message shows it, one line a line.
inline std::string codeListing(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c != '\r') shown += c;
  }
  return shown;
}
