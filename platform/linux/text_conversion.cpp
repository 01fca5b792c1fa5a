// Text limits and the code page of message texts, between the dialog and FLTK.
#include "platform/linux/text_conversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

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
  std::size_t length = std::strlen(text);
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text, length);

  std::string out;
  char* in = const_cast<char*>(text);
  std::size_t inLeft = length;
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or a lead byte cut off at the end (EINVAL): show the byte as unknown.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}
