// convert: the blank run after the eight type and address digits becomes one comma.
#include "memory_tools/code_convert.h"

#include "code_list/code_text_parser.h"
#include "memory_tools/code_line_forms.h"

namespace {

constexpr std::size_t kSeparatorColumn = 8;

}  // namespace

ConvertedText convertBlankSeparatedCodes(std::string_view text) {
  ConvertedText converted;
  converted.text.reserve(text.size());
  for (const TextLine& line : splitTextLines(text)) {
    // The line break stays in this view but is kept out of the form test below, so CR LF, a lone
    // LF or none is copied through as it was.
    const std::string_view whole = text.substr(line.start, line.length + line.breakLength);
    const std::size_t blanks = blankSeparatorLength(whole.substr(0, line.length));
    if (blanks == 0) {
      converted.text += whole;
      continue;
    }
    converted.text += whole.substr(0, kSeparatorColumn);
    converted.text += code_line::kSeparator;
    // For "801F1234  1234" with two blanks the tail starts at 8 + 2 = 10, so text after the value
    // comes along too.
    converted.text += whole.substr(kSeparatorColumn + blanks);
    ++converted.linesRewritten;
  }
  return converted;
}
