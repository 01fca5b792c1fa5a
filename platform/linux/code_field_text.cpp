// Code page 932 bytes <-> the code editor's UTF-8 text, through tables made once with iconv.
#include "platform/linux/code_field_text.h"

#include <array>
#include <memory>
#include <unordered_map>

#include "common/iconv_converter.h"

namespace {

// Converts code bytes to editor text and back, and gives each byte of that text a drawing style.
// Both directions share one CodePage932 table, built on first use by sending the code page's one-
// and two-byte codes through iconv and back and keeping those that return unchanged. Bytes outside
// that table travel as private-use code points, and lone CR or LF as marks, so nothing is lost on
// the way to the editor. All reading of UTF-8 goes through nextCodePoint, which moves on by at
// least one byte even on ill-formed text, so the loops end.
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kUnwritable = '?';
constexpr char32_t kIllFormed = 0xFFFD;

// For example U+F782 takes the three-byte branch and becomes EF 9E 82. Surrogates and values above
// U+10FFFF are not checked for.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at text[at] and its length in bytes; an ill-formed sequence is one byte
// read as U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t at, std::size_t& length) {
  // The caller must keep at below text.size(). The unsigned cast matters where char is signed,
  // since bytes from 0x80 up would compare as negative.
  const auto lead = static_cast<unsigned char>(text[at]);
  length = 1;
  if (lead < 0x80) return lead;
  const std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (need == 0 || at + need >= text.size()) return kIllFormed;
  // The mask keeps the lead byte's payload bits: 5, 4 or 3 of them for need 1, 2 or 3. E2 90 8D
  // gives 2, then 0x90, then 0x240D.
  char32_t c = lead & (0x3F >> need);
  for (std::size_t i = 1; i <= need; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    // length is still 1 here, so the caller resumes at the byte right after the lead and a good
    // character there is not swallowed.
    if ((next & 0xC0) != 0x80) return kIllFormed;
    c = c << 6 | (next & 0x3F);
  }
  length = need + 1;
  return c;
}

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// 0x7F is the gap in the trail range. Trail bytes overlap ASCII letters, so a pair has to be
// consumed as a unit.
bool isTrailByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// These code points carry a meaning of their own in the editor's text. If a table character could
// be one of them, editorTextToCodeBytes could not tell which bytes were meant.
bool isReserved(char32_t c) {
  return c == kLoneCrMark || c == kLoneLfMark || (c >= kRawByteBase && c < kRawByteBase + 0x100);
}

// Every one- and two-byte CP932 character that comes back from UTF-8 as the same bytes.
class CodePage932 {
 public:
  CodePage932() : toUtf8_("UTF-8", "CP932"), fromUtf8_("CP932", "UTF-8") {
    // Without both converters the tables stay empty. Every byte other than a line break is then
    // shown as a raw byte, which still converts back unchanged.
    if (!toUtf8_.usable() || !fromUtf8_.usable()) return;
    for (unsigned first = 1; first < 0x100; ++first) {
      // CR and LF are left at 0 because codeBytesToEditorText settles line breaks before it looks
      // at the table.
      if (first == static_cast<unsigned char>(kCr) || first == static_cast<unsigned char>(kLf)) {
        continue;
      }
      single_[first] = roundTrip(std::string(1, static_cast<char>(first)));
      if (!isLeadByte(static_cast<unsigned char>(first))) continue;
      for (unsigned second = 0x40; second <= 0xFC; ++second) {
        if (!isTrailByte(static_cast<char>(second))) continue;
        std::string two = {static_cast<char>(first), static_cast<char>(second)};
        char32_t c = roundTrip(two);
        // The key is the pair in reading order, so bytes 82 A0 are stored under 0x82A0. Pairs that
        // fail the round trip are left out, and pair() answers 0 for them.
        if (c != 0) double_[static_cast<std::uint16_t>(first << 8 | second)] = c;
      }
    }
  }

  // The character that bytes stand for, or 0.
  char32_t single(unsigned char byte) const { return single_[byte]; }
  char32_t pair(unsigned char first, unsigned char second) const {
    auto found = double_.find(static_cast<std::uint16_t>(first << 8 | second));
    return found == double_.end() ? 0 : found->second;
  }

