// lint watches the parser read the text window by window and holds each window against the
// line it starts on, so that what it reports is what the parser did, not a second reading.
#include "memory_tools/code_lint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "code_list/code_interpreter.h"
#include "code_list/code_text_parser.h"
#include "common/app_state.h"
#include "common/number_text.h"
#include "memory_tools/code_line_forms.h"

namespace {

using code_line::kRepeaterType;
using code_line::kWindowLength;

// One field of a code window: its name for the messages, and its place counted from the window's
// start, which need not be the line's start.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t length;
};
constexpr Field kTypeField = {"type", code_line::kTypeOffset, code_line::kTypeLength};
constexpr Field kAddressField = {"address", code_line::kAddressOffset, code_line::kAddressLength};
constexpr Field kValueField = {"value", code_line::kValueOffset, code_line::kValueLength};

// Keeps a copy of each reading in the order the parser reports them. Linter::run takes pointers
// into this vector, so it must not grow once the parse is over.
class WindowRecorder : public CodeWindowObserver {
 public:
  void window(const CodeWindowReading& reading) override { windows.push_back(reading); }
  std::vector<CodeWindowReading> windows;
};

// Formats twice: the first call only measures, the second fills the string, with the terminating
// NUL going into the string's own last place. An error or an empty result gives an empty string.
template <typename... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
  const int length = std::snprintf(nullptr, 0, pattern, numbers...);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, numbers...);
  return text;
}

// A field's characters as the user would type them, with line breaks and controls spelled out.
std::string shown(std::string_view chars) {
  std::string text;
  for (const char c : chars) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\0') {
      text += "\\0";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      // The cast to unsigned char keeps a negative char from printing as FFFFFFxx. Bytes from 0x80
      // up are not controls and go into the message unchanged.
      text += format("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      text += c;
    }
  }
  return text;
}

// Holds one lint run over appState.codeText. text_ is a view of that buffer and not a copy, so the
// buffer must stay unchanged while the Linter is in use.
class Linter {
 public:
  Linter() : text_(appState.codeText, codeTextLength()), lines_(splitTextLines(text_)) {}

