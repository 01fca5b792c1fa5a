// The adapter's command protocol: synchronisation, the "G" "T" preamble, block read/write
// and the exit command.
#pragma once

#include <cstdint>

std::int32_t syncAdapter();
std::int32_t resyncAdapter();
std::int32_t beginCommand(std::int32_t command);
std::int32_t exitCommandMode();
std::int32_t readBlock(std::uint8_t* buffer, std::uint32_t length, std::uint32_t address);
std::int32_t writeBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t address);