  // The CP932 bytes of c, or "" when it has none.
  std::string encode(char32_t c) const {
    std::string utf8;
    appendUtf8(utf8, c);
    return fromUtf8_.convertWhole(utf8).value_or("");
  }

 private:
  char32_t roundTrip(const std::string& bytes) {
    const std::string utf8 = toUtf8_.convertWhole(bytes).value_or("");
    // Where several codes decode to one character, only the code that iconv writes back passes.
    // The others stay raw bytes, or saving would change them.
    if (utf8.empty() || fromUtf8_.convertWhole(utf8) != bytes) return 0;
    std::size_t length = 0;
    char32_t c = nextCodePoint(utf8, 0, length);
    if (length != utf8.size() || c == kIllFormed || isReserved(c)) return 0;
    return c;
  }

  IconvConverter toUtf8_;
  IconvConverter fromUtf8_;
  std::array<char32_t, 0x100> single_{};
  std::unordered_map<std::uint16_t, char32_t> double_;
};

const CodePage932& codePage932() {
  // Built on the first call and kept for the life of the process, so the thousands of iconv calls
  // are paid for once.
  static const CodePage932 table;
  return table;
}

}  // namespace

std::string codeBytesToEditorText(std::string_view bytes) {
  const CodePage932& table = codePage932();
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (bytes[i] == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) {
      out += kLf;
      ++i;
    } else if (bytes[i] == kCr) {
      appendUtf8(out, kLoneCrMark);
    } else if (bytes[i] == kLf) {
      appendUtf8(out, kLoneLfMark);
    } else if (char32_t one = table.single(byte); one != 0) {
      appendUtf8(out, one);
    } else if (isLeadByte(byte) && i + 1 < bytes.size() && isTrailByte(bytes[i + 1])) {
      // A well-formed pair stays one unit, also when it is not a character that comes back
      // as itself, so the text after it is read in step.
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      if (char32_t two = table.pair(byte, trail); two != 0) {
        appendUtf8(out, two);
      } else {
        appendUtf8(out, kRawByteBase + byte);
        appendUtf8(out, kRawByteBase + trail);
      }
      ++i;
    } else {
      // This takes what no other branch accepts, such as a final lead byte 0x82 with nothing after
      // it, which becomes U+F782.
      appendUtf8(out, kRawByteBase + byte);
    }
  }
  return out;
}

std::string editorTextToCodeBytes(std::string_view text) {
  const CodePage932& table = codePage932();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    char32_t c = nextCodePoint(text, i, length);
    i += length;
    if (c == static_cast<char32_t>(kLf)) {
      out += "\r\n";
    } else if (c == static_cast<char32_t>(kCr)) {
      if (i < text.size() && text[i] == kLf) {
        out += "\r\n";
        ++i;
      } else {
        out += kCr;
      }
    } else if (c == kLoneCrMark) {
      out += kCr;
    } else if (c == kLoneLfMark) {
      out += kLf;
    } else if (c >= kRawByteBase && c < kRawByteBase + 0x100) {
      out += static_cast<char>(c - kRawByteBase);
    } else if (c < 0x80 && c != 0) {
      out += static_cast<char>(c);
    } else {
      std::string encoded = c == kIllFormed ? "" : table.encode(c);
      // The replacement is one "?" for each code point, or for each byte of an ill-formed
      // sequence.
      out += encoded.empty() ? std::string(1, kUnwritable) : encoded;
    }
  }
  return out;
}

std::string editorTextStyles(std::string_view text) {
  std::string styles;
  styles.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    char32_t c = nextCodePoint(text, i, length);
    char style = kStyleText;
    if (c == kLoneCrMark || c == kLoneLfMark) {
      style = kStyleMark;
    } else if (c >= kRawByteBase && c < kRawByteBase + 0x100) {
      style = kStyleRawByte;
    }
    // The style is repeated for the character's whole length, which keeps both strings equally
    // long: U+240D takes three bytes and yields "BBB".
    styles.append(length, style);
    i += length;
  }
  return styles;
}