  std::vector<LintFinding> run() {
    WindowRecorder recorder;
    // This is a full parse with its usual effects, so it also replaces the contents of
    // appState.codeTable.
    parseCodeText(&recorder);
    std::vector<const CodeWindowReading*> windowOfLine(lines_.size(), nullptr);
    const CodeWindowReading* lastCodeLine = nullptr;
    for (const CodeWindowReading& window : recorder.windows) {
      // An empty text still gets a window at position 0 but has no lines, and lineOf would then
      // step below the first one. The check keeps such a window out.
      if (window.position < text_.size()) windowOfLine[lineOf(window.position)] = &window;
      if (window.codeLine) lastCodeLine = &window;
    }

    windowColumn_.assign(lines_.size(), 0);
    std::size_t lastWindowLine = 0;
    for (std::size_t line = 0; line < lines_.size(); ++line) {
      const CodeWindowReading* window = windowOfLine[line];
      if (window == nullptr) {
        checkHiddenLine(line, lastWindowLine);
        continue;
      }
      lastWindowLine = line;
      windowColumn_[line] = window->position - lines_[line].start;
      if (window->codeLine) {
        checkCodeLine(line, *window);
      } else {
        checkCommentLine(line, *window);
      }
    }
    // A repeater waits for the next code line, however many comments lie between. If the last code
    // line became one, nothing is left for it to repeat.
    if (lastCodeLine != nullptr && lastCodeLine->becameRepeater) {
      add(lineOf(lastCodeLine->position), "a repeater with no code after it repeats nothing");
    }
    // The repeater finding is added after the loop and may belong to an early line, hence the
    // sort. A stable sort keeps the findings of one line in the order they were made.
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.line < b.line; });
    return findings_;
  }

 private:
  std::size_t lineOf(std::size_t position) const {
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), position,
                         [](std::size_t p, const TextLine& line) { return p < line.start; });
    return static_cast<std::size_t>(after - lines_.begin()) - 1;
  }

  std::string_view lineText(std::size_t line) const {
    return text_.substr(lines_[line].start, lines_[line].length);
  }

  // The window's characters as the parser takes them: past the text's end they read as NUL.
  std::string windowChars(std::size_t position, std::size_t offset, std::size_t length) const {
    std::string chars;
    for (std::size_t i = position + offset; i < position + offset + length; ++i) {
      chars += i < text_.size() ? text_[i] : '\0';
    }
    return chars;
  }

  // True for well-formed codes as well, so it means something only for a line the parser skipped,
  // read late or took for a comment.
  bool looksLikeCode(std::size_t line) const {
    const std::string_view chars = lineText(line);
    return blankSeparatorLength(chars) != 0 || codeLikeCommaColumn(chars) != std::string_view::npos;
  }

  void add(std::size_t line, std::string text) {
    findings_.push_back({static_cast<std::uint32_t>(line + 1), std::move(text)});
  }

  // The parser moves on 13 characters from each window's start before it looks for a line break.
  // With "abc" and CR LF before "801F1234,1234", it lands at position 13, inside the code that
  // began at 5, and passes over the rest of it.
  void checkHiddenLine(std::size_t line, std::size_t windowLine) {
    if (!looksLikeCode(line)) return;
    const std::size_t column = windowColumn_[windowLine];
    const std::string readFrom =
        column == 0 ? std::string()
                    : format(" from column %u on", static_cast<unsigned>(column + 1));
    add(line, format("looks like a code but is not read: line %u%s is shorter than %u "
                     "characters, so its code window runs into this line",
                     static_cast<unsigned>(windowLine + 1), readFrom.c_str(),
                     static_cast<unsigned>(kWindowLength)));
  }

  // The parser passes over the one character after the CR or LF that ends a line; a line
  // that it starts late lost its first character that way.
  std::string lateStartCause(std::size_t line) const {
    const TextLine& before = lines_[line - 1];
    if (before.breakLength == 1) {
      const bool lf = text_[before.start + before.length] == '\n';
      return format(
          "line %u ends in a lone %s, and the character after a line break is "
          "passed over",
          static_cast<unsigned>(line), lf ? "LF" : "CR");
    }
    // With 12 characters before CR LF, the 13-character window ends on the CR. The search for a
    // break then meets the LF, steps over it and over one more character, so the next window
    // starts at column 1, counted from 0.
    return format(
        "line %u has 12 characters from where it is read, so its code window takes "
        "in its CR, and the LF then passes over this line's first character",
        static_cast<unsigned>(line));
  }

  void checkCommentLine(std::size_t line, const CodeWindowReading& window) {
    const std::size_t column = window.position - lines_[line].start;
    const std::string_view chars = lineText(line);
    // A late start is dealt with first, because the lost character alone can move a good comma out
    // of its place and the form checks below would blame the wrong thing.
    if (column != 0) {
      if (looksLikeCode(line)) {
        add(line, format("looks like a code but is read as a comment from column %u on: %s",
                         static_cast<unsigned>(column + 1), lateStartCause(line).c_str()));
      }
      return;
    }
    if (blankSeparatorLength(chars) != 0) {
      add(line,
          "looks like a code but is read as a comment: a blank stands where the comma "
          "belongs (zekucode-cli convert rewrites such lines)");
      return;
    }
    // A comma at index 8 would have made this a code line, so the two columns in the message
    // differ: "801F123,1234" has its comma at column 8 instead of 9.
    const std::size_t comma = codeLikeCommaColumn(chars);
    if (comma != std::string_view::npos) {
      add(line, format("looks like a code but is read as a comment: its comma is at column %u, "
                       "not %u (two type digits and six address digits come before it)",
                       static_cast<unsigned>(comma + 1),
                       static_cast<unsigned>(code_line::kSeparatorOffset + 1)));
    }
  }

  void checkCodeLine(std::size_t line, const CodeWindowReading& window) {
    const std::size_t column = window.position - lines_[line].start;
    // A late window has all its fields shifted by one character, so only the shift and the
    // resulting code are reported, not each field.
    if (column != 0) {
      add(line, format("read from column %u on, as the code %02X%06X,%04X: %s",
                       static_cast<unsigned>(column + 1), static_cast<unsigned>(window.type),
                       static_cast<unsigned>(window.rawAddress & 0xFFFFFFu),
                       static_cast<unsigned>(window.value), lateStartCause(line).c_str()));
    } else {
      checkField(line, window, kTypeField, window.type, 2);
      checkField(line, window, kAddressField, window.rawAddress, 6);
      checkField(line, window, kValueField, window.value, 4);
      const std::string after = windowChars(window.position, kWindowLength, 1);
      // "801F1234,12345" is read as 1234. When the value field itself has a bad character,
      // checkField has already reported it, and this finding would only add noise.
      if (after[0] != '\0' && isHexDigit(after[0]) && isFieldWhole(window, kValueField)) {
        add(line, "the value has more than four digits; only the first four are read");
      }
    }
    if (window.rawAddress >= kMemoryImageSize) {
      add(line, format("address %06X lies past the end of memory at 1FFFFF (console address "
                       "801FFFFF); the code acts on 000000 (80000000) instead",
                       static_cast<unsigned>(window.rawAddress & 0xFFFFFFu)));
    }
    // After 50000302,0000 (count 3, step 2) a second repeater becomes four records of type 50. The
    // last is taken off to serve as the new repeater, and the other three stay unless a limit
    // drops them.
    if (window.type == kRepeaterType) {
      if (window.recordsStored != 0) {
        add(line,
            format("a repeater repeated by the one before it: %u record%s of type 50 "
                   "stay in the table and do nothing",
                   static_cast<unsigned>(window.recordsStored), plural(window.recordsStored)));
      }
    } else if (!codeTypeActs(window.type)) {
      add(line, format("code type %02X does nothing (the types that act are 30-32, 80-82, "
                       "D0-D3 and E0-E3)",
                       static_cast<unsigned>(window.type)));
    }
    if (window.leftOut.droppedOverAddressLimit != 0) {
      const std::uint32_t count = window.leftOut.droppedOverAddressLimit;
      add(line, format("%u record%s left out: past the end of memory at 801FFFFF",
                       static_cast<unsigned>(count), plural(count)));
    }
    if (window.leftOut.droppedOverTableLimit != 0) {
      const std::uint32_t count = window.leftOut.droppedOverTableLimit;
      add(line, format("%u record%s left out: the code table holds %u records",
                       static_cast<unsigned>(count), plural(count),
                       static_cast<unsigned>(kCodeTableCapacity)));
    }
  }

  bool isFieldWhole(const CodeWindowReading& window, const Field& field) const {
    const std::string chars = windowChars(window.position, field.offset, field.length);
    return std::all_of(chars.begin(), chars.end(), isHexDigit);
  }

  // Reports a field that the parser read only in part: the value "12G4" stops at the G and reads
  // as 0012. The digits argument pads the number to the field's width.
  void checkField(std::size_t line, const CodeWindowReading& window, const Field& field,
                  std::uint32_t value, int digits) {
    if (isFieldWhole(window, field)) return;
    const std::string chars = windowChars(window.position, field.offset, field.length);
    // A 32-bit value prints as at most eight hex digits, so this has room even if a sign in the
    // field makes the number wider than the field.
    char readAs[16];
    std::snprintf(readAs, sizeof readAs, "%0*X", digits, static_cast<unsigned>(value));
    add(line, std::string("the ") + field.name + " '" + shown(chars) + "' is not " +
                  std::to_string(field.length) + " hex digits; it reads as " + readAs);
  }

  std::string_view text_;
  // Built from text_ in the constructor, so it has to be declared after it.
  std::vector<TextLine> lines_;
  std::vector<std::size_t> windowColumn_;  // where each line's code window starts in it
  std::vector<LintFinding> findings_;
};

}  // namespace

// The findings own their text, so they stay valid after the Linter is gone and the code text
// changes.
std::vector<LintFinding> lintCodeText() {
  return Linter().run();
}
