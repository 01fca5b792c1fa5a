// The adapter's command protocol: synchronisation, the "G" "T" preamble, block read/write
// and the exit command.
//
// Results: negative where the conversation broke, with the failing exchange's own code (see
// nibble_link.h); nothing more is sent after it.
//
//   syncAdapter, resyncAdapter
//                    0 the adapter is in step; -1 it never answered as it should.
//   beginCommand     0..255 the adapter's answer to the command byte; -1 the preamble failed
//                    three times (or no port is selected); -1 or -2 the command byte failed.
//   exitCommandMode  0..255 the adapter's exit status (1: no game is running); -1 or -2 as
//                    beginCommand, or the status byte failed.
//   readBlock, writeBlock
//                    0 the block went through and the adapter's sum matches; 1 the sums
//                    differ; -1 the length does not fit the 16-bit length word (nothing is
//                    sent); otherwise the first judged exchange that failed: the preamble or
//                    the command byte (-1, -2), the high address word (-1 to -4), a data byte
//                    or the adapter's sum (-1, -2). The low address word, the zero word, the
//                    length word and the trailer are not judged: a lost answer there shows up
//                    in the sum.
#pragma once

#include <cstdint>

std::int32_t syncAdapter();
std::int32_t resyncAdapter();
std::int32_t beginCommand(std::int32_t command);
std::int32_t exitCommandMode();
std::int32_t readBlock(std::uint8_t* buffer, std::uint32_t length, std::uint32_t address);
std::int32_t writeBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t address);
