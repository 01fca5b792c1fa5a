// Random code-field contents for the round-trip tests: any byte 0x01-0xFF, or mostly pieces
// that matter to the field (line breaks of every sort, Shift-JIS text, lead bytes without
// their trail byte, characters with two codes).
#pragma once

#include <random>
#include <string>
#include <vector>

inline std::string randomCodeBytes(std::mt19937& random, std::size_t length, bool fromPieces) {
  static const std::vector<std::string> pieces = {"\r\n",
                                                  "\r",
                                                  "\n",
                                                  "\n\r",
                                                  "\r\r\n",
                                                  "801F1234,1234 ",
                                                  "\x8B\xE6\x90\xD8\x82\xE8",
                                                  "\x82\xA0",
                                                  "\xB1",
                                                  "\x81\x40",
                                                  "\xED\x40",
                                                  "\x87\x90",
                                                  "\x82",
                                                  "\xFF"};
  std::string bytes;
  while (bytes.size() < length) {
    if (!fromPieces || random() % 3 == 0) {
      bytes += static_cast<char>(1 + random() % 255);
    } else {
      bytes += pieces[random() % pieces.size()];
    }
  }
  bytes.resize(length);
  return bytes;
}
