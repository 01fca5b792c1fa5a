// A code text for the parser's counting limits, shared by the parser's and the CLI's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct RepeaterChain {
  std::string text;         // 6000 repeater lines, CR LF after each
  std::uint32_t lastCount;  // the copies the last line asks for
};

// A chain of repeaters whose line addresses keep the address step at 0xFF: towards two million
// copies per line, billions in all, more than a 32-bit count holds.
inline RepeaterChain hugeRepeaterChain() {
  RepeaterChain chain;
  std::uint32_t count = 0;
  std::uint32_t step = 0;
  for (int line = 0; line < 6000; ++line) {
    const std::uint32_t moved = count * step;
    const std::uint32_t address = 0x1FFF00 | ((0xFF - moved) & 0xFF);
    char code[16];
    std::snprintf(code, sizeof code, "50%06X,0000\r\n", static_cast<unsigned>(address));
    chain.text += code;
    count = (address + moved) >> 8;
    step = (address + moved) & 0xFF;
  }
  chain.lastCount = count;
  return chain;
}
