// A download's name in both of the header's forms.
#include "web/attachment_name.h"

#include <string_view>

namespace {

bool separatorOrControl(unsigned char c) {
  return c == '/' || c == '\\' || c < 0x20 || c == 0x7F;
}

// RFC 8187's attr-char: what an extended value keeps as it is.
bool attributeCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string attachmentDisposition(const std::string& name) {
  std::string plain;
  std::string extended;
  bool beyondAscii = false;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char letter : name) {
    // Where plain char is signed, a byte such as 0xC3 would be negative without this cast, missing
    // the 0x80 test and indexing kHex out of range.
    const auto c = static_cast<unsigned char>(letter);
    beyondAscii = beyondAscii || c >= 0x80;
    const bool kept = c >= 0x20 && c < 0x7F && c != '"' && !separatorOrControl(c);
    plain += kept ? letter : '_';
    // Percent-encoding would not be enough here, since the receiver decodes %2F back to '/'.
    if (separatorOrControl(c)) {
      extended += '_';
    } else if (attributeCharacter(c)) {
      extended += letter;
    } else {
      // One escape per byte, high digit first: UTF-8 "é", bytes C3 A9, becomes %C3%A9 here and two
      // underscores in plain.
      extended += '%';
      extended += kHex[c >> 4];
      extended += kHex[c & 0x0F];
    }
  }
  std::string disposition = "attachment; filename=\"" + plain + "\"";
  // An ASCII name changed only by a quote, a"b to a_b, gets no extended form.
  if (beyondAscii) disposition += "; filename*=UTF-8''" + extended;
  return disposition;
}
