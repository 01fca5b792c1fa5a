// Line splitting and the near-miss forms of a code line, shared by lint and convert.
#include "memory_tools/code_line_forms.h"

#include "code_list/code_text_parser.h"

namespace {

constexpr std::size_t kTypeAndAddressDigits = code_line::kSeparatorOffset;
constexpr std::size_t kValueDigits = code_line::kValueLength;
// Two below the full eight, so a code that lacks one or two digits still counts, while a short
// word of hex letters before a comma does not.
constexpr std::size_t kLeastCodeLikeDigits = 6;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::size_t hexRunLength(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && isHexDigit(text[end])) ++end;
  return end - from;
}

std::size_t blankRunLength(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && isBlank(text[end])) ++end;
  return end - from;
}

}  // namespace

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::vector<TextLine> splitTextLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t breakLength = 0;
    if (end < text.size()) {
      // CR LF counts as one break of length 2, but LF CR is two breaks with an empty line between.
      // A break at the very end of the text starts no further line.
      breakLength = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    }
    lines.push_back({start, end - start, breakLength});
    start = end + breakLength;
  }
  return lines;
}

std::size_t blankSeparatorLength(std::string_view line) {
  // The run has to be exactly eight: a ninth hex digit before the blank rules the line out, as
  // does a fifth digit in the value below.
  if (hexRunLength(line, 0) != kTypeAndAddressDigits) return 0;
  const std::size_t blanks = blankRunLength(line, kTypeAndAddressDigits);
  if (blanks == 0) return 0;
  const std::size_t valueStart = kTypeAndAddressDigits + blanks;
  return hexRunLength(line, valueStart) == kValueDigits ? blanks : 0;
}

std::size_t codeLikeCommaColumn(std::string_view line) {
  const std::size_t digitsStart = blankRunLength(line, 0);
  const std::size_t digits = hexRunLength(line, digitsStart);
  if (digits < kLeastCodeLikeDigits) return std::string_view::npos;
  // For " 801F123,1234" the digits start at 1 and run for 7, so the comma is at 1 + 7 + 0 = 8. A
  // well-formed code line passes this test too, so callers must know from elsewhere how the parser
  // read it.
  const std::size_t comma = digitsStart + digits + blankRunLength(line, digitsStart + digits);
  if (comma >= line.size() || line[comma] != code_line::kSeparator) return std::string_view::npos;
  if (comma + 1 >= line.size() || !isHexDigit(line[comma + 1])) return std::string_view::npos;
  return comma;
}
