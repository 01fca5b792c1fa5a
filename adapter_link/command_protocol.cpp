// The byte conversations with the adapter: synchronisation, the "G" "T" preamble, the block
// commands with their framing and checksum, and the exit command.
#include "adapter_link/command_protocol.h"

#include "adapter_link/nibble_link.h"

namespace {

// A first attempt waits longer: the adapter may still be finishing whatever came before.
constexpr std::int32_t kFirstAttemptPolls = 16384;
constexpr std::int32_t kPolls = 8192;

constexpr std::int32_t kProbeNibble = 3;
constexpr std::int32_t kProbeAnswer = 7;
constexpr std::int32_t kResyncByte = 0x33;
constexpr std::int32_t kResyncAnswer = 0x67;
constexpr std::int32_t kResyncAnswerNeedsProbe = 0x76;
constexpr std::int32_t kPreambleG = 0x47;
constexpr std::int32_t kPreambleGAnswer = 0x67;
constexpr std::int32_t kPreambleT = 0x54;
constexpr std::int32_t kPreambleTAnswer = 0x74;
constexpr std::int32_t kReadCommand = 0x01;
constexpr std::int32_t kWriteCommand = 0x02;
constexpr std::int32_t kExitCommand = 0x65;
constexpr std::int32_t kFiller = 0x00;

constexpr int kProbeTries = 3;
constexpr int kResyncAttempts = 2;
constexpr int kPreambleAttempts = 3;
constexpr int kTrailerWords = 4;
// The length goes out as one 16-bit word after a zero word.
constexpr std::uint32_t kMaxBlockLength = 0xFFFF;

constexpr std::int32_t pollsForAttempt(int attempt) {
  return attempt == 0 ? kFirstAttemptPolls : kPolls;
}

// Steps 1 to 7 of a block command: preamble, command byte, address and length. Negative when
// the conversation must end here.
std::int32_t openBlockCommand(std::int32_t command, std::uint32_t length, std::uint32_t address) {
  const std::int32_t commandAnswer = beginCommand(command);
  if (commandAnswer < 0) return commandAnswer;
  const std::int32_t highAddress = exchangeWord(address >> 16, kPolls);
  if (highAddress < 0) return highAddress;
  // The adapter judges these itself; a lost answer here shows up in the checksum.
  exchangeWord(address & 0xFFFFu, kPolls);
  exchangeWord(0, kPolls);
  exchangeWord(length, kPolls);
  return 0;
}

// Steps 9 and 10: the trailer and the adapter's sum; 0 when it matches, 1 when not.
std::int32_t closeBlockCommand(std::uint8_t sum) {
  for (int i = 0; i < kTrailerWords; ++i) exchangeWord(0, kPolls);
  const std::int32_t adapterSum = exchangeByte(kFiller, kPolls);
  if (adapterSum < 0) return adapterSum;
  return adapterSum == sum ? 0 : 1;
}

}  // namespace

std::int32_t syncAdapter() {
  for (int attempt = 0; attempt < kProbeTries; ++attempt) {
    if (exchangeFirstNibble(kProbeNibble, pollsForAttempt(attempt)) == kProbeAnswer) return 0;
  }
  return resyncAdapter();
}

std::int32_t resyncAdapter() {
  for (int attempt = 0; attempt < kResyncAttempts; ++attempt) {
    const std::int32_t polls = pollsForAttempt(attempt);
    const std::int32_t answer = exchangeByte(kResyncByte, polls);
    if (answer == kResyncAnswer) return 0;
    if (answer == kResyncAnswerNeedsProbe && exchangeNibble(kProbeNibble, polls) == kProbeAnswer) {
      return 0;
    }
  }
  return -1;
}

std::int32_t beginCommand(std::int32_t command) {
  for (int attempt = 0; attempt < kPreambleAttempts; ++attempt) {
    if (exchangeByte(kPreambleG, pollsForAttempt(attempt)) != kPreambleGAnswer) continue;
    if (exchangeByte(kPreambleT, kPolls) != kPreambleTAnswer) continue;
    return exchangeByte(command, kPolls);
  }
  return -1;
}

std::int32_t exitCommandMode() {
  const std::int32_t commandAnswer = beginCommand(kExitCommand);
  if (commandAnswer < 0) return commandAnswer;
  return exchangeByte(kFiller, kPolls);
}

std::int32_t readBlock(std::uint8_t* buffer, std::uint32_t length, std::uint32_t address) {
  // A longer block would go out framed with a truncated length, and the adapter would take the
  // surplus bytes for the next command.
  if (length > kMaxBlockLength) return -1;
  const std::int32_t opened = openBlockCommand(kReadCommand, length, address);
  if (opened < 0) return opened;
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::int32_t value = exchangeByte(kFiller, kPolls);
    if (value < 0) return value;
    buffer[i] = static_cast<std::uint8_t>(value);
    sum = static_cast<std::uint8_t>(sum + value);
  }
  return closeBlockCommand(sum);
}

std::int32_t writeBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t address) {
  if (length > kMaxBlockLength) return -1;
  const std::int32_t opened = openBlockCommand(kWriteCommand, length, address);
  if (opened < 0) return opened;
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::int32_t answer = exchangeByte(data[i], kPolls);
    if (answer < 0) return answer;
    sum = static_cast<std::uint8_t>(sum + data[i]);
  }
  return closeBlockCommand(sum);
}
