// Text limits and the code page of message texts, between the dialog and FLTK.
#include "platform/linux/text_conversion.h"

#include "common/iconv_converter.h"

std::uint32_t copyLimited(const char* text, char* buffer, std::int32_t limit) {
  if (limit < 1) return 0;
  const std::uint32_t room = static_cast<std::uint32_t>(limit) - 1;
  std::uint32_t count = 0;
  while (count < room && text[count] != '\0') {
    buffer[count] = text[count];
    ++count;
  }
  buffer[count] = '\0';
  return count;
}

std::string cp932ToUtf8(const char* text) {
  const IconvConverter converter("UTF-8", "CP932");
  if (!converter.usable()) return text;
  // A byte that is no character, or a lead byte cut off at the end, shows as unknown.
  return converter.convertReplacing(text, "\xEF\xBF\xBD",
                                    [](std::string_view) { return std::size_t{1}; });
}
