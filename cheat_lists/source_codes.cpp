// Code texts of other tools' lists -> source codes, and back to the text a switched-off cheat
// keeps.
#include <cstdio>

#include "cheat_lists/list_text.h"
#include "cheat_lists/source_cheats.h"

namespace {

// Reads a code text in two steps: runsOf cuts it into runs of digits, and codesOf groups those
// runs into codes by their lengths. If either step fails, it fails for the whole text, and
// readCodeText keeps that text as one unreadable code rather than taking over the part that did
// fit. sourceCodeText goes the other way, from a code to its text.
bool isSeparator(char c) {
  return c == '+' || c == ':' || c == ';' || c == ',' || c == ' ' || c == '\t';
}

int nibbleOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Run {
  // A '?' is stored here as a zero nibble; only its bit in unfilled tells it from a real 0.
  std::uint64_t digits = 0;
  std::uint16_t unfilled = 0;  // bit k: the k-th digit from the right was '?'
  std::size_t length = 0;
};

// The runs of `text`, or nothing when a run holds a character that is no digit.
std::optional<std::vector<Run>> runsOf(std::string_view text) {
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    Run run;
    for (; i < text.size() && !isSeparator(text[i]); ++i) {
      const int nibble = nibbleOf(text[i]);
      if (nibble < 0 && text[i] != '?') return std::nullopt;
      // No accepted form is longer than twelve digits. The limit also keeps the digits within 48
      // bits and the mask within 12, so neither shift loses anything.
      if (++run.length > 12) return std::nullopt;
      run.digits = run.digits << 4 | static_cast<std::uint64_t>(nibble < 0 ? 0 : nibble);
      run.unfilled = static_cast<std::uint16_t>(run.unfilled << 1 | (nibble < 0 ? 1 : 0));
    }
    runs.push_back(run);
  }
  return runs;
}

// The narrowing loses nothing as long as left has at most 32 bits with an 8-bit mask and value has
// at most eight digits; codesOf sees to both.
SourceCode codeOf(std::uint64_t left, std::uint16_t leftUnfilled, const Run& value) {
  SourceCode code;
  code.readable = true;
  code.left = static_cast<std::uint32_t>(left);
  code.leftUnfilled = static_cast<std::uint8_t>(leftUnfilled);
  code.right = static_cast<std::uint32_t>(value.digits);
  code.rightDigits = static_cast<std::uint8_t>(value.length);
  code.rightUnfilled = static_cast<std::uint8_t>(value.unfilled);
  return code;
}

std::optional<std::vector<SourceCode>> codesOf(const std::vector<Run>& runs) {
  std::vector<SourceCode> codes;
  std::size_t i = 0;
  // Null past the last run and for a run of more than eight digits, which would not fit the 32
  // bits of `right`.
  const auto valueAt = [&](std::size_t at) -> const Run* {
    return at < runs.size() && runs[at].length <= 8 ? &runs[at] : nullptr;
  };
  while (i < runs.size()) {
    const Run& run = runs[i];
    if (run.length == 12) {
      // 80074BC00064 splits into left 80074BC0 and value 0064. The mask has one bit per digit, so
      // its low four bits go with the value and the eight above them with the left part.
      const Run value{run.digits & 0xFFFF, static_cast<std::uint16_t>(run.unfilled & 0xF), 4};
      codes.push_back(
          codeOf(run.digits >> 16, static_cast<std::uint16_t>(run.unfilled >> 4), value));
      i += 1;
    } else if (run.length == 8 && i + 1 == runs.size() && run.digits == 0x0000FFFF &&
               run.unfilled == 0) {
      // 0000FFFF is the end marker only as the last run; with a value after it, it is read as the
      // left part of an ordinary code.
      SourceCode end;
      end.readable = true;
      end.endMarker = true;
      codes.push_back(end);
      i += 1;
    } else if (run.length == 8 && valueAt(i + 1) != nullptr) {
      codes.push_back(codeOf(run.digits, run.unfilled, *valueAt(i + 1)));
      i += 2;
    } else if (run.length == 4 && i + 1 < runs.size() && runs[i + 1].length == 4 &&
               valueAt(i + 2) != nullptr) {
      // 8007 and 4BC0 join to 80074BC0; the masks join the same way, shifted by four bits instead
      // of sixteen.
      const std::uint64_t left = run.digits << 16 | runs[i + 1].digits;
      const auto unfilled = static_cast<std::uint16_t>(run.unfilled << 4 | runs[i + 1].unfilled);
      codes.push_back(codeOf(left, unfilled, *valueAt(i + 2)));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return codes;
}

}  // namespace

std::vector<SourceCode> readCodeText(std::string_view text) {
  const std::optional<std::vector<Run>> runs = runsOf(text);
  if (runs) {
    std::optional<std::vector<SourceCode>> codes = codesOf(*runs);
    // This tests for a result, not for codes: empty text, or separators alone, returns an empty
    // list and no unreadable code.
    if (codes) return std::move(*codes);
  }
  while (!text.empty() && isSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSeparator(text.back())) text.remove_suffix(1);
  SourceCode unreadable;
  unreadable.text = oneLine(text);
  return {unreadable};
}

std::string sourceCodeText(const SourceCode& code) {
  if (!code.readable) return code.text;
  if (code.endMarker) return "0000FFFF";
  const auto digits = [](std::uint32_t value, std::uint8_t unfilled, int count) {
    std::string text;
    for (int k = count - 1; k >= 0; --k) {
      text += (unfilled >> k & 1) != 0 ? '?' : "0123456789ABCDEF"[(value >> (4 * k)) & 0xF];
    }
    return text;
  };
  // Shorter values are padded to four digits and those of five to seven to eight, so a two-digit
  // 64 is written 0064. The added places have no mask bit and come out as 0.
  const int valueDigits = code.rightDigits > 4 ? 8 : 4;
  return digits(code.left, code.leftUnfilled, 8) + ' ' +
         digits(code.right, code.rightUnfilled, valueDigits);
}
