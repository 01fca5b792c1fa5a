// Nibble, byte and word exchanges with the adapter over the printer port's three registers.
#pragma once

#include <cstdint>

void selectPort(std::uint32_t address);
std::int32_t sendNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t receiveNibble(std::int32_t polls);
std::int32_t exchangeNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t exchangeFirstNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t exchangeByte(std::int32_t value, std::int32_t polls);
std::int32_t exchangeWord(std::uint32_t value, std::int32_t polls);
