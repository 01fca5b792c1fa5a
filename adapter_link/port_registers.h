// The printer port's registers and handshake bits as the link drives them. The register offsets
// are also for the port devices on the PC side; the rest is internal to the adapter link.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kStatusRegisterOffset = 1;
inline constexpr std::uint16_t kControlRegisterOffset = 2;

inline constexpr std::uint8_t kPcLine = 0x10;       // data bit 4
inline constexpr std::uint8_t kAdapterLine = 0x08;  // status bit 3
inline constexpr std::uint8_t kNibbleMask = 0x0F;
// Status bit 7 arrives inverted; flipping nibble bit 3 undoes that.
inline constexpr std::uint8_t kInvertedAnswerBit = 0x08;
inline constexpr std::uint8_t kDataIdle = 0x00;
inline constexpr std::uint8_t kControlIdle = 0x00;
