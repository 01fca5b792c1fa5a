// Nibble, byte and word exchanges with the adapter over the printer port's three registers.
//
// Results: a non-negative result is the adapter's answer; a negative one says where the
// exchange broke, and nothing more was sent after it.
//
//   sendNibble       0 the nibble is offered;
//                    -1 the adapter's line stayed raised after the PC dropped its data, or no
//                       port is selected.
//   receiveNibble    0..15 the answer; -1 the adapter's line did not rise, or no port.
//   exchangeNibble   0..15 the answer; -1 the offer or the answer failed, or no port.
//   exchangeFirstNibble
//                    0..15 the answer; -1 the adapter's line did not rise; -10 no port is
//                    selected. It offers without looking at the adapter's line first.
//   exchangeByte     0..255 the answer; -1 the high nibble failed (or no port); -2 the low
//                    nibble failed.
//   exchangeWord     0..65535 the answer; -1 or -2 the high byte failed as exchangeByte says;
//                    -3 or -4 the low byte failed (its exchangeByte result minus 2).
//
// `polls` is how many status reads each wait for the adapter's line may take.
#pragma once

#include <cstdint>

// Selects the port whose data register is at the low 16 bits of `address` (0: none) and sets
// its data and control registers idle. A port that the installed device cannot claim is not
// selected, and every exchange then fails without touching a register.
void selectPort(std::uint32_t address);
std::int32_t sendNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t receiveNibble(std::int32_t polls);
std::int32_t exchangeNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t exchangeFirstNibble(std::int32_t nibble, std::int32_t polls);
std::int32_t exchangeByte(std::int32_t value, std::int32_t polls);
std::int32_t exchangeWord(std::uint32_t value, std::int32_t polls);
